/*
 * Shows the console text in a Qt window and drives it through a window procedure fed with platform
 * messages. One static state holds the registration, the text ring, the current handle and frame,
 * the font metrics and the shell's log; the ring is made at registration and survives closed
 * windows until shutdown. ConsoleRegister must come first. ConsoleOpen builds the frame, registers
 * STDIOWNDPROC and sends WM_CREATE, which resets the text, reads metrics and sets up the scroll
 * bar. ConsoleWrite opens and shows a window on first use and passes the text to ConsoleText with
 * the canvas as its view; WM_CLOSE clears the handle, closes the log and destroys the window.
 */
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/console_log.h"

namespace console {
namespace {

class ConsoleFrame;

struct ConsoleState {
    bool registered = false;
    Instance instance = 0;
    Variant variant = Variant::Shell;
    std::unique_ptr<ConsoleText> text;  // outlives the windows: a new console shows it again
    platform::HWND hwnd = 0;
    QPointer<ConsoleFrame> frame;
    bool endOnDestroy = false;
    // Cell sizes used until readMetrics runs at WM_CREATE or at the first WM_GETMINMAXINFO.
    int charWidth = 8;
    int lineHeight = 16;
    QColor windowColour, textColour;  // read and kept; the text is painted black on white
    bool metricsReady = false;
    ConsoleLog log;
};

// A function-local static, so there is one console per process, built on first use.
ConsoleState& state() {
    static ConsoleState s;
    return s;
}

// The canvas paints with this font and readMetrics measures it, so the measured cells match the
// painted ones.
QFont consoleFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(10);
    return font;
}

void readMetrics() {
    ConsoleState& s = state();
    const QFontMetrics metrics(consoleFont());
    // Every cell of a fixed-pitch font has the same advance.
    s.charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // Negative leading is taken as zero, and both sizes are at least 1, so the divisions in
    // paintEvent never divide by zero.
    s.lineHeight = std::max(1, metrics.height() + std::max(0, metrics.leading()));
    s.metricsReady = true;
}

void readColours() {
    ConsoleState& s = state();
    const QPalette palette = QApplication::palette();
    s.windowColour = palette.color(QPalette::Base);
    s.textColour = palette.color(QPalette::Text);
}

// The text area: paints the ring with the newest row one line height above its bottom edge.
class ConsoleCanvas : public QWidget, public ConsoleView {
public:
    explicit ConsoleCanvas(QWidget* parent) : QWidget(parent) {
        setFont(consoleFont());
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
        setAutoFillBackground(true);
        // With opaque painting off, Qt fills the white background before each paint, so paintEvent
        // only draws text.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    // Client y of logical row 0: rows stand above the newest one, which sits over a blank strip.
    int originY() const {
        const ConsoleState& s = state();
        // With 225 lines of 16 pixels in a 416-pixel-high canvas this gives 416 - 226*16 = -3200:
        // row 224 is at y 384 and the strip is 400..415, while older rows lie above the top edge.
        return height() - (s.text->lineCount() + 1) * s.lineHeight;
    }

    void InvalidateCell(int column, bool) override {
        const ConsoleState& s = state();
        // The cell in the newest row; the erase flag is not needed because the background is
        // always filled before painting.
        const QRect cell(column * s.charWidth, originY() + (s.text->lineCount() - 1) * s.lineHeight, s.charWidth,
                         s.lineHeight);
        // The cell is both remembered for UpdateNow and scheduled with update(), so it is still
        // painted if UpdateNow is never called.
        dirty_ += cell;
        update(cell);
    }

    void UpdateNow() override {
        if (dirty_.isEmpty()) return;
        const QRegion region = dirty_;
        // Clearing before the repaint means the same cells are not painted a second time by a
        // later call.
        dirty_ = QRegion();
        if (isVisible()) repaint(region);
    }

    void ScrollUp(int lines) override {
        const ConsoleState& s = state();
        // The area above the bottom strip moves up; everything it uncovers is painted from the
        // ring at once, which is simplest done by painting the whole client area.
        scroll(0, -lines * s.lineHeight, QRect(0, 0, width(), std::max(0, height() - s.lineHeight)));
        // The whole area is marked, so the next UpdateNow repaints every row from the ring.
        dirty_ += rect();
    }

    void PaintNow() {
        // A full repaint covers every pending cell, so the list of pending cells is dropped.
        dirty_ = QRegion();
        if (isVisible()) repaint();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const ConsoleState& s = state();
        if (!s.text) return;
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Qt::black);
        const int n = s.text->lineCount();
        const int lh = s.lineHeight, cw = s.charWidth;
        const int y0 = originY();
        const QRect area = event->rect();
        // Divides rounding down instead of toward zero: floorDiv(-5, 16) is -1, where -5 / 16 is
        // 0.
        auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        const int firstRow = std::max(0, floorDiv(area.top() - y0, lh));
        // The second bound rounds up. With y0 -3200, lh 16 and an area covering 0..415, firstRow
        // is 3200/16 = 200 and endRow is (416+3200+15)/16 = 226, which is clamped to 225.
        const int endRow = std::min(n, floorDiv(area.bottom() + 1 - y0 + lh - 1, lh));
        const int firstColumn = std::max(0, area.left() / cw);
        const int ascent = QFontMetrics(font()).ascent();
        for (int row = firstRow; row < endRow; ++row) {
            const int y = y0 + row * lh;
            if (s.variant == Variant::Inspector)
                painter.fillRect(QRect(firstColumn * cw, y, (kColumns - firstColumn) * cw, lh), Qt::white);
            const std::string_view line = s.text->Row(row);
            // When the line ends before the first column of the area, the area holds nothing of
            // this row.
            if (static_cast<int>(line.size()) <= firstColumn) continue;
            const std::string_view part = line.substr(static_cast<std::size_t>(firstColumn));
            // Text is drawn on its baseline, ascent below the top of the row. Each byte becomes
            // one Latin-1 character and fills one cell.
            painter.drawText(firstColumn * cw, y + ascent,
                             QString::fromLatin1(part.data(), static_cast<qsizetype>(part.size())));
        }
    }

private:
    // Cells invalidated through the ConsoleView calls that UpdateNow has not yet painted.
    QRegion dirty_;
};

// The top-level window: the text area and, in the inspector variant, the scroll bar.
class ConsoleFrame : public QWidget {
public:
    ConsoleFrame(QWidget* owner, bool withScrollBar)
        : QWidget(owner, Qt::Window), canvas_(new ConsoleCanvas(this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(canvas_, 1);
        if (withScrollBar) {
            scrollBar_ = new QScrollBar(Qt::Vertical, this);
            scrollBar_->setObjectName("scrollbar");
            // Without tracking, dragging the thumb sends nothing. Only the release sends
            // SB_THUMBPOSITION with the slider position.
            scrollBar_->setTracking(false);
            layout->addWidget(scrollBar_);
            // Each button or page action becomes a WM_VSCROLL to the window procedure. Actions
            // with no code here, such as the slider moving during a drag, are dropped.
            QObject::connect(scrollBar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
                int code = -1;
                switch (action) {
                    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
                    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
                    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
                    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
                    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
                    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
                    default: return;
                }
                sendScroll(code, 0);
            });
            QObject::connect(scrollBar_, &QAbstractSlider::sliderReleased, this,
                             [this] { sendScroll(SB_THUMBPOSITION, scrollBar_->sliderPosition()); });
        }
    }

