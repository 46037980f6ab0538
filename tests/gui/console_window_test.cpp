/*
 * Exercises the console window through the platform message layer with Qt as its host: a class is
 * registered per variant, a single window is opened, and text arrives either through the library's
 * owner-window path or through ConsoleWrite. The console is global state, so SetUp and TearDown
 * shut it down and reset messaging, and each test registers before opening or writing. The checks
 * cover text rows, the log file beside the module path, size limits, the inspector's scroll bar,
 * what closing does, and whether Qt's event loop keeps running while a tool works.
 */
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/console_log.h"
#include "console/qt_pump.h"
#include "pixmill/pixmill.h"
#include "pixmill/runtime/output.h"
#include "platform/messages.h"
#include "tests/gui/gui_support.h"
#include "tests/support/temp_dir.h"

namespace console {
namespace {

using pixmill::testing::ReadFileBytes;
using pixmill::testing::SaveScreenshot;
using pixmill::testing::TempDir;

// The console and the library must agree on this message number for tool text to reach the window.
static_assert(TOOL_TEXT == pixmill::TOOL_TEXT, "the console takes the text the library sends");

class ConsoleWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConsoleShutdown();
        platform::ResetMessaging();
        // The module path sits in the temporary directory, so the console's log is created there,
        // where log() reads it.
        SetModulePathForTesting(dir.file("orbdesk"));
    }
    void TearDown() override {
        SET_OWNER_HANDLE(0);
        ConsoleShutdown();
        platform::ResetMessaging();
    }
    std::string log() const {
        const auto bytes = ReadFileBytes(dir.file("rarozizi.log"));
        return std::string(bytes.begin(), bytes.end());
    }
    TempDir dir;
};

TEST_F(ConsoleWindowTest, ShellConsoleShowsAndLogsToolText) {
    // Registering with 0 does nothing and returns 0; the first real registration returns 1 and a
    // repeat returns 0.
    EXPECT_EQ(ConsoleRegister(0, Variant::Shell), 0);
    ASSERT_EQ(ConsoleRegister(1, Variant::Shell), 1);
    EXPECT_EQ(ConsoleRegister(1, Variant::Shell), 0);
    const platform::HWND hwnd =
        ConsoleOpen("ORB Shell", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    nullptr, 1, true);
    ASSERT_NE(hwnd, 0);
    EXPECT_EQ(ConsoleOpen("again", 0, 0, 0, 10, 10, nullptr, 1, false), hwnd);  // one console only
    EXPECT_FALSE(ConsoleWidget()->isVisible());                                 // not shown
    EXPECT_EQ(ConsoleWidget()->windowTitle(), "ORB Shell");
    EXPECT_EQ(ConsoleWidget()->findChild<QScrollBar*>(), nullptr);
    ASSERT_TRUE(ConsoleLogFile()->isOpen());

    // The library's text path: the console is the owner window.
    EXPECT_EQ(SET_OWNER_HANDLE(hwnd), 1);
    pixmill::SendToOwner("reading rgb image...");
    pixmill::SendToOwner("\n\nDone!\n\n");
    EXPECT_EQ(platform::SendMessage(hwnd, platform::WM_USER, 7, reinterpret_cast<platform::LPARAM>("ignored")), 0);
    const ConsoleText* text = ConsoleTextState();
    const int n = text->lineCount();
    // Twenty-five rows, the last being the row after the final newline: "\n\nDone!\n\n" leaves
    // Done! at n - 3, and the earlier text, two newlines above it, at n - 5.
    EXPECT_EQ(n, 25);
    EXPECT_EQ(text->Row(n - 3), "Done!");
    EXPECT_EQ(text->Row(n - 5), "reading rgb image...");

    // Twenty-six lines high, eighty cells wide at most.
    platform::MSG msg;
    MinMaxInfo info;
    platform::SendMessage(hwnd, platform::WM_GETMINMAXINFO, 0, reinterpret_cast<platform::LPARAM>(&info));
    // The tracking limit is 80 character widths by 26 line heights, and even a 2000 by 2000 resize
    // keeps the width within it.
    EXPECT_EQ(info.maxTrackWidth, 80 * ConsoleCharWidth());
    EXPECT_EQ(info.maxTrackHeight, 26 * ConsoleLineHeight());
    EXPECT_LE(ConsoleWidget()->width(), info.maxTrackWidth);
    ConsoleWidget()->resize(2000, 2000);
    EXPECT_LE(ConsoleWidget()->width(), info.maxTrackWidth);

    // Closing forgets the window, closes the log and, with end-on-destroy, posts the quit.
    ConsoleWidget()->close();
    EXPECT_EQ(ConsoleWindow(), 0);
    EXPECT_FALSE(ConsoleLogFile()->isOpen());
    EXPECT_FALSE(platform::IsWindow(hwnd));
    ASSERT_TRUE(platform::PeekMessage(msg, platform::PM_REMOVE));
    EXPECT_EQ(msg.message, platform::WM_QUIT);
    // The log keeps the written text joined, with the blank lines dropped and one CRLF after
    // Done!.
    EXPECT_EQ(log(), "reading rgb image...Done!\r\n");
}

