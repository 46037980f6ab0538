// The formdump program under Qt's offscreen platform: start-up with file names, the files
// dialog, the limits of a selection, the options command, the busy rule, help, about and exit.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QPointer>
#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/console.h"
#include "console/console_log.h"
#include "console/qt_pump.h"
#include "formdump/program.h"
#include "platform/messages.h"
#include "tests/iff/iff_fixtures.h"
#include "tests/support/temp_dir.h"

namespace formdump {
namespace {

using pixmill::testing::Bytes;
using pixmill::testing::CommChunk;
using pixmill::testing::IhdrChunk;
using pixmill::testing::SoundChunk;
using pixmill::testing::Stream;
using pixmill::testing::TempDir;
using pixmill::testing::WriteFileBytes;

// A CLUT8 picture of 3 x 2 pixels with three colours from index 16, and its report.
Bytes PictureFile() {
    // PLTE payload: the start index 16 and the count 3 as 16-bit values, nine colour bytes for
    // three entries, then a zero byte.
    const Bytes plte = Stream().u16(16).u16(3).raw(Bytes(9, 1)).u8(0);
    // The image size in the report, 8 bytes, is the line size 4 times the height 2, which matches
    // the IDAT length.
    return Stream().cat("IMAG", Stream().form("IMAG", Stream()
                                                          .raw(IhdrChunk(3, 4, 2, 4, 8))
                                                          .chunk("PLTE", plte)
                                                          .chunk("IDAT", Bytes(8))));
}
const std::string kPictureReport =
    "Form: IMAG\n"
    "image type        = CLUT8\n"
    "depth             = 8 bits\n"
    "width x height    = 3 x 2 pixels\n"
    "line size         = 4 bytes\n"
    "image size        = 8 bytes\n"
    "DYUV start (y,u,v)= 0 0 0\n"
    "clut offset, count= 16, 3\n"
    "\n";

// Two ADPCM level A mono forms of 2324 bytes each: one summary with their total.
Bytes SoundFile() {
    // The CAT holds the same form twice. The summary's byte count of 4648 is the two 2324-byte
    // sound chunks added together.
    const Bytes form =
        Stream().form("AIFF", Stream().raw(CommChunk(1, 4648, 8, 37800)).raw(SoundChunk("APCM", 2324)));
    return Stream().cat("AIFF", Stream().raw(form).raw(form));
}
const std::string kSoundReport =
    "Form: AIFF\n"
    "Form: AIFF\n"
    "Data type: ADPCM Level A\n"
    "Channels: Mono\n"
    "Bytes  : 4648\n"
    "Sectors: 2.000000\n"
    "Seconds: 0.106667\n"
    "\n";

// One message as the box handler received it, so tests can check both the text and which window
// owned it.
struct Shown {
    QWidget* owner;
    std::string caption;
    std::string text;
};

// Runs `act` on the next modal dialog as soon as it is open (from inside its event loop). A
// dialog the test leaves open is closed after a few seconds, so a failure cannot hang. The
// timers belong to `scope`, which the test fixture ends with the test.
void WhenModal(QObject* scope, std::function<void(QDialog*)> act) {
    // The timer is a child of scope, so resetting scope in TearDown deletes it. The 5 ms polls run
    // inside the dialog's nested event loop while the blocking call that opened it waits.
    auto* poll = new QTimer(scope);
    poll->setInterval(5);
    const auto started = std::chrono::steady_clock::now();
    QObject::connect(poll, &QTimer::timeout, [scope, poll, act, started] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            // Polling stops before act runs, so only the first dialog found is acted on, even if
            // act opens another.
            poll->stop();
            act(dialog);
            // If act left the dialog open, a single shot rejects it five seconds later. The
            // QPointer turns null if the dialog is destroyed first, and the reject is then
            // skipped.
            if (dialog->isVisible()) {
                QPointer<QDialog> guard(dialog);
                QTimer::singleShot(5000, scope, [guard] {
                    if (guard) guard->reject();
                });
            }
        } else if (std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) {
            poll->stop();
            ADD_FAILURE() << "no dialog opened";
        }
    });
    poll->start();
}

