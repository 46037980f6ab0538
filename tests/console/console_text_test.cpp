/*
 * Exercises ConsoleText, a ring of text lines with a current line and column that Write edits.
 * Backspace deletes the character before the column, carriage return goes back to column 0, line
 * feed starts a new line, tabs are ignored and text past column 80 is dropped. When given a
 * ConsoleView, Write reports which cells to repaint, when to update and how far to scroll, and the
 * Shell and Inspector variants report differently. The Inspector keeps lines above the window that
 * Scroll moves through with scroll-bar codes. Row reads a line by its place in the window, and
 * Reset starts a new line, blanking all of them only when asked.
 */
#include "console/console_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

// Records what the window is asked to do, in order.
struct RecordingView : ConsoleView {
    // Each call becomes one string, so a whole sequence can be compared in order.
    std::vector<std::string> calls;
    void InvalidateCell(int column, bool erase) override {
        calls.push_back((erase ? "erase " : "cell ") + std::to_string(column));
    }
    void UpdateNow() override { calls.push_back("update"); }
    void ScrollUp(int lines) override { calls.push_back("scroll " + std::to_string(lines)); }
};

std::string newest(const ConsoleText& text) { return std::string(text.Row(text.lineCount() - 1)); }

TEST(ConsoleText, BackspaceAndCarriageReturnEditTheCurrentLine) {
    struct Case {
        const char* input;
        const char* line;
        int column;
    };
    // "\r" only moves the column, so "X" overwrites one character, "2345" stays and the column
    // ends at 1.
    const Case cases[] = {
        {"abc\bd", "abd", 3},
        {"12345\rX", "X2345", 1},
        {"\b\bab", "ab", 2},  // backspace at column 0 does nothing
        {"a\tb", "ab", 2},    // tabs are ignored
        {"ab\b\b\b", "", 0},
    };
    for (const Case& c : cases) {
        ConsoleText text(Variant::Shell);
        text.Write(c.input, nullptr);
        EXPECT_EQ(newest(text), c.line) << c.input;
        EXPECT_EQ(text.column(), c.column) << c.input;
    }
}

TEST(ConsoleText, LinesAreCutAtEightyColumns) {
    ConsoleText text(Variant::Inspector);
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
    text.Write(hundred, nullptr);
    // Characters after column 80 are discarded, not wrapped, and the column stays at 80.
    EXPECT_EQ(newest(text), hundred.substr(0, 80));
    EXPECT_EQ(text.column(), 80);
    text.Write("\nnext", nullptr);
    EXPECT_EQ(newest(text), "next");
    EXPECT_EQ(text.Row(text.lineCount() - 2), hundred.substr(0, 80));
}

TEST(ConsoleText, DoneTextLeavesAnEmptyLineDoneAndANewCurrentLine) {
    ConsoleText text(Variant::Shell);
    text.Write("last", nullptr);
    // Unlike ConsoleLog, the console keeps empty lines. The rows read "last", an empty line,
    // "Done!", an empty line, and a new empty current line.
    text.Write("\n\nDone!\n\n", nullptr);
    const int n = text.lineCount();
    EXPECT_EQ(text.Row(n - 1), "");
    EXPECT_EQ(text.Row(n - 2), "");
    EXPECT_EQ(text.Row(n - 3), "Done!");
    EXPECT_EQ(text.Row(n - 4), "");
    EXPECT_EQ(text.Row(n - 5), "last");
    EXPECT_EQ(text.column(), 0);
}

TEST(ConsoleText, WritesInvalidateCellsAndGatherLineFeeds) {
    RecordingView view;
    ConsoleText shell(Variant::Shell);
    shell.Write("ab\bc", &view);
    // The backspace erases cell 1 before "c" is drawn there, and a single update ends the Write.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"cell 0", "cell 1", "erase 1", "cell 1", "update"}));

    // Line feeds: the shell updates before each; three pending scroll at once, and characters
    // after a pending line feed are not drawn cell by cell (the scroll's update paints them).
    view.calls.clear();
    shell.Write("\n\nx\n\ny", &view);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"update", "update", "update", "scroll 3", "update", "update",
                                                     "scroll 1", "update"}));
    EXPECT_EQ(newest(shell), "y");
    EXPECT_EQ(shell.Row(shell.lineCount() - 2), "");
    EXPECT_EQ(shell.Row(shell.lineCount() - 3), "x");

    RecordingView quiet;
    ConsoleText inspector(Variant::Inspector);
    inspector.Write("a\nb", &quiet);
    // The Inspector draws "a" but sends no update before its line feed, and "b" is painted by the
    // final update after the scroll rather than cell by cell.
    EXPECT_EQ(quiet.calls, (std::vector<std::string>{"cell 0", "scroll 1", "update"}));
}

