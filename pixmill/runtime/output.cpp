#include "pixmill/runtime/output.h"

#include <cstdlib>
#include <string>

namespace pixmill {
namespace {

platform::HWND g_owner = 0;
bool g_ownerSet = false;

}  // namespace

int SetOwnerHandle(platform::HWND owner) {
    g_owner = owner;
    g_ownerSet = owner != 0;
    return g_ownerSet ? 1 : 0;
}

bool OwnerIsSet() { return g_ownerSet; }

platform::HWND OwnerWindow() { return g_owner; }

void SendToOwner(std::string_view text) {
    if (!g_ownerSet) return;
    // The receiver may only read during the call; the text lives here until it returns.
    const std::string message(text.substr(0, kMaxToolText));
    platform::SendMessage(g_owner, platform::WM_USER, TOOL_TEXT,
                          reinterpret_cast<platform::LPARAM>(message.c_str()));
}

void ToolFputsText(std::FILE* stream, std::string_view formatted) {
    if (stream) {
        const std::string text(formatted.substr(0, kMaxToolText));
        std::fputs(text.c_str(), stream);
    } else {
        SendToOwner(formatted);
    }
}

void ToolFflush(std::FILE* stream) {
    if (stream) std::fflush(stream);
}

void PumpMessages() {
    platform::MSG msg;
    while (platform::PeekMessage(msg, platform::PM_NOREMOVE)) {
        if (!platform::GetMessage(msg)) {
            // The user quit the calling program while a tool ran: end it here, as a quit does.
            platform::PostMessage(platform::HWND_BROADCAST, platform::WM_NULL, 0, 0);
            std::exit(0);
        }
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
}

}  // namespace pixmill