// Closes any modal dialog that opens while it lives, and tells whether one did.
class ModalGuard {
public:
    // Polls every 5 ms for as long as the guard lives; because timer_ is a member, destroying the
    // guard stops it.
    ModalGuard() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                seen_ = true;
                // reject closes the dialog, so whatever call opened it returns and the test goes
                // on.
                dialog->reject();
            }
        });
        timer_.start(5);
    }
    bool seen() const { return seen_; }

private:
    QTimer timer_;
    bool seen_ = false;
};

// Controls carry their numeric id as object name. A missing one records a failure and returns
// nullptr, which Click and Entries check before use.
template <typename T = QWidget>
T* Control(QWidget* dialog, int id) {
    T* control = dialog->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// Rows come in display order; with no list the loop does not run and the result is empty.
std::vector<std::string> Entries(QDialog* dialog) {
    std::vector<std::string> out;
    QListWidget* list = Control<QListWidget>(dialog, 141);
    for (int row = 0; list && row < list->count(); ++row) out.push_back(list->item(row)->text().toStdString());
    return out;
}

int SelectedCount(QDialog* dialog) {
    return static_cast<int>(Control<QListWidget>(dialog, 141)->selectedItems().size());
}

void Click(QDialog* dialog, int id) {
    if (QPushButton* button = Control<QPushButton>(dialog, id)) button->click();
}

// A click on a list entry, as the user makes it.
void ClickEntry(QDialog* dialog, const QString& text) {
    // The ASSERT returns only from this helper, not from the calling test.
    QListWidget* list = Control<QListWidget>(dialog, 141);
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    // Scrolling first puts the item's rectangle inside the viewport, so the click lands on it.
    list->scrollToItem(items[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    QTest::qWait(20);  // a directory is entered once the click is over
}

// Screenshots go to the directory named by PIXMILL_SCREENSHOTS. processEvents lets pending layout
// and painting finish before grab().
void SaveScreenshot(QWidget* widget, const QString& name) {
    const QString dir = QStringLiteral(PIXMILL_SCREENSHOTS);
    ASSERT_TRUE(QDir().mkpath(dir));
    QApplication::processEvents();
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

class FormdumpProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // ShutDown and ResetMessaging run first so no window or queued message from an earlier
        // test remains. The module path is the built program, which decides where help is looked
        // up. Messages are recorded instead of being shown.
        ShutDown();
        platform::ResetMessaging();
        console::SetModulePathForTesting(FORMDUMP_PROGRAM);
        console::InstallQtHostHook();
        SetMessageBoxHandler([this](QWidget* owner, const QString& caption, const QString& text) {
            shown.push_back({owner, caption.toStdString(), text.toStdString()});
        });
        // The program starts in the directory it is run from; here the test's own.
        saved = std::filesystem::current_path();
        // current_path is process-wide; the saved path is restored in TearDown.
        std::filesystem::current_path(dir.path());
        scope = std::make_unique<QObject>();
    }
    void TearDown() override {
        // scope goes first, so no test timer fires while the directory and the program are torn
        // down.
        scope.reset();
        std::filesystem::current_path(saved);
        ShutDown();
        platform::ResetMessaging();
        console::SetModulePathForTesting("");
    }

    // Builds a C-style argv with the program name first and a final nullptr. The pointers point
    // into args, which lives until StartUp returns.
    platform::HWND start(std::vector<std::string> args) {
        args.insert(args.begin(), "formdump");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return StartUp(static_cast<int>(args.size()), argv.data());
    }

    std::string file(const std::string& name, const Bytes& bytes) {
        // Only the bare name is returned, since the current directory is the temp directory.
        WriteFileBytes(dir.file(name), bytes);
        return name;
    }

    // The console's lines from the first that is not empty, joined by line feeds.
    static std::string consoleText() {
        const console::ConsoleText* text = console::ConsoleTextState();
        std::vector<std::string> rows;
        for (int row = 0; text && row < text->lineCount(); ++row) rows.emplace_back(text->Row(row));
        std::string out;
        bool started = false;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Leading blank rows are skipped; blank rows after the first text are kept as empty
            // lines.
            if (!started && rows[i].empty()) continue;
            if (started) out += '\n';
            started = true;
            out += rows[i];
        }
        return out;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Shown& s : shown) out.push_back(s.text);
        return out;
    }

    TempDir dir;
    std::filesystem::path saved;
    std::vector<Shown> shown;
    std::unique_ptr<QObject> scope;  // owns the tests' timers
};