TEST_F(ConsoleWindowTest, WriteWithoutAConsoleOpensOne) {
    EXPECT_EQ(ConsoleWrite("lost"), 0);  // no class registered
    ASSERT_EQ(ConsoleRegister(1, Variant::Inspector), 1);
    EXPECT_EQ(ConsoleWrite("FORM IMAG\n"), 1);
    ASSERT_NE(ConsoleWindow(), 0);
    EXPECT_EQ(ConsoleWidget()->windowTitle(), "STDIO");
    EXPECT_TRUE(ConsoleWidget()->isVisible());
    EXPECT_EQ(ConsoleTextState()->Row(223), "FORM IMAG");

    // The inspector console keeps its text when its window is closed and opened again, and
    // takes no owner-window text.
    ConsoleWidget()->close();
    platform::MSG msg;
    EXPECT_FALSE(platform::PeekMessage(msg, platform::PM_NOREMOVE));  // end-on-destroy was 0
    const platform::HWND again = ConsoleOpen("formdump", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, 1, false);
    ASSERT_NE(again, 0);
    EXPECT_EQ(ConsoleTextState()->Row(224), "FORM IMAG");
    platform::SendMessage(again, platform::WM_USER, TOOL_TEXT, reinterpret_cast<platform::LPARAM>("tool"));
    // The inspector ignores TOOL_TEXT, so row 224 is unchanged.
    EXPECT_EQ(ConsoleTextState()->Row(224), "FORM IMAG");
}

TEST_F(ConsoleWindowTest, InspectorScrollBarFollowsScrollRequests) {
    ASSERT_EQ(ConsoleRegister(1, Variant::Inspector), 1);
    const platform::HWND hwnd =
        ConsoleOpen("formdump", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    nullptr, 1, false);
    ASSERT_NE(hwnd, 0);
    QScrollBar* bar = ConsoleWidget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    // The bar spans 0 to 200 and starts at the bottom.
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->value(), 200);
    for (int k = 1; k <= 300; ++k) ConsoleWrite(("\nline " + std::to_string(k)).c_str());
    platform::SendMessage(hwnd, platform::WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(ConsoleTextState()->Row(224), "line 100");
    platform::SendMessage(hwnd, platform::WM_VSCROLL, SB_THUMBPOSITION, 120);
    EXPECT_EQ(bar->value(), 120);
    platform::SendMessage(hwnd, platform::WM_VSCROLL, SB_THUMBTRACK, 10);  // left to the default
    EXPECT_EQ(ConsoleTextState()->scrollPosition(), 120);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step adds 25: 120 becomes 145.
    EXPECT_EQ(ConsoleTextState()->scrollPosition(), 145);
}

TEST_F(ConsoleWindowTest, PumpLetsQtRunWhileAToolWorks) {
    // The hook lets PumpMessages run Qt's queued work, such as the zero-delay timer below.
    InstallQtHostHook();
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    pixmill::PumpMessages();
    EXPECT_TRUE(ran);

    // An idle GetMessage waits in Qt's event loop until an event posts a platform message.
    ASSERT_EQ(ConsoleRegister(1, Variant::Shell), 1);
    const platform::HWND hwnd = ConsoleOpen("t", 0, 0, 0, 100, 100, nullptr, 1, false);
    // The timer posts WM_CLOSE after 20 ms; GetMessage must return it rather than block.
    QTimer::singleShot(20, [&] { platform::PostMessage(hwnd, platform::WM_CLOSE, 0, 0); });
    platform::MSG msg;
    ASSERT_EQ(platform::GetMessage(msg), 1);
    EXPECT_EQ(msg.message, platform::WM_CLOSE);
}

TEST_F(ConsoleWindowTest, ScreenshotsOfBothVariants) {
    ASSERT_EQ(ConsoleRegister(1, Variant::Shell), 1);
    ASSERT_NE(ConsoleOpen("ORB Shell", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, nullptr, 1, false),
              0);
    ConsoleWidget()->show();
    for (const char* text : {"\n/pics/sunset.gif -> /cdi/sunset.d\n", "GIF -> RGB888\n", "reading gif image...\n",
                             "writing rgb image...\n", "RGB888 -> DYUV\n", "reading rgb image...\n",
                             "coding dyuv lines", "...", "\n", "writing dyuv image...\n",
                             "\n/pics/harbour.pcx -> /cdi/harbour.d\n", "PCX -> RGB888\n",
                             "Something went wrong\n==> Bad file format\n", "rud_ad\n",
                             "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890\n",
                             "\n\nDone!\n\n", "Failed files:\n/pics/harbour.pcx\n"})
        ConsoleWrite(text);
    SaveScreenshot(ConsoleWidget(), "console_shell");
    // Only one console exists at a time, so this one is shut down before the inspector is
    // registered.
    ConsoleShutdown();

    ASSERT_EQ(ConsoleRegister(1, Variant::Inspector), 1);
    ASSERT_NE(ConsoleOpen("formdump", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, nullptr, 1, false),
              0);
    ConsoleWidget()->show();
    for (int k = 1; k <= 60; ++k)
        ConsoleWrite(("FORM IMAG  chunk " + std::to_string(k) + "  IHDR width 384 height 280 DYUV\n").c_str());
    ConsoleWrite("end of file");
    // Scrolled to 190 of 200, so the screenshot shows the text near the end.
    platform::SendMessage(ConsoleWindow(), platform::WM_VSCROLL, SB_THUMBPOSITION, 190);
    SaveScreenshot(ConsoleWidget(), "console_inspector");
}

}  // namespace
}  // namespace console
