// The time-stamped list of tool commands that one conversion call ran.
#pragma once

#include <cstddef>
#include <string_view>

namespace pixmill {

class ConversionLog {
public:
    static constexpr std::size_t kBytes = 1024;

    void clear();
    // Appends "<asctime without its newline> <label> <command>\r\n". A line that no longer fits
    // is cut at the end of the buffer; the text stays zero-terminated.
    void append(std::string_view label, std::string_view command);
    const char* text() const { return text_; }
    std::size_t size() const { return length_; }

private:
    char text_[kBytes] = {};
    std::size_t length_ = 0;
};

// The current local time as the C library's asctime gives it, without the newline (24 characters).
void TimeStamp(char (&out)[32]);

}  // namespace pixmill