TEST_F(FormdumpProgram, StartedWithTwoNamesShowsBothReportsWithoutTheDialog) {
    file("harbour.img", PictureFile());
    file("speech.aiff", SoundFile());
    ModalGuard guard;
    // Names on the command line are inspected during start-up; the guard would have rejected and
    // recorded any modal dialog.
    const platform::HWND hwnd = start({"harbour.img", "speech.aiff"});
    ASSERT_NE(hwnd, 0);
    EXPECT_EQ(hwnd, console::ConsoleWindow());
    EXPECT_FALSE(guard.seen());

    EXPECT_EQ(consoleText(),
              "filename: 'harbour.img'\n" + kPictureReport + "filename: 'speech.aiff'\n" + kSoundReport);
    // Command-line names are not kept as a selection.
    EXPECT_TRUE(Selection().empty());

    // The main window: the inspector console with its title, scroll bar and menu.
    QWidget* window = console::ConsoleWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Formdump");
    EXPECT_NE(window->findChild<QScrollBar*>(), nullptr);
    auto* menu = window->findChild<QMenuBar*>("frontMenu");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    // Each top-level action adds its text. Submenu items are indented and followed by their object
    // names, and plain actions get their own object name appended.
    for (QAction* action : menu->actions()) {
        items.push_back(action->text().toStdString());
        if (action->menu())
            for (QAction* inner : action->menu()->actions())
                items.push_back("  " + inner->text().toStdString() + " " + inner->objectName().toStdString());
        else
            items.back() += " " + action->objectName().toStdString();
    }
    EXPECT_EQ(items, (std::vector<std::string>{"&Help", "  &About Formdump..... 101", "  &Help 146", "&Options 103",
                                               "&Files 111", "E&xit 144"}));
    // The menu lies above the console's twenty-six lines.
    EXPECT_GE(window->maximumHeight(), 26 * console::ConsoleLineHeight() + menu->sizeHint().height());
    EXPECT_TRUE(shown.empty());
}

TEST_F(FormdumpProgram, FilesPickedInTheDialogAreInspectedOneByOne) {
    file("a.img", PictureFile());
    file("b.iff", Bytes{'n', 'o', 't', ' ', 'I', 'F', 'F'});
    file("c.aiff", SoundFile());
    file("notes.txt", Bytes{'x'});
    std::filesystem::create_directory(dir.path() / "more");

    std::vector<std::string> listed, afterMask;
    std::string title, mask, directory;
    // With no names, start() opens the dialog itself, so WhenModal must be armed first; its
    // callback runs inside that dialog's event loop.
    WhenModal(scope.get(), [&](QDialog* dialog) {
        title = dialog->windowTitle().toStdString();
        mask = Control<QLineEdit>(dialog, 113)->text().toStdString();
        directory = Control<QLabel>(dialog, 142)->text().toStdString();
        listed = Entries(dialog);
        Click(dialog, 130);  // nothing picked yet
        EXPECT_TRUE(dialog->isVisible());
        // The new mask relists at once. "?.*" matches only one-character base names, so notes.txt
        // drops out while the directory entries stay.
        Control<QLineEdit>(dialog, 113)->setText("?.*");
        afterMask = Entries(dialog);
        Click(dialog, 133);
        EXPECT_EQ(SelectedCount(dialog), 3);  // the files, not the directories
        Click(dialog, 130);
    });
    ASSERT_NE(start({}), 0);  // no names: the dialog opens at once

    EXPECT_EQ(title, "In - Out Files");
    EXPECT_EQ(mask, "*.*");
    EXPECT_EQ(directory, dir.path().string());
    EXPECT_EQ(listed, (std::vector<std::string>{"a.img", "b.iff", "c.aiff", "notes.txt", "[..]", "[more]"}));
    EXPECT_EQ(afterMask, (std::vector<std::string>{"a.img", "b.iff", "c.aiff", "[..]", "[more]"}));
    ASSERT_EQ(shown.size(), 1u);
    // OK with nothing picked showed this single message, with an empty caption, and the dialog
    // stayed open.
    EXPECT_EQ(shown[0].text, "No Input File Selected");
    EXPECT_EQ(shown[0].caption, "");
    // The mask typed in the dialog is kept after it closes.
    EXPECT_EQ(InputMask(), "?.*");

    // Every file gets its name line and its report; the file that is no IFF ends only its own
    // inspection.
    const std::string base = dir.path().string() + "/";
    // Each file starts with its bare name, then the report gives the full path. "Not IFF." ends
    // b.iff's report and c.aiff is still inspected.
    EXPECT_EQ(consoleText(), "a.img\nfilename: '" + base + "a.img'\n" + kPictureReport +
                                 "\nb.iff\nfilename: '" + base + "b.iff'\nNot IFF.\n\n" +
                                 "\nc.aiff\nfilename: '" + base + "c.aiff'\n" + kSoundReport);
    EXPECT_EQ(Selection(), (std::vector<std::string>{"a.img", "b.iff", "c.aiff"}));
    EXPECT_FALSE(Busy());
}

