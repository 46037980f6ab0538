// Text from the tools to the calling program.
//
// Every text travels to the registered owner window as WM_USER with wParam TOOL_TEXT and the
// address of the zero-terminated text, synchronously; then the calling task's waiting messages
// are dispatched so its windows stay alive. Without an owner, tool text is dropped. A stream
// argument (never used by the tools themselves) writes to that C stream instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/messages.h"
#include "pixmill/runtime/format.h"

namespace pixmill {

inline constexpr platform::WPARAM TOOL_TEXT = 200;
// One message carries at most this many characters and the terminating zero.
inline constexpr std::size_t kMaxToolText = 1023;

// Registers (non-zero) or clears (zero) the owner window; the result is the owner-set flag.
int SetOwnerHandle(platform::HWND owner);
bool OwnerIsSet();
platform::HWND OwnerWindow();

// Sends one text to the owner as it stands (cut to kMaxToolText), without pumping.
void SendToOwner(std::string_view text);

void PumpMessages();

template <typename... Args>
void ToolPrintf(std::string_view format, const Args&... args) {
    if (!OwnerIsSet()) return;
    SendToOwner(Format(format, args...));
    PumpMessages();
}

void ToolFputsText(std::FILE* stream, std::string_view formatted);

template <typename... Args>
void ToolFprintf(std::FILE* stream, std::string_view format, const Args&... args) {
    if (stream || OwnerIsSet()) ToolFputsText(stream, Format(format, args...));
    PumpMessages();
}

// The plain-text calls still pass their text through the formatter (with no arguments).
inline void ToolFputs(std::string_view text, std::FILE* stream) { ToolFprintf(stream, text); }
inline void ToolPuts(std::string_view text) { ToolPrintf(text); }
inline void ToolPutc(int c) { ToolPrintf("%c", static_cast<char>(c & 0xFF)); }
void ToolFflush(std::FILE* stream);

}  // namespace pixmill
