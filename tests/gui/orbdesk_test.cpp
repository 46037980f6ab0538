// The ORB Shell driven as a user drives it: the program runs in this process under the
// offscreen platform, and a script of steps acts on whatever window is up (the files dialog,
// an option dialog, the main window during and after a batch).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "console/console.h"
#include "console/console_log.h"
#include "orbdesk/files_dialog.h"
#include "orbdesk/shell.h"
#include "peekhdr/peekhdr.h"
#include "pixmill/bridge/gif_codec.h"
#include "pixmill/front/options.h"
#include "platform/tempfiles.h"
#include "tests/gui/gui_support.h"
#include "tests/support/temp_dir.h"

namespace pixmill::testing {
namespace {

namespace fs = std::filesystem;

// ---- pictures ------------------------------------------------------------------------------

void WriteGifPicture(const std::string& path, int width, int height, int seed) {
    std::array<std::uint8_t, 768> palette{};
    for (int i = 0; i < 16; ++i) {
        palette[3 * i] = std::uint8_t(i * 16);
        palette[3 * i + 1] = std::uint8_t(255 - i * 12);
        palette[3 * i + 2] = std::uint8_t((i * 40 + seed) & 0xFF);
    }
    std::vector<std::uint8_t> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[std::size_t(y) * width + x] = std::uint8_t((x / 4 + y / 3 + seed) % 16);
    const std::vector<std::uint8_t> file =
        rudad::WriteGif(std::uint16_t(width), std::uint16_t(height), 16, palette, pixels.data());
    WriteFileBytes(path, std::vector<unsigned char>(file.begin(), file.end()));
}

// A 24-bit true-colour Targa.
void WriteTargaPicture(const std::string& path, int width, int height) {
    std::vector<unsigned char> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.push_back(std::uint8_t(width));
    b.push_back(std::uint8_t(width >> 8));
    b.push_back(std::uint8_t(height));
    b.push_back(std::uint8_t(height >> 8));
    b.push_back(24);
    b.push_back(0);  // rows from the bottom
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            b.push_back(std::uint8_t(x * 6));        // blue
            b.push_back(std::uint8_t(y * 8));        // green
            b.push_back(std::uint8_t(255 - x * 3));  // red
        }
    WriteFileBytes(path, b);
}

std::optional<std::uint16_t> FormatOf(const std::string& path) {
    const std::optional<InputInfo> info = IdentifyFile(path.c_str());
    if (!info) return std::nullopt;
    return info->format;
}

// The IHDR fields of an IMAG file: width, height and the DYUV start values.
struct Ihdr {
    int width = -1, height = -1, y = -1;
};
Ihdr HeaderOf(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find("IHDR");
    Ihdr h;
    if (at == std::string::npos || at + 8 + 14 > bytes.size()) return h;
    const unsigned char* d = bytes.data() + at + 8;
    h.width = d[0] << 8 | d[1];
    h.height = d[4] << 8 | d[5];
    h.y = d[11];
    return h;
}

// What is left in the private temporary directory: every working file must be gone.
std::string Leftovers() {
    std::string names;
    for (const auto& entry : fs::directory_iterator(platform::PrivateTempDirectory()))
        names += entry.path().filename().string() + " ";
    return names;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- driving the program ---------------------------------------------------------------------

// Steps run in order, each as soon as its condition holds; the timer also fires inside the
// program's nested loops (a modal dialog, the pump of a running tool), so a step may act in the
// middle of a batch. A script that stops moving fails the test and closes the program.
class Script {
public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    Script() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        timer_.start();
    }
    ~Script() { EXPECT_TRUE(steps_.empty()) << "steps left, next: " << steps_.front().name; }

    void then(std::string name, Condition ready, Action act) {
        steps_.push_back({std::move(name), std::move(ready), std::move(act), false});
    }
    // For an action that opens nothing modal and must happen at the very moment its condition
    // is seen (in the middle of a file).
    void thenAtOnce(std::string name, Condition ready, Action act) {
        steps_.push_back({std::move(name), std::move(ready), std::move(act), true});
    }

    // Looks at the next step whenever the main window is sent a text as well, so a step can
    // catch the batch at a given line however fast the tools run.
    void watchConsoleText() {
        const orbdesk::ShellState* shell = orbdesk::CurrentShell();
        ASSERT_NE(shell, nullptr);
        auto previous = std::make_shared<platform::WindowProc>();
        *previous = platform::SetWindowProc(
            shell->mainWindow, [this, previous](platform::HWND h, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
                const platform::LRESULT result = (*previous)(h, m, w, l);
                if (m == platform::WM_USER) tick();
                return result;
            });
    }

private:
    struct Step {
        std::string name;
        Condition ready;
        Action act;
        bool atOnce;
    };

    void tick() {
        if (giveUp_) {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            if (const orbdesk::ShellState* s = orbdesk::CurrentShell())
                platform::PostMessage(s->mainWindow, platform::WM_CLOSE, 0, 0);
            return;
        }
        if (steps_.empty()) return;
        if (steps_.front().ready()) {
            // Acted on from a timer of its own: an action that opens a modal dialog blocks
            // until it closes, and a timer never fires again while its own call is running.
            Step step = std::move(steps_.front());
            steps_.pop_front();
            clock_.restart();
            if (step.atOnce)
                step.act();
            else
                QTimer::singleShot(0, std::move(step.act));
            return;
        }
        if (clock_.elapsed() > 60000) {
            ADD_FAILURE() << "the program never reached: " << steps_.front().name;
            steps_.clear();
            giveUp_ = true;
        }
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool giveUp_ = false;
};

QWidget* Modal(const char* name) {
    QWidget* w = QApplication::activeModalWidget();
    return w && w->isVisible() && w->objectName() == QLatin1String(name) ? w : nullptr;
}
Script::Condition DialogUp(const char* name) {
    return [name] { return Modal(name) != nullptr; };
}
Script::Condition ShellIdle() {
    return [] {
        const orbdesk::ShellState* s = orbdesk::CurrentShell();
        return s && !s->busy && !s->previewing && !QApplication::activeModalWidget();
    };
}

QAction* MenuCommand(int id) {
    QWidget* main = orbdesk::MainWidget();
    return main ? main->findChild<QAction*>(QString::number(id)) : nullptr;
}

QStringList Entries(QWidget* dialog, int id) {
    QStringList out;
    auto* list = Control<QListWidget>(dialog, id);
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}
QStringList Selected(QWidget* dialog) {
    QStringList out;
    auto* list = Control<QListWidget>(dialog, 503);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out << list->item(i)->text();
    return out;
}
void SelectNames(QWidget* dialog, const QStringList& names) {
    auto* list = Control<QListWidget>(dialog, 503);
    list->clearSelection();
    for (const QString& name : names) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        found[0]->setSelected(true);
    }
}
void PickFormat(QWidget* dialog, const QString& name) {
    auto* box = Control<QComboBox>(dialog, 605);
    const int index = box->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}
void Click(QWidget* dialog, int id) { Control<QPushButton>(dialog, id)->click(); }
std::string Label(QWidget* dialog, int id) { return Control<QLabel>(dialog, id)->text().toStdString(); }

constexpr int kHarbourWidth = 360;

// A directory of pictures to convert, the program's working directory and its log's place.
class ShellTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        pics = dir.path() / "pics";
        out = pics / "out";
        fs::create_directories(out);
        fs::create_directories(dir.path() / "bin");
        // Full-screen pictures: a batch lasts long enough to be watched while it runs.
        WriteGifPicture((pics / "SUNSET.GIF").string(), 384, 280, 3);
        WriteTargaPicture((pics / "HARBOUR.TGA").string(), kHarbourWidth, 280);
        // A GIF that ends inside its header's colour table: identified, but not converted.
        std::vector<unsigned char> broken = ReadFileBytes((pics / "SUNSET.GIF").string());
        broken.resize(20);
        WriteFileBytes((pics / "BROKEN.GIF").string(), broken);
        savedDirectory = fs::current_path();
        fs::current_path(dir.path());
        console::SetModulePathForTesting((dir.path() / "bin" / "orbdesk").string());
    }
    void TearDown() override {
        fs::current_path(savedDirectory);
        console::SetModulePathForTesting("");
        DialogTest::TearDown();
    }
    std::string logText() const { return ReadText((dir.path() / "bin" / "rarozizi.log").string()); }
    std::string path(const fs::path& p) const { return p.string(); }

    TempDir dir;
    fs::path pics, out, savedDirectory;
};