    ConsoleCanvas* canvas() const { return canvas_; }
    QScrollBar* scrollBar() const { return scrollBar_; }
    platform::HWND hwnd = 0;

    void applyMaximumSize() {
        // The window procedure fills the limits. A reply with no positive width leaves the maximum
        // size as it was.
        MinMaxInfo info;
        platform::SendMessage(hwnd, platform::WM_GETMINMAXINFO, 0, reinterpret_cast<platform::LPARAM>(&info));
        if (info.maxTrackWidth > 0) setMaximumSize(info.maxTrackWidth, info.maxTrackHeight);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The window procedure decides; its default handling destroys the window. A program
        // that keeps the window (the shell in the middle of a batch) keeps it on the screen.
        const platform::HWND window = hwnd;
        // This runs the procedure's WM_CLOSE handling, which destroys the handle unless the
        // procedure kept it.
        if (window && platform::IsWindow(window)) platform::SendMessage(window, platform::WM_CLOSE, 0, 0);
        // The window is still open only if the handle survived WM_CLOSE; otherwise Qt may close
        // the frame.
        if (window && platform::IsWindow(window))
            event->ignore();
        else
            event->accept();
    }

private:
    void sendScroll(int code, int position) {
        // Only the low 16 bits are sent, matching the lParam & 0xFFFF that WM_VSCROLL reads back.
        platform::SendMessage(hwnd, platform::WM_VSCROLL, static_cast<platform::WPARAM>(code),
                              static_cast<platform::LPARAM>(position & 0xFFFF));
    }

