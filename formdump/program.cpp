/*
 * Keeps all program state in one ProgramState built on first use and drives it through
 * MAINWNDPROC, which StartUp installs in front of the console's window procedure. Menu actions
 * only send WM_COMMAND to the main window. The procedure runs the about box, files dialog, options
 * message, help window or the inspection of the selection, then passes the message on to the
 * console's procedure; WM_DESTROY is the one message it keeps. An accepted, non-empty files dialog
 * leads to IDM_RUN, and runSelection feeds each chosen path to RunInspector. StartUp comes before
 * RunMessageLoop, and ShutDown closes the windows and resets the state.
 */
#include "formdump/program.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "console/console.h"
#include "console/console_log.h"
#include "formdump/console_output.h"
#include "formdump/files_dialog.h"

namespace formdump {
namespace {

// ShutDown replaces the whole struct with a default one, so each initializer here is also the
// value after reset.
struct ProgramState {
    std::string programName = kProgramName;  // window title and help keyword
    std::string helpPath;
    std::string inputDirectory;  // where the selected files are; ends with "/"
    std::string inputMask = "*.*";
    std::vector<std::string> selection;
    // True only while runSelection loops over the files.
    bool busy = false;
    // runSelection trims this to its single program-name entry around each file, so RunInspector
    // sees two entries: the name and one full path.
    std::vector<std::string> arguments;  // the inspector's vector; entry 0 the program name
    platform::HWND mainWindow = 0;
    // Filled by SetWindowProc in StartUp; while it is empty, MAINWNDPROC answers 0 to everything
    // it passes on.
    platform::WindowProc consoleProc;  // the console's procedure, behind MAINWNDPROC
    // QPointer turns null once the browser is deleted, and WA_DeleteOnClose deletes it on closing,
    // so openHelp then builds a new one.
    QPointer<QWidget> helpWindow;
    MessageBoxHandler messageBox;
};

ProgramState& state() {
    static ProgramState s;
    return s;
}

QWidget* mainWidget() { return console::ConsoleWidget(); }

// The window icon: the program's initials on a CD-like disc.
QIcon programIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2a, 0x5d, 0x9f));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("FD"));
    return QIcon(pixmap);
}

// The object name carries the command number, e.g. "111" for Files. After WM_DESTROY clears
// mainWindow, triggering an action does nothing.
QAction* addCommand(QWidget* menu, const char* text, Command command) {
    auto* action = new QAction(QString::fromLatin1(text), menu);
    action->setObjectName(QString::number(command));
    QObject::connect(action, &QAction::triggered, [command] {
        if (state().mainWindow) platform::SendMessage(state().mainWindow, platform::WM_COMMAND, command, 0);
    });
    menu->addAction(action);
    return action;
}

// The menu "frontMenu". The menu bar takes its room inside the window, so the largest size
// grows by its height and the console keeps its twenty-six lines.
void attachMenu(QWidget* window) {
    auto* bar = new QMenuBar(window);
    bar->setObjectName("frontMenu");
    bar->setNativeMenuBar(false);
    QMenu* help = bar->addMenu("&Help");
    addCommand(help, "&About Formdump.....", IDM_ABOUT);
    addCommand(help, "&Help", IDM_HELP);
    addCommand(bar, "&Options", IDM_OPTIONS);
    addCommand(bar, "&Files", IDM_FILES);
    addCommand(bar, "E&xit", IDM_EXIT);
    window->layout()->setMenuBar(bar);
    // Example: a maximum height of 400 and a 22-pixel bar give 422. A maximum at QWIDGETSIZE_MAX
    // is left as it is, because adding to it would overflow.
    const int menuHeight = bar->sizeHint().height();
    const QSize largest = window->maximumSize();
    if (largest.height() < QWIDGETSIZE_MAX - menuHeight)
        window->setMaximumSize(largest.width(), largest.height() + menuHeight);
    // Opens the window at its largest size, menu bar included.
    window->resize(window->maximumSize());
}

// The help path: the program's directory and the help file. No length limit applies to it.
std::string helpPathBeside(const std::string& programPath) {
    // "/opt/fd/formdump" gives "/opt/fd/orb-help.html"; a path with no slash gives the bare file
    // name, which is then relative to the current directory.
    const std::size_t slash = programPath.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
    return directory + kHelpFileName;
}