TEST_F(ShellTest, ConvertsPickedFilesWithTheirOptionsAndListsTheFailures) {
    Script script;
    script.then("files dialog at start-up", DialogUp("IN_OUT_FILES"), [&] {
        script.watchConsoleText();
        QWidget* d = Modal("IN_OUT_FILES");
        EXPECT_EQ(d->windowTitle().toStdString(), "In - Out Files");
        EXPECT_EQ(FieldText(d, 502), "*.*");
        EXPECT_EQ(FieldText(d, 602), "*.D");
        EXPECT_EQ(Label(d, 501), dir.path().string());
        auto* formats = Control<QComboBox>(d, 605);
        QStringList names;
        for (int i = 0; i < formats->count(); ++i) names << formats->itemText(i);
        EXPECT_EQ(names, (QStringList{"CLUT 4", "CLUT 7", "CLUT 8", "Cut RGB 888", "DYUV", "DYUV Overlay", "GIF",
                                      "LBM", "PCX", "RGB 555", "RGB 888", "Run Length 3", "Run Length 7",
                                      "Targa CLUT", "Targa RGB"}));
        EXPECT_EQ(formats->currentText().toStdString(), "DYUV");

        // A directory typed with the mask lists that directory; the field keeps only the mask.
        SetField(d, 502, QString::fromStdString(path(pics) + "/*.*"));
        EXPECT_EQ(FieldText(d, 502), "*.*");
        EXPECT_EQ(Label(d, 501), path(pics));
        EXPECT_EQ(Entries(d, 503), (QStringList{"BROKEN.GIF", "HARBOUR.TGA", "SUNSET.GIF", "[..]", "[out]"}));
        SetField(d, 602, QStringLiteral("pics/out/*.D"));  // relative to the output directory
        EXPECT_EQ(Label(d, 601), path(out));

        // Directory entries never stay selected; Select All takes every file and nothing else.
        Control<QListWidget>(d, 503)->findItems("[..]", Qt::MatchExactly)[0]->setSelected(true);
        EXPECT_TRUE(Selected(d).isEmpty());
        Click(d, 202);
        EXPECT_EQ(Selected(d), (QStringList{"BROKEN.GIF", "HARBOUR.TGA", "SUNSET.GIF"}));
        Click(d, 201);
        EXPECT_TRUE(Selected(d).isEmpty());
        Click(d, 202);
        SaveScreenshot(d, QStringLiteral("orbdesk_files_dialog"));

        // The DYUV options: a global Y start value of 40.
        Click(d, 701);  // returns when the option dialog below has been answered
        EXPECT_EQ(Options().dyuvY, 40);
        Click(d, 302);  // the batch runs before the click returns
    });
    script.then("DYUV options", DialogUp("DYUV_OPTS"), [] {
        QWidget* o = Modal("DYUV_OPTS");
        SetField(o, 15, QStringLiteral("40"));
        Control<QPushButton>(o, 7)->click();
    });
    // Watched from inside the batch, at the moment the second file is seen under way.
    script.thenAtOnce("second file under way", [&] {
        const orbdesk::ShellState* s = orbdesk::CurrentShell();
        if (!s || !s->busy) return false;
        const std::string log = logText();
        const std::size_t arrow = log.find("HARBOUR.TGA ->");
        return arrow != std::string::npos && log.find("converting", arrow) != std::string::npos;
    }, [] {
        EXPECT_EQ(orbdesk::CurrentShell()->menuName, "grey_shellMenu");
        EXPECT_FALSE(MenuCommand(403)->isEnabled());
        EXPECT_EQ(MenuCommand(401)->text().toStdString(), "&About");
        EXPECT_TRUE(MenuCommand(402)->isEnabled());
        SaveScreenshot(orbdesk::MainWidget(), QStringLiteral("orbdesk_batch_running"));
    });
    script.then("batch done", ShellIdle(), [&] {
        EXPECT_EQ(orbdesk::CurrentShell()->menuName, "shellMenu");
        EXPECT_TRUE(MenuCommand(403)->isEnabled());
        SaveScreenshot(orbdesk::MainWidget(), QStringLiteral("orbdesk_batch_done"));
        MenuCommand(402)->trigger();
    });

    EXPECT_EQ(orbdesk::RunShell(), 0);

    for (const char* name : {"SUNSET.D", "HARBOUR.D"}) {
        const std::string file = path(out / name);
        EXPECT_EQ(FormatOf(file), std::optional<std::uint16_t>(1002)) << name;
        EXPECT_EQ(HeaderOf(file).y, 40) << name;
    }
    EXPECT_EQ(HeaderOf(path(out / "HARBOUR.D")).width, kHarbourWidth);
    EXPECT_FALSE(fs::exists(out / "BROKEN.D"));
    EXPECT_EQ(Leftovers(), "");

    const std::string log = logText();
    const std::string broken = path(pics / "BROKEN.GIF");
    for (const std::string& line :
         {broken + " -> " + path(out / "BROKEN.D") + "\r\n", path(pics / "SUNSET.GIF") + " -> " + path(out / "SUNSET.D") + "\r\n",
          std::string("Done!\r\n"), std::string("errors occured while processing these files\r\n"), broken + "\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin the log:\n" << log;
    // CR LF line ends only, the report at the end.
    for (std::size_t i = log.find('\n'); i != std::string::npos; i = log.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && log[i - 1] == '\r') << "bare line feed at " << i;
    // The broken GIF ends in the first step: nothing goes on to the DYUV coder.
    EXPECT_EQ(log.find("Open error"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.rfind("Done!")), "Done!\r\nerrors occured while processing these files\r\n" + broken + "\r\n");
    EXPECT_TRUE(messages.empty());
}

// CLUT 4 with the remembered extension under "*.*", a same-format copy, and one input with
// an explicit output name picked in the output list.
TEST_F(ShellTest, RemembersTheExtensionCopiesSameFormatAndTakesAnExplicitName) {
    Script script;
    script.then("CLUT 4 batch", DialogUp("IN_OUT_FILES"), [&] {
        QWidget* d = Modal("IN_OUT_FILES");
        SetField(d, 502, QStringLiteral("pics/*.*"));
        SetField(d, 602, QStringLiteral("pics/out/*.D"));
        PickFormat(d, QStringLiteral("CLUT 4"));
        EXPECT_EQ(FieldText(d, 602), "*.CL4");
        EXPECT_EQ(Options().clutSize, 16);
        EXPECT_EQ(orbdesk::CurrentShell()->rememberedExtension, "CL4");
        SetField(d, 602, QStringLiteral("*.*"));
        EXPECT_EQ(orbdesk::CurrentShell()->rememberedExtension, "CL4");
        SelectNames(d, {"SUNSET.GIF", "HARBOUR.TGA"});
        Click(d, 701);
        EXPECT_EQ(Options().clutMethod, 3);
        Click(d, 302);
    });
    script.then("CLUT options", DialogUp("FCLUT_OPT"), [] {
        QWidget* o = Modal("FCLUT_OPT");
        EXPECT_EQ(FieldText(o, 24), "16");
        Control<QAbstractButton>(o, 29)->click();  // the variance method
        Control<QPushButton>(o, 7)->click();
    });
    script.then("after the CLUT 4 batch", ShellIdle(), [] { MenuCommand(403)->trigger(); });
    script.then("GIF copy", DialogUp("IN_OUT_FILES"), [&] {
        QWidget* d = Modal("IN_OUT_FILES");
        // The dialog reopens where it was left.
        EXPECT_EQ(Label(d, 501), path(pics));
        EXPECT_EQ(Label(d, 601), path(out));
        EXPECT_EQ(FieldText(d, 602), "*.*");
        EXPECT_EQ(Control<QComboBox>(d, 605)->currentText().toStdString(), "CLUT 4");
        PickFormat(d, QStringLiteral("GIF"));
        SelectNames(d, {"SUNSET.GIF"});
        Click(d, 302);
    });
    script.then("after the copy", ShellIdle(), [&] {
        EXPECT_EQ(ReadFileBytes(path(out / "SUNSET.GIF")), ReadFileBytes(path(pics / "SUNSET.GIF")));
        MenuCommand(403)->trigger();
    });
    script.then("explicit name", DialogUp("IN_OUT_FILES"), [&] {
        QWidget* d = Modal("IN_OUT_FILES");
        PickFormat(d, QStringLiteral("DYUV"));
        SelectNames(d, {"HARBOUR.TGA"});
        auto* list = Control<QListWidget>(d, 604);
        const auto found = list->findItems("SUNSET.GIF", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 0);  // the list shows the mask's files: *.D
        SetField(d, 602, QStringLiteral("*.*"));
        const auto any = list->findItems("SUNSET.GIF", Qt::MatchExactly);
        ASSERT_EQ(any.size(), 1);
        emit list->itemDoubleClicked(any[0]);
    });
    script.then("name in the field", [] {
        QWidget* d = Modal("IN_OUT_FILES");
        return d && FieldText(d, 602) == "SUNSET.GIF";
    }, [] { Click(Modal("IN_OUT_FILES"), 302); });
    script.then("done", ShellIdle(), [] { MenuCommand(402)->trigger(); });

    fs::permissions(pics / "SUNSET.GIF", fs::perms::owner_read | fs::perms::group_read);  // copies read-only inputs
    const std::vector<unsigned char> gifBefore = ReadFileBytes(path(pics / "SUNSET.GIF"));
    EXPECT_EQ(orbdesk::RunShell(), 0);

    EXPECT_EQ(FormatOf(path(out / "SUNSET.CL4")), std::optional<std::uint16_t>(1006));
    EXPECT_EQ(FormatOf(path(out / "HARBOUR.CL4")), std::optional<std::uint16_t>(1006));
    // The copy went into the output directory and was then overwritten by HARBOUR's DYUV
    // under the name picked in the output list.
    EXPECT_EQ(FormatOf(path(out / "SUNSET.GIF")), std::optional<std::uint16_t>(1002));
    EXPECT_EQ(HeaderOf(path(out / "SUNSET.GIF")).width, kHarbourWidth);
    EXPECT_EQ(ReadFileBytes(path(pics / "SUNSET.GIF")), gifBefore);
    const std::string log = logText();
    EXPECT_NE(log.find(path(pics / "SUNSET.GIF") + " -> " + path(out / "SUNSET.GIF") + "\r\n"), std::string::npos);
    EXPECT_NE(log.find(path(pics / "HARBOUR.TGA") + " -> " + path(out / "SUNSET.GIF") + "\r\n"), std::string::npos);
    EXPECT_EQ(log.find("errors occured"), std::string::npos) << log;
    EXPECT_EQ(Leftovers(), "");
}

// The pane beside the console: the input picked in the dialog as soon as it is picked, the last
// output once the batch is done. OK pressed while the pane's tools still run (from their pump)
// starts the batch only when they are done, never inside them.
TEST_F(ShellTest, PreviewPaneShowsThePickedInputAndTheLastOutput) {
    using orbdesk::PreviewSlot;
    const orbdesk::PreviewPane* pane = nullptr;
    const auto shown = [&pane](PreviewSlot slot) { return pane ? pane->Picture(slot) : QImage(); };
    bool okWhilePreviewing = false;
    QImage sunset;
    Script script;
    script.then("pick one GIF", DialogUp("IN_OUT_FILES"), [&] {
        script.watchConsoleText();
        pane = orbdesk::ShellPreviewPane();
        ASSERT_NE(pane, nullptr);
        QWidget* d = Modal("IN_OUT_FILES");
        SetField(d, 502, QStringLiteral("pics/*.*"));
        PickFormat(d, QStringLiteral("Run Length 7"));
        SetField(d, 602, QStringLiteral("pics/out/*.RL7"));
        SelectNames(d, {"SUNSET.GIF"});
    });
    script.then("GIF shown", [&] { return !shown(PreviewSlot::Input).isNull(); }, [&] {
        sunset = shown(PreviewSlot::Input);
        ASSERT_EQ(sunset.size(), QSize(384, 280));
        // The GIF's own colours: index (x / 4 + y / 3 + 3) % 16 of its palette.
        for (const QPoint at : {QPoint(0, 0), QPoint(383, 0), QPoint(17, 100), QPoint(200, 279)}) {
            const int index = (at.x() / 4 + at.y() / 3 + 3) % 16;
            EXPECT_EQ(sunset.pixelColor(at), QColor(index * 16, 255 - index * 12, (index * 40 + 3) & 0xFF))
                << at.x() << "," << at.y();
        }
        // The next preview decodes a Targa, whose tool pumps the queue before its first row:
        // the probe posted here is dispatched there, and presses OK.
        constexpr platform::UINT kProbe = platform::WM_USER + 77;
        const platform::HWND main = orbdesk::CurrentShell()->mainWindow;
        auto previous = std::make_shared<platform::WindowProc>();
        *previous = platform::SetWindowProc(main, [&, previous](platform::HWND h, platform::UINT m, platform::WPARAM w,
                                                                platform::LPARAM l) {
            if (m == kProbe && orbdesk::CurrentShell()->previewing) {
                okWhilePreviewing = true;
                Click(Modal("IN_OUT_FILES"), 302);
            }
            return (*previous)(h, m, w, l);
        });
        SelectNames(Modal("IN_OUT_FILES"), {"SUNSET.GIF", "HARBOUR.TGA"});  // the first one picked shows
        platform::PostMessage(main, kProbe, 0, 0);
    });
    // Each output shows as soon as it is written: HARBOUR's while SUNSET converts.
    script.thenAtOnce("second file under way", [&] {
        const orbdesk::ShellState* s = orbdesk::CurrentShell();
        return s && s->busy && logText().find("SUNSET.GIF -> ") != std::string::npos;
    }, [&] { EXPECT_EQ(shown(PreviewSlot::Output).size(), QSize(kHarbourWidth, 280)); });
    script.then("batch done", ShellIdle(), [&] {
        EXPECT_EQ(shown(PreviewSlot::Input).size(), QSize(kHarbourWidth, 280));
        // SUNSET.RL7 was written last; sixteen colours go through run-length 7 unchanged.
        EXPECT_EQ(shown(PreviewSlot::Output), sunset);
        SaveScreenshot(orbdesk::MainWidget(), QStringLiteral("orbdesk_preview"));
        MenuCommand(402)->trigger();
    });

    EXPECT_EQ(orbdesk::RunShell(), 0);

    EXPECT_TRUE(okWhilePreviewing);
    // The batch kept its progress text, which the quiet preview holds back while it runs.
    const std::string log = logText();
    for (const char* name : {"SUNSET", "HARBOUR"}) {
        const std::string output = path(out / (std::string(name) + ".RL7"));
        EXPECT_EQ(FormatOf(output), std::optional<std::uint16_t>(1008)) << name;
        EXPECT_NE(log.find(" -> " + output + "\r\n"), std::string::npos) << log;
    }
    EXPECT_EQ(Leftovers(), "");
    EXPECT_TRUE(messages.empty());
}

// Closing the main window (or Exit) during a batch: the file under way is finished, the rest
// are not started, and the program ends with no working file left behind.
class QuitDuringBatchTest : public ShellTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QuitDuringBatchTest, EndsTheProgramAfterTheCurrentFile) {
    const bool byMenu = GetParam();
    for (int i = 1; i <= 5; ++i) WriteGifPicture(path(pics / ("PART" + std::to_string(i) + ".GIF")), 240, 180, i);
    Script script;
    script.then("files", DialogUp("IN_OUT_FILES"), [&] {
        script.watchConsoleText();
        QWidget* d = Modal("IN_OUT_FILES");
        SetField(d, 502, QStringLiteral("pics/PART*.GIF"));
        SetField(d, 602, QStringLiteral("pics/out/*.D"));
        Click(d, 202);
        Click(d, 302);
    });
    bool stillShown = false;
    script.thenAtOnce("first file under way", [&] {
        return orbdesk::CurrentShell() && orbdesk::CurrentShell()->busy && logText().find(" -> ") != std::string::npos;
    }, [&] {
        if (byMenu)
            MenuCommand(402)->trigger();
        else
            orbdesk::MainWidget()->close();
        stillShown = orbdesk::MainWidget() && orbdesk::MainWidget()->isVisible();
    });

    EXPECT_EQ(orbdesk::RunShell(), 0);
    EXPECT_TRUE(stillShown);

    const std::string log = logText();
    int started = 0;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "PART" + std::to_string(i);
        const bool arrow = log.find(name + ".GIF -> ") != std::string::npos;
        started += arrow;
        // Every file begun was finished; none was begun after the close.
        EXPECT_EQ(fs::exists(out / (name + ".D")), arrow) << name;
        if (arrow) {
            EXPECT_EQ(FormatOf(path(out / (name + ".D"))), std::optional<std::uint16_t>(1002)) << name;
        }
    }
    EXPECT_GE(started, 1);
    EXPECT_LT(started, 5);
    EXPECT_NE(log.find("Done!\r\n"), std::string::npos);
    EXPECT_EQ(Leftovers(), "");
}