    ConsoleCanvas* canvas_;
    QScrollBar* scrollBar_ = nullptr;
};

int scrollBarExtent() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// The platform's default handling of WM_CLOSE: the window is destroyed.
void destroyConsoleWindow(platform::HWND hwnd) {
    ConsoleState& s = state();
    // WM_DESTROY goes to the procedure before the handle is destroyed, so it can still post the
    // quit message when endOnDestroy is set.
    platform::SendMessage(hwnd, platform::WM_DESTROY, 0, 0);
    platform::DestroyWindow(hwnd);
    if (s.frame && s.frame->hwnd == hwnd) {
        ConsoleFrame* frame = s.frame;
        s.frame = nullptr;
        frame->hwnd = 0;
        frame->hide();
        // The delete is deferred because this can run inside the frame's own closeEvent, through
        // its WM_CLOSE.
        frame->deleteLater();
    }
}

}  // namespace

int ConsoleRegister(Instance instance, Variant variant) {
    ConsoleState& s = state();
    // A zero instance or a second registration returns 0 and leaves the existing state unchanged.
    if (instance == 0 || s.registered) return 0;
    s.registered = true;
    s.instance = instance;
    s.variant = variant;
    s.text = std::make_unique<ConsoleText>(variant);
    return 1;
}

platform::HWND ConsoleOpen(const char* title, std::uint32_t style, int x, int y, int width, int height,
                           QWidget* parent, Instance, bool endOnDestroy) {
    ConsoleState& s = state();
    // Only one console window exists at a time: a second open returns the existing handle.
    if (s.hwnd) return s.hwnd;
    if (!s.registered || !qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    const bool inspector = s.variant == Variant::Inspector;
    // The inspector always gets the scroll bar; the shell gets none, whatever style it asks for.
    if (inspector) style |= WS_VSCROLL;
    // The shell keeps no lines to scroll back to: it never shows a scroll bar.
    auto* frame = new ConsoleFrame(parent, inspector && (style & WS_VSCROLL) != 0);
    const platform::HWND hwnd = platform::RegisterWindow(STDIOWNDPROC);
    if (!hwnd) {
        delete frame;
        return 0;
    }
    frame->hwnd = hwnd;
    frame->setWindowTitle(QString::fromLocal8Bit(title ? title : ""));
    s.hwnd = hwnd;
    s.frame = frame;
    // s.frame must be set first, so that WM_CREATE finds the scroll bar. The size limits are asked
    // for afterwards, once the metrics have been read.
    platform::SendMessage(hwnd, platform::WM_CREATE, 0, 0);
    frame->applyMaximumSize();
    // Without a usable size the window opens at its maximum: 80 cells wide and 26 lines high.
    if (width != CW_USEDEFAULT && height != CW_USEDEFAULT && width > 0 && height > 0)
        frame->resize(width, height);
    else
        frame->resize(frame->maximumSize());
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) frame->move(x, y);
    s.endOnDestroy = endOnDestroy;
    return hwnd;
}

// Opens a default console on first use. It returns 0 only when that fails; a null text still opens
// the window and returns 1.
int ConsoleWrite(const char* text) {
    ConsoleState& s = state();
    if (!s.hwnd) {
        const platform::HWND hwnd =
            ConsoleOpen("STDIO", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        nullptr, s.instance, false);
        if (!hwnd) return 0;
        s.frame->show();
        s.frame->canvas()->PaintNow();
    }
    if (text) s.text->Write(std::string_view(text), s.frame ? s.frame->canvas() : nullptr);
    return 1;
}