void runAboutBox() {
    QDialog box(mainWidget());
    box.setObjectName("ABOUT_BOX");
    box.setWindowTitle(QStringLiteral("About ") + QString::fromStdString(state().programName));
    box.setMinimumWidth(260);
    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(32, 20, 32, 16);
    layout->setSpacing(4);
    auto* icon = new QLabel(&box);
    icon->setPixmap(programIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(6);
    // Only the first text, the program name, is drawn bold and 1.3 times larger.
    bool first = true;
    for (const char* text : {"Formdump", "Version 1.0.2", "Release 3-110392"}) {
        auto* label = new QLabel(QString::fromLatin1(text), &box);
        label->setAlignment(Qt::AlignCenter);
        if (first) {
            QFont font = label->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.3);
            label->setFont(font);
            first = false;
        }
        layout->addWidget(label);
    }
    auto* empty = new QLabel(&box);  // field 999 stays empty
    empty->setObjectName("999");
    empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty);
    auto* ok = new QPushButton("OK", &box);
    ok->setObjectName("130");
    ok->setDefault(true);
    ok->setMinimumWidth(80);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    box.exec();
}

void runFilesDialog() {
    ProgramState& s = state();
    InOutFilesDialog dialog({s.inputDirectory, s.inputMask, s.selection}, mainWidget());
    // IDM_RUN is sent only after O.K. with at least one file picked, and only while the main
    // window still exists.
    if (dialog.exec() == QDialog::Accepted && !s.selection.empty() && s.mainWindow)
        platform::SendMessage(s.mainWindow, platform::WM_COMMAND, IDM_RUN, 0);
}

// Neither branch changes any state; an empty selection only changes the wording of the message.
void optionsCommand() {
    if (state().selection.empty())
        ShowMessage(mainWidget(), QString(), "Select files first");
    else
        ShowMessage(mainWidget(), QString(), "No options available for this utility");
}

// Help opens in a help window of the program: the bundled help file, at the section whose
// anchor is the program's name.
void openHelp() {
    ProgramState& s = state();
    const QString path = QString::fromStdString(s.helpPath);
    // An unreadable file gives a message captioned with the program name, and no window is opened.
    if (!QFileInfo(path).isReadable()) {
        ShowMessage(mainWidget(), QString::fromStdString(s.programName),
                    QStringLiteral("Cannot open help file '%1'").arg(path));
        return;
    }
    // An open help window is reused and only pointed at the section again.
    if (!s.helpWindow) {
        auto* browser = new QTextBrowser;
        browser->setObjectName("help");
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->setOpenExternalLinks(true);
        browser->setWindowTitle(QString::fromStdString(s.programName) + QStringLiteral(" Help"));
        browser->resize(560, 480);
        s.helpWindow = browser;
    }
    // The cast holds because helpWindow is only ever set to a QTextBrowser.
    auto* browser = static_cast<QTextBrowser*>(s.helpWindow.data());
    QUrl url = QUrl::fromLocalFile(path);
    // The URL ends in "#Formdump", so the browser scrolls to that anchor.
    url.setFragment(QString::fromStdString(s.programName));
    browser->setSource(url, QTextDocument::HtmlResource);
    browser->show();
    browser->raise();
    browser->activateWindow();
}

// Inspects every selected file in turn; an inspector error ends only that file.
void runSelection() {
    ProgramState& s = state();
    // A nested IDM_RUN returns at once. MAINWNDPROC also ignores Files and Options until busy is
    // cleared below.
    if (s.busy) return;
    s.busy = true;
    const std::vector<std::string> names = s.selection;  // the dialog cannot change it meanwhile
    for (const std::string& name : names) {
        // Once QuitMet holds, the remaining files are skipped.
        if (QuitMet()) break;
        ConsolePrint("\n" + name);
        ConsolePrint("\n");
        s.arguments.resize(1);
        s.arguments.push_back(s.inputDirectory + name);
        RunInspector(s.arguments);
        DispatchWaiting();
        s.arguments.resize(1);
    }
    s.busy = false;
}

}  // namespace

