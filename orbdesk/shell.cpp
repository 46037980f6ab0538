/*
 * Runs the shell's one main window. RunShell loads the conversion library, opens the console
 * window, puts MAINWNDPROC in front of the console's own procedure, adds the menu and preview
 * pane, opens the files dialog, and then pumps messages until quit. Menu actions post WM_COMMAND
 * to that window, so every command, a batch included, runs from inside MAINWNDPROC. All state
 * lives in the single Shell reached through g_shell. Its busy, previewing and quitPending flags
 * let a close, a batch or a preview asked for during other work wait until that work ends. Batches
 * and previews pump messages, so runBatch and ShowPreview can be re-entered from inside each
 * other; both queue such requests instead of running them at once.
 */
#include "orbdesk/shell.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "console/console.h"
#include "console/qt_pump.h"
#include "orbdesk/batch.h"
#include "orbdesk/files_dialog.h"
#include "pixmill/front/dialogs/option_dialogs.h"
#include "pixmill/front/formats.h"
#include "pixmill/runtime/output.h"

namespace orbdesk {
namespace {

using SetOwnerHandleFn = int16_t (*)(uint16_t);

// Everything the running shell owns: one instance, created by RunShell and reachable through
// g_shell only while RunShell runs.
struct Shell {
    ShellState state;
    platform::WindowProc consoleProc;  // the console's own procedure, behind MAINWNDPROC
    // A QPointer, so showMenu sees null instead of a dangling bar if the widget is destroyed.
    QPointer<QMenuBar> menuBar;
    // Kept so showMenu can grey Convert files and retitle About.
    QAction* convertFiles = nullptr;
    QAction* about = nullptr;
    // Parented to the main window; null until addPreviewPane runs.
    PreviewPane* preview = nullptr;
    std::array<std::string, 2> pendingPreview;  // asked for meanwhile, by slot
    std::vector<std::string> deferredBatch;   // a batch asked for meanwhile: its selection
};

// Set only once the console window is open, and cleared by RunShell's Cleanup. While it is null,
// MAINWNDPROC, ShowPreview and the accessors do nothing or return null.
Shell* g_shell = nullptr;

// The program's icon: a disc with the shell's initials.
QIcon shellIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits up and left of the disc's centre at (16,16), so the disc looks
    // lit from the top left.
    QRadialGradient shade(QPointF(12, 11), 18);
    shade.setColorAt(0, QColor(250, 250, 255));
    shade.setColorAt(0.5, QColor(90, 140, 220));
    shade.setColorAt(1, QColor(20, 40, 110));
    painter.setBrush(shade);
    painter.setPen(QPen(QColor(20, 30, 80), 1));
    painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("ORB"));
    return QIcon(pixmap);
}

// "shellMenu", or "grey_shellMenu" while a batch runs: files cannot be picked, Exit stays.
void showMenu(Shell& shell, bool grey) {
    // The name is recorded even when no menu bar exists yet, so CurrentShell reports it either
    // way.
    shell.state.menuName = grey ? "grey_shellMenu" : "shellMenu";
    if (!shell.menuBar) return;
    shell.menuBar->setObjectName(QString::fromStdString(shell.state.menuName));
    // Only Convert files is greyed. Exit stays enabled, so a close can be asked for in the middle
    // of a batch and is then deferred through quitPending.
    shell.convertFiles->setEnabled(!grey);
    shell.about->setText(grey ? QStringLiteral("&About") : QStringLiteral("&About Shell"));
}

void buildMenu(Shell& shell, QWidget* window) {
    auto* bar = new QMenuBar(window);
    // Each action posts instead of calling, so the command runs once control is back in the
    // message loop rather than inside Qt's trigger handler.
    auto command = [&shell](platform::WPARAM id) {
        // Menu commands reach the window through its queue, as the platform's menus send them.
        return [&shell, id] { platform::PostMessage(shell.state.mainWindow, platform::WM_COMMAND, id, 0); };
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File"));
    shell.convertFiles = file->addAction(QStringLiteral("&Convert files"));
    // The object names carry the command numbers kCmdConvertFiles, kCmdExit and kCmdAbout as text.
    shell.convertFiles->setObjectName(QStringLiteral("403"));
    QObject::connect(shell.convertFiles, &QAction::triggered, bar, command(kCmdConvertFiles));
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("402"));
    QObject::connect(exit, &QAction::triggered, bar, command(kCmdExit));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help"));
    shell.about = help->addAction(QStringLiteral("&About Shell"));
    shell.about->setObjectName(QStringLiteral("401"));
    QObject::connect(shell.about, &QAction::triggered, bar, command(kCmdAbout));
    shell.menuBar = bar;
    if (QLayout* layout = window->layout()) layout->setMenuBar(bar);
    // The console sizes itself to its 25 lines; the menu comes on top of that.
    const int extra = bar->sizeHint().height();
    // The maximum is raised before the resize; otherwise a resize by the same amount would be
    // clamped to the console's old height limit.
    window->setMaximumHeight(window->maximumHeight() + extra);
    window->resize(window->width(), window->height() + extra);
    showMenu(shell, false);
}