TEST_F(FormdumpProgram, AClickOnADirectoryListsIt) {
    file("top.img", PictureFile());
    std::filesystem::create_directories(dir.path() / "pictures" / "old");
    WriteFileBytes(dir.file("pictures/harbour.img"), PictureFile());
    ASSERT_NE(start({"top.img"}), 0);

    std::vector<std::string> inside, back;
    std::string insideDirectory, maskText;
    WhenModal(scope.get(), [&](QDialog* dialog) {
        // A click on a directory entry enters it; the mask field keeps "*.*".
        ClickEntry(dialog, "[pictures]");
        inside = Entries(dialog);
        insideDirectory = Control<QLabel>(dialog, 142)->text().toStdString();
        QLineEdit* mask = Control<QLineEdit>(dialog, 113);
        maskText = mask->text().toStdString();
        EXPECT_EQ(mask->selectedText(), mask->text());  // typing replaces it
        ClickEntry(dialog, "harbour.img");
        Click(dialog, 130);
    });
    // SendMessage returns only once the modal dialog has closed, so the callback's results are
    // ready on the next line.
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_FILES, 0);
    EXPECT_EQ(inside, (std::vector<std::string>{"harbour.img", "[..]", "[old]"}));
    EXPECT_EQ(insideDirectory, (dir.path() / "pictures").string());
    EXPECT_EQ(maskText, "*.*");
    // The stored input directory ends with a separator, unlike the label text.
    EXPECT_EQ(InputDirectory(), (dir.path() / "pictures").string() + "/");
    EXPECT_EQ(Selection(), std::vector<std::string>{"harbour.img"});
    EXPECT_NE(consoleText().find("filename: '" + (dir.path() / "pictures" / "harbour.img").string() + "'\n" +
                                 kPictureReport),
              std::string::npos);

    // The input directory is kept for the next run of the dialog; "[..]" goes back up.
    WhenModal(scope.get(), [&](QDialog* dialog) {
        inside = Entries(dialog);
        ClickEntry(dialog, "[..]");
        back = Entries(dialog);
        // Button 128 closes the dialog without accepting, which clears the selection.
        Click(dialog, 128);
    });
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_FILES, 0);
    EXPECT_EQ(inside, (std::vector<std::string>{"harbour.img", "[..]", "[old]"}));
    EXPECT_EQ(back, (std::vector<std::string>{"top.img", "[..]", "[pictures]"}));
    EXPECT_TRUE(Selection().empty());  // Cancel forgets the selection
}