INSTANTIATE_TEST_SUITE_P(CloseBoxAndExit, QuitDuringBatchTest, ::testing::Bool());

TEST_F(DialogTest, ALibraryThatCannotBeLoadedEndsTheProgramWithAMessage) {
    // Missing, and present but not the conversion library.
    for (const char* name : {"libpixmill-missing.so", "libc.so.6"}) {
        messages.clear();
        orbdesk::ShellSettings settings;
        settings.libraryName = name;
        EXPECT_EQ(orbdesk::RunShell(settings), 0);
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_EQ(messages[0].caption, "");
        EXPECT_EQ(messages[0].text, std::string("Error while loading ") + name);
        EXPECT_EQ(console::ConsoleWindow(), 0);
    }
}

// The dialog on its own, over a window that records what the dialog sends it.
class FilesDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        orbdesk::FillFormatTable(state);
        state.inputDirectory = state.outputDirectory = path(pics) + "/";
        state.mainWindow = platform::RegisterWindow([this](platform::HWND, platform::UINT m, platform::WPARAM w, platform::LPARAM) {
            if (m == platform::WM_COMMAND) {
                commands.push_back(w);
                selectionAtBatch = state.selection;
            }
            return platform::LRESULT(0);
        });
    }
    void TearDown() override {
        platform::DestroyWindow(state.mainWindow);
        ShellTest::TearDown();
    }
    orbdesk::ShellState state;
    std::vector<int> commands;
    std::vector<std::string> selectionAtBatch;
};