void freeLibrary(ShellState& state) {
    // dlclose runs only on a loaded handle, and the handle is nulled afterwards. That makes repeat
    // calls harmless, which matters because Exit, closeAfterWork, a failed start and the end of
    // RunShell can all free it.
    if (state.library) dlclose(state.library);
    state.library = nullptr;
}

void closeAfterWork(ShellState& s) {
    // The close asked for during the work, now that the current file is done (its working
    // file is gone; the private temporary directory goes with the program).
    s.quitPending = false;
    freeLibrary(s);
    platform::PostMessage(s.mainWindow, platform::WM_CLOSE, 0, 0);
}

void runBatch(Shell& shell) {
    ShellState& s = shell.state;
    // A batch asked for while a preview decodes cannot start inside that decoder's pump. Its
    // selection is parked in deferredBatch, and runDeferredWork starts it when the preview
    // finishes.
    if (s.previewing) {
        shell.deferredBatch = s.selection;  // the dialog clears its selection when this returns
        return;
    }
    // MAINWNDPROC checks busy to defer a close and to refuse the files dialog while RunBatch runs
    // and pumps messages.
    s.busy = true;
    showMenu(shell, true);
    pixmill::BatchRequest request;
    request.inputDirectory = s.inputDirectory;
    request.names = s.selection;
    request.outputDirectory = s.outputDirectory;
    request.outputPattern = s.outputPattern;
    request.rememberedExtension = s.rememberedExtension;
    request.outputType = s.outputType;
    // RunBatch polls this between files, so a close asked for during the batch stops it after the
    // current file.
    request.stopRequested = [&s] { return s.quitPending; };
    // Each finished output goes to the Output slot. If a preview is already decoding at that
    // moment, ShowPreview only queues it.
    request.written = [](const std::string& output) { ShowPreview(PreviewSlot::Output, output); };
    const pixmill::BatchOutcome outcome = pixmill::RunBatch(request);
    s.busy = false;
    showMenu(shell, false);
    // A pending close takes precedence over the quit that RunBatch reports taking from the queue;
    // either way the shell ends.
    if (s.quitPending) {
        closeAfterWork(s);
    } else if (outcome.quitRequested) {
        platform::PostQuitMessage(0);  // the quit that the dispatch between files took
    }
}

void addPreviewPane(Shell& shell, QWidget* window) {
    shell.preview = new PreviewPane(window);
    if (QLayout* layout = window->layout()) layout->addWidget(shell.preview);
    // The pane sits beside the console, so its width hint is added to the maximum width first and
    // then to the current width, keeping the resize from being clamped. The height becomes the
    // larger of window and pane.
    const int extra = shell.preview->sizeHint().width();
    window->setMaximumWidth(window->maximumWidth() + extra);
    window->resize(window->width() + extra, std::max(window->height(), shell.preview->sizeHint().height()));
}

}  // namespace

int OutputTypeFromName(const ShellState& state, const std::string& text) {
    for (int type = 0; type <= 16; ++type)
        if (state.formats[type].name.find(text) != std::string::npos) return type;
    return 0;
}

void FillFormatTable(ShellState& state) {
    for (const pixmill::OutputTypeInfo& type : pixmill::OutputTypes())
        if (type.code >= 1 && type.code <= 16) state.formats[type.code] = {type.name, type.extension};
}