platform::LRESULT MAINWNDPROC(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam) {
    ProgramState& s = state();
    // This message returns here and is never passed to the console's procedure.
    if (message == platform::WM_DESTROY) {
        // Text after this point has no window to go to.
        SetConsoleReady(false);
        // With mainWindow at 0, menu actions and runFilesDialog send nothing more.
        s.mainWindow = 0;
        if (s.helpWindow) s.helpWindow->close();
        // The quit message ends the loop in RunMessageLoop, which returns 0.
        platform::PostQuitMessage(0);
        return 0;
    }
    if (message == platform::WM_COMMAND) {
        switch (wParam) {
            case IDM_ABOUT: runAboutBox(); break;
            case IDM_FILES:
                if (!s.busy) runFilesDialog();
                break;
            case IDM_OPTIONS:
                if (!s.busy) optionsCommand();
                break;
            case IDM_RUN: runSelection(); break;
            // Exit only posts WM_CLOSE, and the queue delivers it to the window later.
            case IDM_EXIT: platform::PostMessage(hwnd, platform::WM_CLOSE, 0, 0); break;
            case IDM_HELP: openHelp(); break;
            default: break;
        }
    }
    // Handled commands also reach the console's procedure.
    return s.consoleProc ? s.consoleProc(hwnd, message, wParam, lParam) : 0;
}

platform::HWND StartUp(int argc, char** argv) {
    ProgramState& s = state();
    // A failure here returns 0, and main then ends with 0.
    if (!console::ConsoleRegister(1, console::Variant::Inspector)) return 0;
    s.arguments.assign(1, s.programName);

    const platform::HWND hwnd =
        console::ConsoleOpen(s.programName.c_str(), console::WS_OVERLAPPEDWINDOW, console::CW_USEDEFAULT,
                             console::CW_USEDEFAULT, console::CW_USEDEFAULT, console::CW_USEDEFAULT, nullptr, 1, true);
    if (!hwnd) return 0;
    // The console's procedure is stored before mainWindow is set, so any message through
    // MAINWNDPROC after this point can be passed on.
    s.consoleProc = platform::SetWindowProc(hwnd, MAINWNDPROC);
    s.mainWindow = hwnd;
    QWidget* window = mainWidget();
    attachMenu(window);
    window->setWindowIcon(programIcon());
    window->show();
    // Painted once directly after being shown.
    platform::SendMessage(hwnd, platform::WM_PAINT, 0, 0);
    s.helpPath = helpPathBeside(console::ModulePath());
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // If the current directory cannot be read, the input directory falls back to "/".
    s.inputDirectory = error ? std::string("/") : current.string();
    // "/home/u" becomes "/home/u/"; a path that already ends in "/" is kept.
    if (s.inputDirectory.empty() || s.inputDirectory.back() != '/') s.inputDirectory += '/';
    SetConsoleReady(true);

    // With arguments, the whole argv, entry 0 included, goes to RunInspector; the selection and
    // the input directory are not used.
    if (argc < 2) {
        platform::SendMessage(hwnd, platform::WM_COMMAND, IDM_FILES, 0);
    } else {
        std::vector<std::string> arguments(argv, argv + argc);
        RunInspector(arguments);
    }
    return hwnd;
}

int RunMessageLoop() {
    platform::MSG msg;
    while (platform::GetMessage(msg)) {
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
    // The exit code is the wParam of the quit message, 0 from WM_DESTROY.
    return msg.wParam;
}

const std::vector<std::string>& Selection() { return state().selection; }
const std::string& InputDirectory() { return state().inputDirectory; }
const std::string& InputMask() { return state().inputMask; }
const std::string& HelpPath() { return state().helpPath; }
bool Busy() { return state().busy; }
platform::HWND MainWindow() { return state().mainWindow; }

void SetMessageBoxHandler(MessageBoxHandler handler) { state().messageBox = std::move(handler); }

// A set handler fully replaces the default box.
void ShowMessage(QWidget* owner, const QString& caption, const QString& text) {
    if (state().messageBox) {
        state().messageBox(owner, caption, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

void ShutDown() {
    ProgramState& s = state();
    // The browser was made without a parent, so nothing else would delete it while it is open.
    if (s.helpWindow) delete s.helpWindow.data();
    SetConsoleReady(false);
    console::ConsoleShutdown();
    // The reset comes after the console is shut down, so no console step sees the cleared state.
    s = ProgramState{};
    ResetConsoleOutput();
}

}  // namespace formdump
