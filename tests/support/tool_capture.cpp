/*
 * Registers a window as the owner handle. Its callback appends the text of every WM_USER message
 * tagged TOOL_TEXT both to one running string and to a list with one entry per message. The run
 * methods call tool exports with a writable copy of the command. The constructor resets messaging
 * before registering the window, and the destructor clears the owner handle before resetting
 * messaging again.
 */
#include "tests/support/tool_capture.h"

#include <gtest/gtest.h>

#include "pixmill/runtime/export_table.h"
#include "pixmill/runtime/output.h"

namespace pixmill::testing {

ToolCapture::ToolCapture() {
    platform::ResetMessaging();
    window_ = platform::RegisterWindow([this](platform::HWND, platform::UINT message, platform::WPARAM wParam,
                                              platform::LPARAM lParam) -> platform::LRESULT {
        if (message == platform::WM_USER && wParam == TOOL_TEXT) {
            const char* text = reinterpret_cast<const char*>(lParam);
            text_ += text;
            messages_.emplace_back(text);
        }
        return 0;
    });
    SetOwnerHandle(window_);
}

ToolCapture::~ToolCapture() {
    SetOwnerHandle(0);
    platform::ResetMessaging();
}

std::int16_t ToolCapture::run(const std::string& tool, const std::string& command) {
    const ExportEntry* entry = FindTool(tool);
    EXPECT_NE(entry, nullptr) << "no tool " << tool;
    // An unknown tool is recorded as a test failure by the EXPECT above and returns -2 without
    // calling anything.
    if (!entry) return -2;
    // The copy exists because the export receives a non-const char pointer.
    std::string writable = command;
    return CallTool(*entry, writable.data());
}

std::int16_t ToolCapture::runMain(ToolMainFn main, const char* name, const std::string& command) {
    std::string writable = command;
    return RunToolExport(main, name, writable.data());
}

void ToolCapture::clear() {
    text_.clear();
    messages_.clear();
}

}  // namespace pixmill::testing