TEST_F(FilesDialogTest, OkNeedsAFileAndHandsTheSelectionToTheBatch) {
    orbdesk::InOutFilesDialog d(state);
    Click(&d, 302);
    EXPECT_EQ(texts(), (std::vector<std::string>{"No Input File Selected"}));
    EXPECT_EQ(messages[0].caption, "");
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(d.result(), 0);

    SelectNames(&d, {"SUNSET.GIF", "BROKEN.GIF"});
    SetField(&d, 602, QStringLiteral("OUT.D"));
    Click(&d, 302);
    EXPECT_EQ(commands, (std::vector<int>{801}));
    EXPECT_EQ(selectionAtBatch, (std::vector<std::string>{"BROKEN.GIF", "SUNSET.GIF"}));
    EXPECT_EQ(state.outputPattern, "OUT.D");
    EXPECT_EQ(state.outputType, 4);
    EXPECT_EQ(d.result(), 1);
    EXPECT_TRUE(state.selection.empty());

    orbdesk::InOutFilesDialog again(state);
    SelectNames(&again, {"SUNSET.GIF"});
    Click(&again, 301);
    EXPECT_EQ(again.result(), 1);
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(FilesDialogTest, OptionsFollowTheFormat) {
    orbdesk::InOutFilesDialog d(state);
    std::string opened;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = w->objectName().toStdString();
            w->close();
        }
    });
    PickFormat(&d, QStringLiteral("RGB 888"));
    EXPECT_EQ(FieldText(&d, 602), "*.888");
    Click(&d, 701);
    EXPECT_EQ(opened, "SCALE_OPT");

    // Picking a format resets its options, even the same format again.
    PickFormat(&d, QStringLiteral("DYUV"));
    Options().dyuvY = 99;
    PickFormat(&d, QStringLiteral("DYUV"));
    EXPECT_EQ(Options().dyuvY, 16);

    auto* formats = Control<QComboBox>(&d, 605);
    formats->setCurrentIndex(-1);  // no name: type 0
    emit formats->activated(-1);
    Click(&d, 701);
    EXPECT_EQ(texts(), (std::vector<std::string>{"No options for current output format"}));
    EXPECT_EQ(orbdesk::OutputTypeFromName(state, "DYUV"), 4);
    EXPECT_EQ(orbdesk::OutputTypeFromName(state, "RGB 888"), 1);
    EXPECT_EQ(orbdesk::OutputTypeFromName(state, "CLUT 3"), 11);
}