TEST(ConsoleText, TheOldestLineGoesWhenTheRingWrapsAround) {
    for (Variant variant : {Variant::Shell, Variant::Inspector}) {
        ConsoleText text(variant);
        const int n = text.lineCount();
        // Line k holds "k"; after n-1 line feeds line 1 is the oldest row.
        for (int k = 1; k <= n; ++k) text.Write((k > 1 ? "\n" : "") + std::to_string(k), nullptr);
        EXPECT_EQ(text.Row(0), "1");
        EXPECT_EQ(newest(text), std::to_string(n));
        text.Write("\n" + std::to_string(n + 1), nullptr);  // the 26th (226th) line begins
        // One more line pushes "1" out of every row.
        EXPECT_EQ(text.Row(0), "2");
        for (int r = 0; r < n; ++r) ASSERT_NE(text.Row(r), "1") << r;
    }
}

TEST(ConsoleText, InspectorScrollsBackTwoHundredLines) {
    ConsoleText text(Variant::Inspector);
    for (int k = 1; k <= 300; ++k) text.Write("\nline " + std::to_string(k), nullptr);
    const int bottom = text.lineCount() - 1;
    EXPECT_EQ(text.Row(bottom), "line 300");
    EXPECT_TRUE(text.Scroll(SB_TOP, 0));
    EXPECT_EQ(text.scrollPosition(), 0);
    EXPECT_EQ(text.Row(bottom), "line 100");

    struct Case {
        int code, thumb, expected;
    };
    // A page is 25 lines (1 to 26 and back), positions clamp to 0 and 200, and SB_THUMBPOSITION
    // takes the thumb value, so 999 becomes 200.
    const Case cases[] = {
        {SB_LINEUP, 0, 0},          {SB_LINEDOWN, 0, 1},  {SB_PAGEDOWN, 0, 26}, {SB_PAGEUP, 0, 1},
        {SB_THUMBPOSITION, 150, 150}, {SB_PAGEDOWN, 0, 175}, {SB_PAGEDOWN, 0, 200}, {SB_LINEDOWN, 0, 200},
        {SB_THUMBPOSITION, 999, 200}, {SB_BOTTOM, 0, 200},
    };
    text.SetScrollPosition(0);
    for (const Case& c : cases) {
        EXPECT_TRUE(text.Scroll(c.code, c.thumb));
        EXPECT_EQ(text.scrollPosition(), c.expected) << c.code;
    }
    // SB_THUMBTRACK and SB_ENDSCROLL return false and leave the position at 200.
    EXPECT_FALSE(text.Scroll(SB_THUMBTRACK, 10));
    EXPECT_FALSE(text.Scroll(SB_ENDSCROLL, 0));
    EXPECT_EQ(text.scrollPosition(), 200);
    text.Scroll(SB_LINEUP, 0);
    EXPECT_EQ(text.Row(bottom), "line 299");
}

TEST(ConsoleText, ResetClearsOnlyWhenAsked) {
    ConsoleText text(Variant::Inspector);
    text.Write("kept\nx", nullptr);
    text.Reset(false);
    // Reset(false) puts the current line at the bottom with column 0, and the older text is still
    // found by searching every line.
    EXPECT_EQ(text.currentLine(), text.lineCount() - 1);
    EXPECT_EQ(text.column(), 0);
    bool found = false;
    for (int i = 0; i < text.lineCount(); ++i) found = found || text.Line(i) == "kept";
    EXPECT_TRUE(found);
    text.Reset(true);
    for (int i = 0; i < text.lineCount(); ++i) ASSERT_EQ(text.Line(i), "");
}

}  // namespace
}  // namespace console
