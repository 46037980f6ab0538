// The command line's owner window: every text a tool sends goes to stdout exactly as sent.
#pragma once

#include "platform/messages.h"

namespace pixmill::cli {

// Registered as the library's owner window for its lifetime.
class StdoutOwner {
public:
    StdoutOwner();
    ~StdoutOwner();
    StdoutOwner(const StdoutOwner&) = delete;
    StdoutOwner& operator=(const StdoutOwner&) = delete;

private:
    platform::HWND window_;
};

}  // namespace pixmill::cli
