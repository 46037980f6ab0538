// Runs tool exports in a test with an owner window that records every text it is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "pixmill/runtime/frame.h"

namespace pixmill::testing {

class ToolCapture {
public:
    ToolCapture();  // registers itself as the owner window
    ~ToolCapture();
    ToolCapture(const ToolCapture&) = delete;
    ToolCapture& operator=(const ToolCapture&) = delete;

    // Calls the export of that tool name with the command string; fails the test if unknown.
    std::int16_t run(const std::string& tool, const std::string& command);
    // Calls any main routine through the export frame.
    std::int16_t runMain(ToolMainFn main, const char* name, const std::string& command);

    const std::string& text() const { return text_; }
    const std::vector<std::string>& messages() const { return messages_; }
    void clear();
    platform::HWND window() const { return window_; }

private:
    platform::HWND window_ = 0;
    std::string text_;
    std::vector<std::string> messages_;
};

}  // namespace pixmill::testing