platform::LRESULT STDIOWNDPROC(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                               platform::LPARAM lParam) {
    ConsoleState& s = state();
    switch (message) {
        case platform::WM_CREATE:
            // Only the shell opens its log and empties the lines. The inspector keeps the ring as
            // it was when a window is opened again.
            if (s.variant == Variant::Shell) s.log.OpenBeside(ModulePath());
            s.text->Reset(s.variant == Variant::Shell);
            readMetrics();
            readColours();
            if (s.frame && s.frame->scrollBar()) {
                QScrollBar* bar = s.frame->scrollBar();
                bar->setRange(0, kScrollMax);
                bar->setSingleStep(1);
                bar->setPageStep(25);
                bar->setValue(s.text->scrollPosition());
            }
            return 0;
        case platform::WM_DESTROY:
            if (s.endOnDestroy) platform::PostQuitMessage(0);
            return 0;
        case platform::WM_PAINT:
            if (s.frame && s.frame->hwnd == hwnd) s.frame->canvas()->PaintNow();
            return 0;
        case platform::WM_CLOSE:
            // The handle is forgotten before the window is destroyed, so the next ConsoleWrite
            // opens a new window that shows the same ring.
            if (s.hwnd == hwnd) s.hwnd = 0;
            if (s.variant == Variant::Shell) s.log.Close();
            destroyConsoleWindow(hwnd);
            return 0;
        case platform::WM_SYSCOLORCHANGE:
            readColours();
            return 0;
        case platform::WM_GETMINMAXINFO: {
            if (!s.metricsReady) readMetrics();
            auto* info = reinterpret_cast<MinMaxInfo*>(lParam);
            if (!info) return 0;
            // Qt sizes are client sizes: the window system adds the frame. Eighty cells wide
            // (and the scroll bar), twenty-six lines high: the 25 newest and the bottom strip.
            const bool bar = s.frame && s.frame->scrollBar();
            // With 8-pixel cells and 16-pixel lines this gives 640 pixels plus the scroll bar
            // width, and 416 pixels.
            info->maxWidth = info->maxTrackWidth = kColumns * s.charWidth + (bar ? scrollBarExtent() : 0);
            info->maxHeight = info->maxTrackHeight = 26 * s.lineHeight;
            return 0;
        }
        case platform::WM_VSCROLL:
            if (s.variant != Variant::Inspector) return 0;
            // wParam carries the code; codes that Scroll leaves to the default handling change
            // nothing here.
            if (!s.text->Scroll(wParam, static_cast<int>(lParam & 0xFFFF))) return 0;
            // Setting the bar to the position kept within 0..200 keeps the bar and the text in
            // step.
            if (s.frame && s.frame->scrollBar()) s.frame->scrollBar()->setValue(s.text->scrollPosition());
            if (s.frame) s.frame->canvas()->PaintNow();
            return 0;
        case platform::WM_USER:
            // Only the shell takes tool text: it is shown in the console and also written to the
            // log.
            if (s.variant == Variant::Shell && wParam == TOOL_TEXT && lParam) {
                const char* text = reinterpret_cast<const char*>(lParam);
                ConsoleWrite(text);
                s.log.Write(std::string_view(text));
            }
            return 0;
        default:
            return 0;
    }
}

platform::HWND ConsoleWindow() { return state().hwnd; }

QWidget* ConsoleWidget() { return state().frame.data(); }

const ConsoleText* ConsoleTextState() { return state().text.get(); }

const ConsoleLog* ConsoleLogFile() { return &state().log; }

int ConsoleCharWidth() { return state().charWidth; }

int ConsoleLineHeight() { return state().lineHeight; }

void ConsoleShutdown() {
    ConsoleState& s = state();
    if (s.hwnd) {
        const platform::HWND hwnd = s.hwnd;
        // Cleared first, so this close does not post a quit message.
        s.endOnDestroy = false;
        platform::SendMessage(hwnd, platform::WM_CLOSE, 0, 0);
    }
    // Deletes a frame that closing left behind: one that still exists but no longer matches the
    // handle.
    if (s.frame) delete s.frame.data();
    s.log.Close();
    s.registered = false;
    s.instance = 0;
    // Once the text is dropped and registered is cleared, ConsoleRegister can start a new console.
    s.text.reset();
    s.hwnd = 0;
    s.endOnDestroy = false;
    s.metricsReady = false;
}

}  // namespace console