int RunAboutBox(QWidget* owner) {
    QDialog box(owner);
    box.setObjectName(QStringLiteral("ABOUT_BOX"));
    box.setWindowTitle(QStringLiteral("About ORB Shell"));
    auto* layout = new QVBoxLayout(&box);
    layout->setSpacing(6);
    layout->setContentsMargins(28, 18, 28, 14);
    auto* icon = new QLabel(&box);
    icon->setPixmap(shellIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    for (const char* text : {"ORB Shell", "Version 2.0 Alpha", "Release 061692"}) {
        auto* label = new QLabel(QString::fromLatin1(text), &box);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* field = new QLabel(&box);  // the empty text field
    field->setObjectName(QStringLiteral("999"));
    field->setAlignment(Qt::AlignCenter);
    layout->addWidget(field);
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setObjectName(QStringLiteral("302"));
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addStretch(1);
    layout->addLayout(row);
    // OK and a dismissal (Escape or the close button) both end with result 1, and the function
    // returns 1 whatever happened.
    QObject::connect(ok, &QPushButton::clicked, &box, [&box] { box.done(1); });
    QObject::connect(&box, &QDialog::rejected, &box, [&box] { box.setResult(1); });
    // The box is at least 240 pixels wide and fixed, so it cannot be resized.
    box.setFixedSize(box.sizeHint().expandedTo(QSize(240, 0)));
    box.exec();
    return 1;
}

platform::LRESULT MAINWNDPROC(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam) {
    Shell* shell = g_shell;
    // Messages that arrive before g_shell is set, or after Cleanup clears it, get 0 and never
    // reach the console.
    if (!shell) return 0;
    ShellState& s = shell->state;
    // Held for the call: a command may end the window (and with it this procedure's slot).
    const platform::WindowProc next = shell->consoleProc;
    switch (message) {
        case platform::WM_DESTROY:
            // Ending the message loop here does not stop WM_DESTROY; it is still passed on to the
            // console procedure below.
            platform::PostQuitMessage(0);
            return 0;
        case platform::WM_CLOSE:
            // While busy or previewing, the close is swallowed and not passed to the console, only
            // remembered. runBatch or runDeferredWork posts WM_CLOSE again once the work ends.
            if (s.busy || s.previewing) {
                // Not in the middle of a file or a preview: the work ends, then the window closes.
                s.quitPending = true;
                return 0;
            }
            break;
        case platform::WM_COMMAND:
            switch (wParam) {
                // RunAboutBox is modal, so the procedure waits here until the box closes.
                case kCmdAbout: RunAboutBox(MainWidget()); break;
                case kCmdExit:
                    if (s.busy || s.previewing) {
                        s.quitPending = true;
                        return 0;
                    }
                    // Outside any work, Exit unloads the library and posts WM_CLOSE. That close
                    // comes back through this same procedure and then goes on to the console.
                    freeLibrary(s);
                    platform::PostMessage(hwnd, platform::WM_CLOSE, 0, 0);
                    break;
                case kCmdConvertFiles:
                    // The files dialog is refused during a batch but allowed during a preview.
                    if (!s.busy) {
                        InOutFilesDialog dialog(s, MainWidget());
                        dialog.exec();
                    }
                    break;
                // The batch runs to its end inside this call, pumping messages as it goes.
                case kCmdRunBatch: runBatch(*shell); break;
                default: break;
            }
            break;
        default: break;
    }
    // Every message not swallowed above, commands included, still reaches the console's own
    // procedure.
    return next ? next(hwnd, message, wParam, lParam) : 0;
}

const ShellState* CurrentShell() { return g_shell ? &g_shell->state : nullptr; }

const PreviewPane* ShellPreviewPane() { return g_shell ? g_shell->preview : nullptr; }

namespace {

// Shows every pending picture, including those asked for while one of them decoded.
void showPendingPreviews(Shell& shell) {
    auto& pending = shell.pendingPreview;
    // Passes repeat until one of them finds nothing pending.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (pending[i].empty()) continue;
            // The slot is emptied before decoding. A request for the same slot made during
            // DecodePreview therefore survives and is taken by the next pass.
            const std::string file = std::exchange(pending[i], std::string());
            shell.preview->Show(static_cast<PreviewSlot>(i), file, DecodePreview(file));
            again = true;
        }
    }
}

// What was asked for while the preview decoded: a close, or a batch.
void runDeferredWork(Shell& shell) {
    ShellState& s = shell.state;
    if (s.busy) return;  // a preview between the files of a batch: the batch sees to the rest
    // A pending close takes precedence; the deferred batch is then not run.
    if (s.quitPending) {
        closeAfterWork(s);
    } else if (!shell.deferredBatch.empty()) {
        // The deferred selection is moved into the state for runBatch and cleared afterwards,
        // which also leaves deferredBatch empty.
        s.selection = std::exchange(shell.deferredBatch, {});
        runBatch(shell);
        s.selection.clear();
    }
}

}  // namespace

