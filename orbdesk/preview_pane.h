// The shell's preview pane beside its console: what a player shows of the picked input and of
// the last output written, each scaled to fit its box at the shape it has on the screen.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <string>

class QLabel;

namespace orbdesk {

enum class PreviewSlot { Input = 0, Output = 1 };

// A picture decoded for the pane, or the reason there is none.
struct DecodedPreview {
    QImage image;             // RGB888 at its pixel size; null when it could not be decoded
    bool doubleResolution = false;  // CLUT4 and RL3: two pixels a screen pixel wide
    std::string reason;
};

// Identifies and decodes a file the way `pixmill preview` does, without progress text. Runs the
// conversion tools, so the platform's queue is pumped meanwhile.
DecodedPreview DecodePreview(const std::string& path);

class PreviewPane : public QWidget {
public:
    explicit PreviewPane(QWidget* parent = nullptr);

    // Shows the picture under the file's name, or the reason in place of the picture.
    void Show(PreviewSlot slot, const std::string& path, const DecodedPreview& preview);
    // The picture last shown in the slot, at its pixel size (null when none).
    const QImage& Picture(PreviewSlot slot) const { return boxes_[index(slot)].picture; }

    static constexpr int kBoxWidth = 192, kBoxHeight = 140;  // half a 384 x 280 screen

private:
    struct Box {
        QLabel* caption = nullptr;
        QLabel* view = nullptr;
        QImage picture;
    };
    static std::size_t index(PreviewSlot slot) { return static_cast<std::size_t>(slot); }

    std::array<Box, 2> boxes_;
};

}  // namespace orbdesk