TEST_F(FilesDialogTest, DirectoriesAreEnteredFromBothLists) {
    WriteGifPicture(path(out / "OLD.D"), 8, 8, 0);
    orbdesk::InOutFilesDialog d(state);
    SetField(&d, 602, QStringLiteral("*.*"));
    auto doubleClick = [&](int id, const char* entry) {
        auto* list = Control<QListWidget>(&d, id);
        const auto found = list->findItems(QString::fromLatin1(entry), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry;
        emit list->itemDoubleClicked(found[0]);
        QApplication::processEvents();
    };
    // Into a subdirectory: both sides follow, the fields show their masks again.
    doubleClick(503, "[out]");
    EXPECT_EQ(Label(&d, 501), path(out));
    EXPECT_EQ(Label(&d, 601), path(out));
    EXPECT_EQ(FieldText(&d, 502), "*.*");
    EXPECT_EQ(FieldText(&d, 602), "*.*");
    EXPECT_EQ(Entries(&d, 503), (QStringList{"OLD.D", "[..]"}));
    // The output side alone goes back up; a file there becomes the output name.
    doubleClick(604, "[..]");
    EXPECT_EQ(Label(&d, 601), path(pics));
    EXPECT_EQ(Label(&d, 501), path(out));
    doubleClick(604, "SUNSET.GIF");
    EXPECT_EQ(FieldText(&d, 602), "SUNSET.GIF");
    EXPECT_EQ(Label(&d, 601), path(pics));
    // A file of the input list goes into the input field and lists nothing anew.
    doubleClick(503, "OLD.D");
    EXPECT_EQ(FieldText(&d, 502), "OLD.D");
    EXPECT_EQ(Entries(&d, 503), (QStringList{"OLD.D", "[..]"}));
}

TEST_F(DialogTest, AboutBox) {
    QStringList texts;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName().toStdString(), "ABOUT_BOX");
        EXPECT_EQ(box->windowTitle().toStdString(), "About ORB Shell");
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
        SaveScreenshot(box, QStringLiteral("orbdesk_about"));
        Control<QPushButton>(box, 302)->click();
    });
    EXPECT_EQ(orbdesk::RunAboutBox(nullptr), 1);
    EXPECT_EQ(texts, (QStringList{"ORB Shell", "Version 2.0 Alpha", "Release 061692"}));
}

}  // namespace
}  // namespace pixmill::testing
