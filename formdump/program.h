// The inspector program "Formdump": its main window is the inspector console with the menu
// "frontMenu"; it runs the built-in inspector over the files named on its command line, or over
// the files picked in its "In - Out Files" dialog, and shows the reports in the console.
//
// Everything here runs in the program's one task: menu commands arrive as WM_COMMAND at the main
// window, whose procedure stands in front of the console's.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"

class QWidget;

namespace formdump {

inline constexpr const char* kProgramName = "Formdump";
inline constexpr const char* kHelpFileName = "orb-help.html";

// Menu and internal commands of the main window.
enum Command : platform::WPARAM {
    IDM_ABOUT = 101,
    IDM_OPTIONS = 103,
    IDM_FILES = 111,
    IDM_RUN = 112,  // inspect the selection (sent by the files dialog)
    IDM_EXIT = 144,
    IDM_HELP = 146,
};

// The most names one run takes.
inline constexpr int kMaxSelection = 498;

// Start-up: registers the console, opens and shows the main window, then either opens the
// files dialog (no arguments) or inspects the named files at once. The main window, or 0 when
// none could be made (the program then ends with 0).
platform::HWND StartUp(int argc, char** argv);
// The message loop: runs until WM_QUIT and gives its exit code.
int RunMessageLoop();

platform::LRESULT MAINWNDPROC(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam);

// What the program holds between commands.
const std::vector<std::string>& Selection();
const std::string& InputDirectory();  // ends with "/"
const std::string& InputMask();
const std::string& HelpPath();
bool Busy();
platform::HWND MainWindow();

// Message boxes (owner, caption, text); the default shows a modal box with an OK button.
using MessageBoxHandler = std::function<void(QWidget* owner, const QString& caption, const QString& text)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessage(QWidget* owner, const QString& caption, const QString& text);

// Closes the windows and forgets all program state (tests; the end of the program).
void ShutDown();

}  // namespace formdump