TEST_F(FormdumpProgram, MoreThan498SelectedFilesAreRefused) {
    std::filesystem::create_directory(dir.path() / "many");
    // 499 empty files, one more than the accepted limit.
    for (int i = 0; i < 499; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/f%03d.iff", i);
        WriteFileBytes(dir.file(name), {});
    }
    ASSERT_NE(start({"missing.iff"}), 0);
    // A missing name only prints its message in the console.
    EXPECT_EQ(consoleText(), "Can't open 'missing.iff'\n\n");

    QDialog* seen = nullptr;
    bool stayedOpen = false;
    WhenModal(scope.get(), [&](QDialog* dialog) {
        seen = dialog;
        Control<QLineEdit>(dialog, 113)->setText("many/*.IFF");  // masks match without regard to case
        Click(dialog, 133);
        EXPECT_EQ(SelectedCount(dialog), 499);
        Click(dialog, 130);
        // Selecting all 499 is refused with one message, and the dialog stays open.
        stayedOpen = dialog->isVisible();
        Click(dialog, 125);
        EXPECT_EQ(SelectedCount(dialog), 0);
        Click(dialog, 133);
        // Deselecting f000 leaves 498, which is accepted.
        Control<QListWidget>(dialog, 141)->item(0)->setSelected(false);
        EXPECT_EQ(SelectedCount(dialog), 498);
        Click(dialog, 130);
    });
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_FILES, 0);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Too many files selected");
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].owner, seen);  // owned by the dialog

    ASSERT_EQ(Selection().size(), 498u);
    // f000 was deselected, so the selection runs from f001 to f498.
    EXPECT_EQ(Selection().front(), "f001.iff");
    EXPECT_EQ(Selection().back(), "f498.iff");
    const std::string text = consoleText();
    // Empty files report "Not IFF."; only the last file's lines at the end of the console are
    // compared.
    const std::string last = "f498.iff\nfilename: '" + (dir.path() / "many" / "f498.iff").string() + "'\nNot IFF.\n\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(FormdumpProgram, OptionsAnswerAfterTheSelection) {
    file("a.img", PictureFile());
    ASSERT_NE(start({"a.img"}), 0);
    QWidget* window = console::ConsoleWidget();

    // Before any selection, Options answers "Select files first", owned by the console window.
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_OPTIONS, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Select files first");
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].owner, window);

    WhenModal(scope.get(), [&](QDialog* dialog) {
        ClickEntry(dialog, "a.img");
        Click(dialog, 130);
    });
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_FILES, 0);
    // After a selection, Options answers that nothing is available. A cancelled files dialog then
    // clears the selection, so the next Options asks for files again.
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_OPTIONS, 0);
    WhenModal(scope.get(), [&](QDialog* dialog) { Click(dialog, 128); });
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_FILES, 0);
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_OPTIONS, 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Select files first", "No options available for this utility",
                                                 "Select files first"}));
}

TEST_F(FormdumpProgram, WhileBusyTheDialogAndOptionsAreRefused) {
    file("a.img", PictureFile());
    std::unique_ptr<ModalGuard> guard;
    WhenModal(scope.get(), [&](QDialog* dialog) {
        ClickEntry(dialog, "a.img");
        Click(dialog, 130);
        // Both arrive while the file is being inspected; a dialog opened now would be caught.
        guard = std::make_unique<ModalGuard>();
        platform::PostMessage(MainWindow(), platform::WM_COMMAND, IDM_OPTIONS, 0);
        platform::PostMessage(MainWindow(), platform::WM_COMMAND, IDM_FILES, 0);
    });
    ASSERT_NE(start({}), 0);
    ASSERT_NE(guard, nullptr);
    EXPECT_FALSE(guard->seen());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(Busy());
    platform::MSG msg;
    EXPECT_FALSE(platform::PeekMessage(msg, platform::PM_NOREMOVE));  // both were handled (refused)
    EXPECT_NE(consoleText().find(kPictureReport), std::string::npos);
}

TEST_F(FormdumpProgram, ExitDuringARunEndsTheProgramAtOnce) {
    file("a.img", PictureFile());
    file("b.img", PictureFile());
    // Exit is posted after OK, so it arrives while the selected files are being inspected.
    WhenModal(scope.get(), [&](QDialog* dialog) {
        Click(dialog, 133);
        Click(dialog, 130);
        platform::PostMessage(MainWindow(), platform::WM_COMMAND, IDM_EXIT, 0);
    });
    ASSERT_NE(start({}), 0);
    // The window is destroyed after a.img, and b.img never reaches the console.
    EXPECT_EQ(console::ConsoleWindow(), 0);  // the window is gone
    EXPECT_EQ(RunMessageLoop(), 0);          // and the loop ends at once
    const std::string text = consoleText();
    EXPECT_NE(text.find("a.img"), std::string::npos);
    EXPECT_EQ(text.find("b.img"), std::string::npos);
}

