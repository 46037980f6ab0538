#include "pixmill/tools/dyuv/dyuv_file.h"

#include <algorithm>

namespace pixmill {

std::uint64_t LineStartBytes(const ImageDesc& image) {
    // The chunk's size field sits in the four bytes before its data.
    const std::uint64_t position = image.lineStartsPosition;
    if (image.kind != ImageKind::Imag || position < 8 || position > image.file.size()) return 0;
    const std::uint8_t* p = image.file.data() + position - 4;
    const std::uint64_t stated = std::uint64_t(p[0]) << 24 | std::uint64_t(p[1]) << 16 | std::uint64_t(p[2]) << 8 | p[3];
    return std::min<std::uint64_t>(stated, image.file.size() - position);
}

std::optional<SourceError> ReadDyuvPicture(const ImageDesc& image, DyuvPicture& picture) {
    if (ImageClassOf(image) != ImageClass::Dyuv || ImageWidth(image) < 0 || ImageHeight(image) < 0 ||
        ImageLineSize(image) < 0)
        return SourceError::BadFileFormat;
    picture.width = static_cast<std::size_t>(ImageWidth(image));
    picture.height = static_cast<std::size_t>(ImageHeight(image));
    picture.lineSize = static_cast<std::size_t>(ImageLineSize(image));
    // Every line's pairs must lie inside its own stored line.
    if (picture.lineSize < picture.width / 2 * 2) return SourceError::BadFileFormat;

    const std::uint64_t bytes = std::uint64_t(picture.height) * picture.lineSize;
    if (bytes > 0xFFFFFFFFu - kToolAllocSpare) return SourceError::NotEnoughMemory;

    const int count = ImageStartCount(image);
    if (count < 0) return SourceError::BadFileFormat;
    picture.perLineStarts = count > 1 || (count == 1 && image.lineStartsPosition != 0 && image.kind == ImageKind::Imag);
    if (picture.perLineStarts && LineStartBytes(image) < 3 * std::uint64_t(picture.height))
        return SourceError::BadFileFormat;
    std::vector<std::uint8_t> triples(3 * std::size_t(std::max(count, 1)));
    // Files that carry no start values of their own (RT pictures) decode from the usual start.
    for (std::size_t i = 0; i < triples.size(); i += 3) {
        triples[i] = kDefaultDyuvStart.y;
        triples[i + 1] = kDefaultDyuvStart.u;
        triples[i + 2] = kDefaultDyuvStart.v;
    }
    if (ImageReadStarts(image, triples) < 0) return SourceError::BadFileFormat;
    picture.starts.resize(triples.size() / 3);
    for (std::size_t i = 0; i < picture.starts.size(); ++i)
        picture.starts[i] = {triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]};

    // The layer reads nothing when the picture has no bytes; otherwise it must deliver them all,
    // and a file that holds less is refused before a buffer is taken for what it claims.
    if (bytes != 0 && (ImageBankSize(image) != bytes || !ImageHoldsData(image))) return SourceError::ReadError;
    picture.data = ToolAlloc(static_cast<std::uint32_t>(bytes));
    if (!picture.data) return SourceError::NotEnoughMemory;
    if (ImageReadData(image, picture.data.bytes(), {}) < 0) return SourceError::ReadError;
    return std::nullopt;
}

}  // namespace pixmill