void ShowPreview(PreviewSlot slot, const std::string& path) {
    Shell* shell = g_shell;
    if (!shell || !shell->preview) return;
    // A newer request replaces an older one for the same slot that is not yet shown, so only the
    // latest file per slot is decoded.
    shell->pendingPreview[static_cast<std::size_t>(slot)] = path;
    if (shell->state.previewing) return;  // the preview under way takes it when it is done
    // previewing stays raised for the whole drain. Nested calls, closes and batches arriving from
    // the decoders' pumps are therefore queued rather than run.
    shell->state.previewing = true;
    showPendingPreviews(*shell);
    shell->state.previewing = false;
    // Deferred work runs only after previewing is cleared; otherwise runBatch would just defer
    // itself again.
    runDeferredWork(*shell);
}

// The console's widget, but only while a shell runs.
QWidget* MainWidget() { return g_shell ? console::ConsoleWidget() : nullptr; }

int RunShell(const ShellSettings& settings) {
    if (g_shell) return 0;  // one shell per program
    // A failed registration returns before anything needs undoing.
    if (!console::ConsoleRegister(1, console::Variant::Shell)) return 0;
    auto shell = std::make_unique<Shell>();
    ShellState& s = shell->state;
    // Cleanup is declared after shell, so on every later return it runs before the Shell is
    // destroyed. g_shell is therefore cleared, and the host hook removed, while the Shell object
    // still exists.
    struct Cleanup {
        ~Cleanup() {
            pixmill::SetOwnerHandle(0);
            console::ConsoleShutdown();
            platform::SetHostHook({});
            g_shell = nullptr;
        }
    } cleanup;

    // Loaded by name as well as bound: the library must really be there under its own name.
    s.library = dlopen(settings.libraryName, RTLD_NOW);
    // RTLD_NOW resolves all symbols at load time, so a library with unresolved symbols fails here.
    // A library without SET_OWNER_HANDLE is rejected too; both cases get the message box.
    auto setOwner = s.library ? reinterpret_cast<SetOwnerHandleFn>(dlsym(s.library, "SET_OWNER_HANDLE")) : nullptr;
    if (!setOwner) {
        freeLibrary(s);
        QWidget* focus = QApplication::focusWidget();
        // The main window does not exist yet, so the box is owned by the focused widget's window,
        // or by nothing when no widget has focus.
        pixmill::dialogs::ShowMessageBox(focus ? focus->window() : nullptr, QString(),
                                         QStringLiteral("Error while loading %1").arg(QString::fromLocal8Bit(settings.libraryName)));
        return 0;
    }

    console::InstallQtHostHook();
    s.mainWindow = console::ConsoleOpen("ORB Shell", console::WS_OVERLAPPEDWINDOW, console::CW_USEDEFAULT,
                                        console::CW_USEDEFAULT, console::CW_USEDEFAULT, console::CW_USEDEFAULT,
                                        nullptr, 1, true);
    QWidget* window = console::ConsoleWidget();
    // If the console fails to open, the function returns 0, and Cleanup still shuts the console
    // and removes the hook.
    if (!s.mainWindow || !window) {
        freeLibrary(s);
        return 0;
    }
    // g_shell is set before SetWindowProc, so MAINWNDPROC finds the shell from its first message
    // on.
    g_shell = shell.get();
    shell->consoleProc = platform::SetWindowProc(s.mainWindow, MAINWNDPROC);
    window->setObjectName(QStringLiteral("ORB Shell"));
    window->setWindowIcon(shellIcon());
    buildMenu(*shell, window);
    addPreviewPane(*shell, window);

    // The library is told the main window only after the menu and pane are in place.
    setOwner(s.mainWindow);
    window->show();
    platform::SendMessage(s.mainWindow, platform::WM_PAINT, 0, 0);

    FillFormatTable(s);
    std::error_code ec;
    // If the working directory cannot be read, ec is set, here is empty and both directories stay
    // empty. Otherwise one trailing "/" is added: "/home/u" becomes "/home/u/", while "/" stays as
    // it is.
    const std::string here = std::filesystem::current_path(ec).string();
    s.inputDirectory = s.outputDirectory = here.empty() || here.back() == '/' ? here : here + "/";

    // The files dialog opens through MAINWNDPROC before the loop starts, so the loop begins only
    // after that dialog is closed.
    platform::SendMessage(s.mainWindow, platform::WM_COMMAND, kCmdConvertFiles, 0);

    platform::MSG msg;
    // The loop ends on a quit posted by WM_DESTROY, by runBatch or by the batch itself. The quit's
    // wParam, 0 on every path shown, becomes the exit code.
    while (platform::GetMessage(msg)) {
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
    freeLibrary(s);
    return msg.wParam;
}

}  // namespace orbdesk
