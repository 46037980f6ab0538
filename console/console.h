// The "Stdio" console window: an 80-column text terminal without input that shows the newest
// lines of its text at its bottom. One console per program; the variant is chosen when the
// class is registered (the shell's 25 lines with a log file, or the inspector's 225 lines with
// a scroll bar).
//
// The window is a platform window handle (so the conversion library can send it text as an
// owner window) with a Qt widget that paints it. A program calls ConsoleRegister once, then
// ConsoleOpen for its main window, or simply ConsoleWrite.
//
// The platform stand-in's functions are not linked in here: a program takes them from
// libpixmill (which carries them) or, without the library, from pixmill_platform, so that the
// program and the library share one message queue.
#pragma once

#include <cstdint>

#include "console/console_text.h"
#include "platform/messages.h"

class QWidget;

namespace console {

class ConsoleLog;

using Instance = std::uint16_t;

// Window styles and the default position, as the programs pass them.
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr int CW_USEDEFAULT = -32768;

// The owner-window text message: WM_USER with this wParam and the address of a zero-terminated
// text in lParam (the number the conversion library sends).
inline constexpr platform::WPARAM TOOL_TEXT = 200;

// The largest size of the window, filled by WM_GETMINMAXINFO (lParam: its address).
struct MinMaxInfo {
    int maxWidth = 0, maxHeight = 0;            // maximized size
    int maxTrackWidth = 0, maxTrackHeight = 0;  // largest size the user can drag it to
};

// Registers the class "Stdio" for the instance; 1, or 0 for instance 0 (or a second
// registration). A program calls it once, before anything else here.
int ConsoleRegister(Instance instance, Variant variant);

// The console window (creating it when there is none): title, style (the inspector adds the
// scroll bar), position and size (CW_USEDEFAULT for the default), owner widget, and whether
// destroying the window ends the program. Not shown. 0 when it cannot be created (no class
// registered, no Qt application).
platform::HWND ConsoleOpen(const char* title, std::uint32_t style, int x, int y, int width, int height,
                           QWidget* parent, Instance instance, bool endOnDestroy);

// Writes the text into the console, creating a shown "STDIO" window first when there is none.
// 1, or 0 when no window exists and none can be made (the text is then lost).
int ConsoleWrite(const char* text);

// The class's window procedure.
platform::LRESULT STDIOWNDPROC(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                               platform::LPARAM lParam);

// What the programs and the tests look at.
platform::HWND ConsoleWindow();
QWidget* ConsoleWidget();
const ConsoleText* ConsoleTextState();
const ConsoleLog* ConsoleLogFile();
int ConsoleCharWidth();
int ConsoleLineHeight();

// Closes the window (without ending the program) and forgets the registration and the text.
void ConsoleShutdown();

}  // namespace console
