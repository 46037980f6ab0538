/*
 * DecodePreview identifies a file, renders it to RGB through the kit's preview routine, and copies
 * the result into a QImage, marking the formats whose pixels are half a screen pixel wide.
 * PreviewPane holds two boxes, one for the input and one for the output, picked by PreviewSlot;
 * Show puts a caption and either the scaled picture or the reason in the chosen box.
 */
#include "orbdesk/preview_pane.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <filesystem>

#include "peekhdr/peekhdr.h"
#include "pixmill/front/preview.h"

namespace orbdesk {

DecodedPreview DecodePreview(const std::string& path) {
    DecodedPreview out;
    const std::optional<InputInfo> info = pixmill::IdentifyFile(path.c_str());
    // An unidentified file gets a fixed reason and a null image.
    if (!info) {
        out.reason = "not a picture the kit reads";
        return out;
    }
    pixmill::RgbPicture picture;
    pixmill::PreviewOptions options;
    options.quiet = true;
    // On failure PreviewPicture has filled the reason, and the image stays null.
    if (!pixmill::PreviewPicture(path.c_str(), *info, picture, out.reason, options)) return out;
    // Rows are 3 bytes per pixel with no padding; copy() detaches the image from picture's buffer,
    // which ends when the function returns.
    out.image = QImage(picture.rgb.data(), picture.width, picture.height, 3 * picture.width, QImage::Format_RGB888).copy();
    const auto format = static_cast<pixmill::InputFormat>(info->format);
    out.doubleResolution = format == pixmill::InputFormat::Clut4Image || format == pixmill::InputFormat::Rl3Image;
    return out;
}

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    const char* names[] = {"previewInput", "previewOutput"};
    const char* empty[] = {"Input: none picked", "Output: none written"};
    // One caption and one view for each slot, input first.
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        Box& box = boxes_[i];
        box.caption = new QLabel(QString::fromLatin1(empty[i]), this);
        box.caption->setFixedWidth(kBoxWidth);
        box.view = new QLabel(this);
        box.view->setObjectName(QString::fromLatin1(names[i]));
        box.view->setFixedSize(kBoxWidth, kBoxHeight);
        box.view->setAlignment(Qt::AlignCenter);
        box.view->setWordWrap(true);
        // The black of a screen around the picture.
        box.view->setStyleSheet(QStringLiteral("background: black; color: #c0c0c0;"));
        layout->addWidget(box.caption);
        layout->addWidget(box.view);
    }
    layout->addStretch(1);
}

void PreviewPane::Show(PreviewSlot slot, const std::string& path, const DecodedPreview& preview) {
    Box& box = boxes_[index(slot)];
    const QString name = QString::fromStdString(std::filesystem::path(path).filename().string());
    const QString label = slot == PreviewSlot::Input ? QStringLiteral("Input: ") : QStringLiteral("Output: ");
    box.caption->setText(box.caption->fontMetrics().elidedText(label + name, Qt::ElideMiddle, kBoxWidth));
    box.picture = preview.image;
    if (preview.image.isNull()) {
        box.view->setPixmap(QPixmap());
        box.view->setText(QString::fromStdString(preview.reason));
        return;
    }
    // On the screen a double-resolution picture is as wide as the others.
    const QSize shape(preview.doubleResolution ? preview.image.width() / 2 : preview.image.width(),
                      preview.image.height());
    // Kept to at least 1 by 1, so a very thin picture never scales to an empty size.
    const QSize fitted = shape.scaled(kBoxWidth, kBoxHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    box.view->setPixmap(QPixmap::fromImage(
        preview.image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace orbdesk