TEST_F(FormdumpProgram, AboutHelpAndExit) {
    file("a.img", PictureFile());
    ASSERT_NE(start({"a.img"}), 0);

    std::vector<std::string> labels;
    WhenModal(scope.get(), [&](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "ABOUT_BOX");
        // Labels holding a pixmap are skipped; the rest are collected in child order.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->pixmap().isNull()) labels.push_back(label->text().toStdString());
        SaveScreenshot(dialog, "formdump_about");
        Click(dialog, 130);
    });
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_ABOUT, 0);
    EXPECT_EQ(labels, (std::vector<std::string>{"Formdump", "Version 1.0.2", "Release 3-110392", ""}));

    // Help: the bundled help file beside the program, at the program's own section.
    const std::filesystem::path program = FORMDUMP_PROGRAM;
    // The help file lies next to the program path set in SetUp.
    EXPECT_EQ(HelpPath(), (program.parent_path() / "orb-help.html").string());
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_HELP, 0);
    // The help viewer is found among the visible top-level widgets by its object name.
    auto* help = qobject_cast<QTextBrowser*>(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "help" && w->isVisible()) return w;
            return static_cast<QWidget*>(nullptr);
        }());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->source().fragment(), "Formdump");
    EXPECT_EQ(help->source().toLocalFile().toStdString(), HelpPath());
    EXPECT_TRUE(help->toPlainText().contains("In - Out Files"));
    EXPECT_TRUE(shown.empty());

    // E&xit closes the window; its end ends the message loop with 0.
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_EXIT, 0);
    EXPECT_NE(console::ConsoleWindow(), 0);  // posted, not yet handled
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(console::ConsoleWindow(), 0);
    EXPECT_EQ(MainWindow(), 0);
}

TEST_F(FormdumpProgram, HelpWithoutItsFileSaysSo) {
    // The module path now points into the temp directory, where no help file exists.
    console::SetModulePathForTesting(dir.file("formdump"));
    ASSERT_NE(start({"none"}), 0);
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_HELP, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Cannot open help file '" + dir.file("orb-help.html") + "'");
}

// The window after inspecting a CD-i picture and a sound file, for review.
TEST_F(FormdumpProgram, ScreenshotAfterAPictureAndASound) {
    // Builds a 128-entry palette starting at index 0, with each entry's three bytes derived from
    // i.
    const Bytes plte = [] {
        Stream s;
        s.u16(0).u16(128);
        for (int i = 0; i < 128; ++i) s.u8(i * 2).u8(255 - i * 2).u8(128);
        return s.bytes();
    }();
    file("harbour.cl7", Stream().cat("IMAG", Stream().form("IMAG", Stream()
                                                                    .raw(IhdrChunk(384, 384, 280, 5, 8))
                                                                    .chunk("PLTE", plte)
                                                                    .chunk("IDAT", Bytes(384 * 280)))));
    // A real AIFF file when sox is at hand; otherwise one second of CD-quality stereo in code.
    const std::string sound = dir.file("fanfare.aiff");
    const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + sound + "' synth 1 sine 440 >/dev/null 2>&1";
    // std::system runs a shell: "command -v" checks that sox exists before it is used. The
    // fallback's SSND length is 44100 x 2 x 2 = 176400 bytes, the same byte count the assertion
    // expects from sox.
    if (std::system("command -v sox >/dev/null 2>&1") != 0 || std::system(command.c_str()) != 0)
        WriteFileBytes(sound, Stream().form("AIFF", Stream()
                                                        .raw(CommChunk(2, 44100, 16, 44100))
                                                        .raw(SoundChunk("SSND", 176400))));

    WhenModal(scope.get(), [&](QDialog* dialog) {
        // The mask narrows the list before the pick, so the screenshot shows the filtered dialog.
        Control<QLineEdit>(dialog, 113)->setText("*.aiff");
        ClickEntry(dialog, "fanfare.aiff");
        SaveScreenshot(dialog, "formdump_files");
        Click(dialog, 130);
    });
    ASSERT_NE(start({"harbour.cl7"}), 0);
    platform::SendMessage(MainWindow(), platform::WM_COMMAND, IDM_FILES, 0);

    // The console holds both reports: the picture's type and the sound's format, channels and byte
    // count.
    const std::string text = consoleText();
    EXPECT_NE(text.find("image type        = CLUT7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Data type: PCM 44.1 kHz\nChannels: Stereo\nBytes  : 176400\n"), std::string::npos)
        << text;
    SaveScreenshot(console::ConsoleWidget(), "formdump");
}

}  // namespace
}  // namespace formdump
