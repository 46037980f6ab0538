// The text of the "Stdio" console: a ring of 80-column lines with the newest at the bottom.
//
// This is the console without any window: what a text does to the lines, and what the window
// must repaint or scroll for it, told through ConsoleView. The Qt window paints from here; the
// tests drive it with a recording view.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace console {

enum class Variant {
    Shell,      // the batch shell: 25 lines, no scroll bar, a log file
    Inspector,  // the inspector program: 225 lines, scrolls back up to 200 lines
};

inline constexpr int kColumns = 80;
inline constexpr int kShellLines = 25;
inline constexpr int kInspectorLines = 225;
inline constexpr int kScrollMax = 200;  // scroll position showing the newest lines

// Scroll-bar requests of the inspector variant (the platform's codes).
enum ScrollCode {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// What writing asks of the window that shows the text.
class ConsoleView {
public:
    virtual ~ConsoleView() = default;
    // One character cell of the bottom (newest) row needs painting.
    virtual void InvalidateCell(int column, bool erase) = 0;
    // Paint what is invalid, now.
    virtual void UpdateNow() = 0;
    // Move the client area except its bottom strip of one line height up by that many lines.
    virtual void ScrollUp(int lines) = 0;
};

class ConsoleText {
public:
    explicit ConsoleText(Variant variant);

    Variant variant() const { return variant_; }
    int lineCount() const { return lineCount_; }
    int currentLine() const { return current_; }
    int column() const { return column_; }
    int scrollPosition() const { return scrollPosition_; }

    // Window creation: the current line becomes the last one and the column 0; clearText also
    // empties every line (the shell variant does, the inspector keeps what it showed before).
    void Reset(bool clearText);

    // Writes a text as it arrives; a null view only changes the lines.
    void Write(std::string_view text, ConsoleView* view);

    // The text of ring line i up to its first zero.
    std::string_view Line(int ringIndex) const;
    // The line shown in logical row r (0 oldest .. lineCount-1 newest), after the scroll position.
    int RowLine(int row) const;
    std::string_view Row(int row) const { return Line(RowLine(row)); }

    // A scroll-bar request; false for codes left to the default handling (the thumb while it
    // is dragged, the end of a scroll). Positions are kept within 0..200.
    bool Scroll(int code, int thumbPosition);
    void SetScrollPosition(int position);

private:
    void scrollBy(int lines, ConsoleView* view);

    Variant variant_;
    int lineCount_;
    std::vector<std::array<char, kColumns + 1>> lines_;
    int current_;
    int column_ = 0;
    int scrollPosition_ = kScrollMax;
};

}  // namespace console
