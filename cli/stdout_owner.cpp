/*
 * Routes the text the library sends to its owner window onto stdout for as long as a StdoutOwner
 * lives. The constructor registers writeToStdout as a window and makes it the owner; the
 * destructor clears the owner before destroying the window, then flushes stdout.
 */
#include "cli/stdout_owner.h"

#include <cstdio>
#include <cstring>

#include "pixmill/pixmill.h"
#include "pixmill/runtime/output.h"

namespace pixmill::cli {
namespace {

platform::LRESULT writeToStdout(platform::HWND, platform::UINT message, platform::WPARAM wParam,
                                platform::LPARAM lParam) {
    if (message == platform::WM_USER && wParam == TOOL_TEXT && lParam) {
        const char* text = reinterpret_cast<const char*>(lParam);
        std::fwrite(text, 1, std::strlen(text), stdout);
    }
    return 0;
}

}  // namespace

StdoutOwner::StdoutOwner() : window_(platform::RegisterWindow(writeToStdout)) { SET_OWNER_HANDLE(window_); }

StdoutOwner::~StdoutOwner() {
    SET_OWNER_HANDLE(0);
    platform::DestroyWindow(window_);
    std::fflush(stdout);
}

}  // namespace pixmill::cli
