// The ORB Shell: a console window with a menu that converts the files picked in its
// "In - Out Files" dialog into one output format, writing all progress into the console and
// its log file "rarozizi.log".
#pragma once

#include <array>
#include <string>
#include <vector>

#include "orbdesk/preview_pane.h"
#include "platform/messages.h"

class QWidget;

namespace orbdesk {

// Command numbers of the main window.
inline constexpr platform::WPARAM kCmdAbout = 401;
inline constexpr platform::WPARAM kCmdExit = 402;
inline constexpr platform::WPARAM kCmdConvertFiles = 403;
inline constexpr platform::WPARAM kCmdRunBatch = 801;

struct FormatEntry {
    std::string name;       // "" for entry 0
    std::string extension;  // "CL4"
};

// What the shell keeps between batches and hands from its dialog to its batch loop.
struct ShellState {
    platform::HWND mainWindow = 0;
    void* library = nullptr;  // the conversion library as loaded by name
    bool busy = false;
    bool previewing = false;   // the preview pane's decoding tools are running
    bool quitPending = false;  // a close asked for during a batch, carried out after it
    int outputType = 4;        // DYUV
    std::array<FormatEntry, 17> formats;
    std::string inputMask = "*.*";
    std::string outputMask = "*.D";
    std::string inputDirectory;   // absolute, ending with "/"
    std::string outputDirectory;  // absolute, ending with "/"
    std::string outputPattern;
    std::string rememberedExtension;
    std::vector<std::string> selection;  // names in the input directory, for one batch
    std::string menuName;                // "shellMenu" or "grey_shellMenu"
};

struct ShellSettings {
    const char* libraryName = "libpixmill.so";
};

// The program: start-up, the files dialog at once, the message loop. Returns the exit code.
// Needs a QApplication; leaves the console and the platform's windows as it found them.
int RunShell(const ShellSettings& settings = {});

// The running shell (tests look at it); null outside RunShell.
const ShellState* CurrentShell();
// Its main window's widget (the console frame with the menu and the preview pane).
QWidget* MainWidget();
// The preview pane beside the console; null outside RunShell.
const PreviewPane* ShellPreviewPane();

// Decodes the file into the pane's slot. Never inside a running tool: a call made while a
// preview decodes (from its pump) is shown once that one is done, and a batch or a close asked
// for meanwhile waits for it as well.
void ShowPreview(PreviewSlot slot, const std::string& path);

// The main window's procedure, in front of the console's.
platform::LRESULT MAINWNDPROC(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam);

// The output type a format name stands for: the smallest type, counting from 0 (whose name is
// empty), whose name contains the text; so an empty text gives 0, and so does an unknown one.
int OutputTypeFromName(const ShellState& state, const std::string& text);

// Entries 1 to 16 of the format table from the library's output types.
void FillFormatTable(ShellState& state);

// The about box "ABOUT_BOX", modal over the owner.
int RunAboutBox(QWidget* owner);

}  // namespace orbdesk
