/*
 * Builds the log text: append stamps each line with the local time, then adds the label and
 * command and copies what fits into the fixed buffer; clear empties it.
 */
#include "pixmill/front/conversion_log.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

namespace pixmill {

void TimeStamp(char (&out)[32]) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // asctime's layout: "Sat Dec  5 16:47:32 2026"
    if (std::strftime(out, sizeof out, "%a %b %e %H:%M:%S %Y", &local) == 0) out[0] = 0;
}

void ConversionLog::clear() {
    text_[0] = 0;
    length_ = 0;
}

void ConversionLog::append(std::string_view label, std::string_view command) {
    char stamp[32];
    TimeStamp(stamp);
    std::string line = stamp;
    line += ' ';
    line += label;
    line += ' ';
    line += command;
    line += "\r\n";
    // length_ never passes kBytes - 1, so room cannot underflow. With 1000 bytes used and a
    // 40-byte line, room is 23, so 23 bytes are copied and the terminator lands at index 1023.
    const std::size_t room = kBytes - 1 - length_;
    const std::size_t take = std::min(room, line.size());
    std::memcpy(text_ + length_, line.data(), take);
    length_ += take;
    text_[length_] = 0;
}

}  // namespace pixmill
