// The inspector's seam, bound to this program's console (the library binds it to its tool frame
// instead; the program is built without the library).
#include "formdump/console_output.h"

#include <new>

#include "console/console.h"
#include "pixmill/inspector/inspector_output.h"
#include "platform/messages.h"

namespace formdump {
namespace {

// How the exit routine unwinds to the exit point. Private: only RunInspector catches them.
struct InspectorExitUnwind {};
struct QuitUnwind {};

struct OutputState {
    bool consoleReady = false;
    bool quitMet = false;
};

OutputState& state() {
    static OutputState s;
    return s;
}

void RepaintConsole() {
    if (state().consoleReady && console::ConsoleWindow())
        platform::SendMessage(console::ConsoleWindow(), platform::WM_PAINT, 0, 0);
}

}  // namespace

void SetConsoleReady(bool ready) { state().consoleReady = ready; }

bool ConsoleReady() { return state().consoleReady; }

bool QuitMet() { return state().quitMet; }

bool DispatchWaiting() {
    OutputState& s = state();
    if (s.quitMet) return false;
    platform::MSG msg;
    while (platform::PeekMessage(msg, platform::PM_NOREMOVE)) {
        if (!platform::GetMessage(msg)) {
            // The user ended the program while a file was being inspected: the message loop
            // gets the quit back and ends the program as soon as the inspector has unwound.
            s.quitMet = true;
            platform::PostQuitMessage(msg.wParam);
            return false;
        }
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
    return true;
}

void ConsolePrint(std::string_view text) {
    if (!state().consoleReady) return;
    const std::string copy(text);  // the console takes a zero-terminated text
    console::ConsoleWrite(copy.c_str());
    RepaintConsole();
    DispatchWaiting();
}

int RunInspector(const std::vector<std::string>& arguments) {
    std::vector<std::string> copies = arguments;  // the inspector's vector is writable
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
        pixmill::FormdumpMain(static_cast<int>(copies.size()), argv.data());
        return 0;
    } catch (const InspectorExitUnwind&) {
        return 1;
    } catch (const QuitUnwind&) {
        return 1;
    } catch (const std::bad_alloc&) {
        // A file too big for memory ends its own inspection, like any other inspector error.
        ConsolePrint("Not enough memory\n");
        return 1;
    }
}

void ResetConsoleOutput() { state() = OutputState{}; }

}  // namespace formdump

namespace pixmill {

void InspectorWrite(std::string_view text) {
    formdump::ConsolePrint(text);
    if (formdump::QuitMet()) throw formdump::QuitUnwind{};
}

void InspectorExit(int) {
    formdump::RepaintConsole();
    platform::PostMessage(platform::HWND_BROADCAST, platform::WM_NULL, 0, 0);
    throw formdump::InspectorExitUnwind{};
}

}  // namespace pixmill
