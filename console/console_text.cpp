/*
 * Keeps the console's text as a ring of fixed-width lines with a write cursor, and tells an
 * optional ConsoleView which cells to repaint and how far to scroll. current_ is the ring index of
 * the line being written, shown in the bottom row. RowLine maps a screen row to a ring index
 * starting just after it, shifted back by the inspector's scroll position.
 */
#include "console/console_text.h"

#include <algorithm>
#include <cstring>

namespace console {

ConsoleText::ConsoleText(Variant variant)
    : variant_(variant),
      lineCount_(variant == Variant::Shell ? kShellLines : kInspectorLines),
      lines_(static_cast<std::size_t>(lineCount_)),
      current_(lineCount_ - 1) {
    // Every line starts as zero bytes, which Line treats as the end of the text.
    for (auto& line : lines_) line.fill(0);
}

void ConsoleText::Reset(bool clearText) {
    if (clearText)
        for (auto& line : lines_) line.fill(0);
    current_ = lineCount_ - 1;
    column_ = 0;
}

void ConsoleText::Write(std::string_view text, ConsoleView* view) {
    // Characters that follow an unscrolled line feed are not invalidated one by one; the scroll
    // and UpdateNow repaint them together.
    int pending = 0;  // line feeds not yet scrolled
    for (const char ch : text) {
        auto& line = lines_[static_cast<std::size_t>(current_)];
        switch (ch) {
            case '\b':
                if (column_ > 0) {
                    --column_;
                    line[static_cast<std::size_t>(column_)] = 0;
                    if (view) view->InvalidateCell(column_, true);
                }
                break;
            case '\t':
                break;
            case '\n':
                // The shell shows each finished line before it moves up.
                if (variant_ == Variant::Shell && view) view->UpdateNow();
                ++pending;
                column_ = 0;
                current_ = current_ == lineCount_ - 1 ? 0 : current_ + 1;
                // Clearing the newly current line overwrites the oldest line in the ring.
                std::fill_n(lines_[static_cast<std::size_t>(current_)].begin(), kColumns, 0);
                break;
            case '\r':
                column_ = 0;
                break;
            default:
                // Lines are not wrapped: what goes past column 80 is dropped.
                if (column_ < kColumns) {
                    line[static_cast<std::size_t>(column_)] = ch;
                    if (pending == 0 && view) view->InvalidateCell(column_, false);
                    ++column_;
                }
                break;
        }
        // Scrolling is batched in groups of three: five line feeds scroll by 3 after the third
        // one, then by 2 at the end.
        if (pending > 2) {
            scrollBy(pending, view);
            pending = 0;
        }
    }
    // Runs even with nothing pending, so a view is updated after every Write.
    scrollBy(pending, view);
}

void ConsoleText::scrollBy(int lines, ConsoleView* view) {
    if (!view) return;
    if (lines > 0) view->ScrollUp(lines);
    view->UpdateNow();
}

std::string_view ConsoleText::Line(int ringIndex) const {
    if (ringIndex < 0 || ringIndex >= lineCount_) return {};
    const auto& line = lines_[static_cast<std::size_t>(ringIndex)];
    // strnlen is bounded by kColumns, so a full line needs no terminating zero.
    return std::string_view(line.data(), ::strnlen(line.data(), kColumns));
}

int ConsoleText::RowLine(int row) const {
    // Row 0 is the line after current_, the oldest one. With 25 lines and current_ 24, row 0 maps
    // to ring index 0 and row 24 to 24. In the inspector, a scroll position of kScrollMax adds no
    // shift, and lower positions reach older lines, wrapping around the ring.
    int index = current_ + 1 == lineCount_ ? 0 : current_ + 1;
    index += row;
    if (index > lineCount_ - 1) index -= lineCount_;
    if (variant_ == Variant::Inspector) {
        index += scrollPosition_ - kScrollMax;
        if (index < 0) index += lineCount_;
    }
    return index;
}

bool ConsoleText::Scroll(int code, int thumbPosition) {
    int position = scrollPosition_;
    switch (code) {
        case SB_LINEUP: position -= 1; break;
        case SB_LINEDOWN: position += 1; break;
        // A page is 25 rows.
        case SB_PAGEUP: position -= 25; break;
        case SB_PAGEDOWN: position += 25; break;
        case SB_THUMBPOSITION: position = thumbPosition; break;
        case SB_TOP: position = 0; break;
        case SB_BOTTOM: position = kScrollMax; break;
        default: return false;
    }
    SetScrollPosition(position);
    return true;
}

// Clamps the position into 0 to kScrollMax, so Scroll may overshoot either end safely.
void ConsoleText::SetScrollPosition(int position) { scrollPosition_ = std::clamp(position, 0, kScrollMax); }

}  // namespace console
