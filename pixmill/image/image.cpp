/*
 * Loads image files of three layouts into an in-memory ImageDesc and copies the palette, DYUV
 * start values and pixel data out of it on request. ImageOpen reads the file into a vector, and
 * ImageOpenBytes takes the raster path when the first four bytes are the raster magic, otherwise
 * scanning IFF chunks for header, palette, line-start and data positions. The readers recheck each
 * position and length with Holds before copying, so the descriptor's fields only guide them.
 * bankBytes gives the 64-bit size of one bank, shared by ImageBankSize, ImageHoldsData and
 * ImageReadData so that all three agree on what a bank needs.
 */
#include "pixmill/image/image.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pixmill/iff/image_type.h"

namespace pixmill {

namespace {

// Big-endian value of the first four bytes that selects the raster path.
constexpr std::uint32_t kRasterMagic = 0x59A66A95;
constexpr std::uint32_t kRasterHeaderSize = 16;

constexpr std::uint32_t Id(const char (&text)[5]) {
    // Packs four characters big-endian, matching how Be32 reads chunk IDs from the file.
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[1] << 8 | p[0]); }

// Rounds up to a multiple of 4, e.g. 5 → 8, 8 → 8.
std::int64_t RoundUp4(std::int64_t n) { return (n + 3) & ~std::int64_t(3); }
// Two pixels per byte, then rounded: width 5 gives (5 + 1) / 2 = 3, then 4.
std::int64_t Clut4Line(std::int64_t width) { return RoundUp4((width + 1) / 2); }

// True when [position, position + count) lies inside the file.
bool Holds(const ImageDesc& image, std::uint64_t position, std::uint64_t count) {
    // Written so that position + count is never formed, which keeps the check from wrapping.
    return position <= image.file.size() && count <= image.file.size() - position;
}

ImageHandle Refuse() {
    // errno -1 marks a refusal found here, apart from the C library's own numbers.
    errno = -1;
    return nullptr;
}

// The raster header stops before the colour map length, so the map is taken to be whatever
// lies between the 16-byte header and the pixel data at the end of the file.
bool DescribeRaster(ImageDesc& image) {
    // The 16 bytes are the magic followed by six 16-bit fields, of which four are read.
    if (image.file.size() < kRasterHeaderSize) return false;
    const std::uint8_t* h = image.file.data() + 4;
    image.kind = ImageKind::Raster;
    image.width = Le16(h);
    image.height = Le16(h + 2);
    image.depth = Le16(h + 4);
    const std::uint32_t dataLength = Le16(h + 6);

    // Default line for depths 6, 8 and 16; depths 4 and 24 replace it below.
    std::int64_t line = RoundUp4(image.width);
    std::int64_t bankBytes = image.height * line;
    image.banks = 1;
    switch (image.depth) {
    case 4:
        image.imageClass = ImageClass::Clut4;
        line = Clut4Line(image.width);
        bankBytes = image.height * line;
        break;
    case 6: image.imageClass = ImageClass::Dyuv; break;
    case 7:
        image.imageClass = ImageClass::Rl7;
        // RL7 has no fixed line layout, so the bank is the 16-bit data length from the header.
        bankBytes = dataLength;
        break;
    case 8: break;  // CLUT7 or CLUT8 once the colour map length is known
    case 16:
        image.imageClass = ImageClass::Rgb555;
        image.banks = 2;
        break;
    case 24:
        image.imageClass = ImageClass::Rgb888;
        line = 3 * std::int64_t(image.width);
        bankBytes = image.height * line;
        break;
    default: return false;
    }
    const std::uint64_t pixelBytes = std::uint64_t(bankBytes) * image.banks;
    const std::uint64_t afterHeader = image.file.size() - kRasterHeaderSize;
    // With that picture in an 808-byte file, 792 bytes follow the header, leaving a 768-byte
    // colour map; with fewer bytes than the pixels need the map is 0.
    image.colourMapLength = std::uint32_t(afterHeader > pixelBytes ? afterHeader - pixelBytes : 0);
    // 384 bytes is 128 triples, the most a 7-bit index can use; the 768-byte map above makes the
    // picture CLUT8.
    if (image.depth == 8) image.imageClass = image.colourMapLength <= 384 ? ImageClass::Clut7 : ImageClass::Clut8;

    image.lineSize = std::int32_t(line);
    // Position 0 means no palette, so a raster file without a map reports none.
    image.palettePosition = image.colourMapLength ? kRasterHeaderSize : 0;
    image.dataPosition = kRasterHeaderSize + image.colourMapLength;
    // The data size never exceeds the file: a header that promises more is read as truncated.
    const std::uint64_t available = image.file.size() - image.dataPosition;
    image.dataTruncated = pixelBytes > available;
    // A truncated two-bank file splits what is there: 150 bytes for two 100-byte banks put the
    // second bank at dataPosition + 75.
    const std::uint64_t bankHeld = std::min<std::uint64_t>(bankBytes, available / image.banks);
    image.secondBankPosition = image.banks == 2 ? std::uint32_t(image.dataPosition + bankHeld) : 0;
    image.dataSize = std::uint32_t(std::min<std::uint64_t>(pixelBytes, available));
    return true;
}

// The caller has checked that the 14 IHDR bytes lie in the file.
bool ReadImagHeader(ImageDesc& image, std::uint64_t position) {
    const std::uint8_t* p = image.file.data() + position;
    const int width = Be16(p);
    const int height = Be16(p + 4);
    const int type = Be16(p + 6);
    image.kind = ImageKind::Imag;
    image.width = width;
    image.height = height;
    image.depth = Be16(p + 8);
    image.startY = p[11];
    image.startU = p[12];
    image.startV = p[13];
    // The line size the file states is not trusted: it follows from the width and the type.
    std::int64_t line = RoundUp4(width);
    image.banks = 1;
    // An unknown type code refuses the whole file, which ScanChunks turns into a failed open.
    switch (static_cast<ImageType>(type)) {
    case ImageType::RGB888:
        image.imageClass = ImageClass::Rgb888;
        line = 3 * std::int64_t(width);
        break;
    case ImageType::RGB555:
        image.imageClass = ImageClass::Rgb555;
        image.banks = 2;
        break;
    case ImageType::DYUV: image.imageClass = ImageClass::Dyuv; break;
    case ImageType::CLUT8: image.imageClass = ImageClass::Clut8; break;
    case ImageType::CLUT7: image.imageClass = ImageClass::Clut7; break;
    case ImageType::CLUT4:
        image.imageClass = ImageClass::Clut4;
        line = Clut4Line(width);
        break;
    case ImageType::CLUT3: image.imageClass = ImageClass::Bits3; break;
    case ImageType::RL7: image.imageClass = ImageClass::Rl7; break;
    case ImageType::RL3: image.imageClass = ImageClass::Bits3; break;
    case ImageType::PLTE: image.imageClass = ImageClass::Clut8; break;
    default: return false;
    }
    image.lineSize = std::int32_t(line);
    return true;
}

// Classes are set only for the class, subclass and depth pairs listed; any other pair keeps
// ImageClass None and may leave banks at 0.
void ReadRtHeader(ImageDesc& image, const std::uint8_t* p) {
    image.kind = ImageKind::Rt;
    image.width = Le16(p);
    image.height = Le16(p + 2);
    image.depth = Le16(p + 4);
    const int rtClass = p[6];
    const int subclass = p[7];
    image.lineSize = image.width;
    // Class 8 sets one bank even when no depth matches, so the file opens with class None and its
    // data reads fail.
    if (rtClass == 8) {
        image.banks = 1;
        if (subclass == 0 && image.depth == 8) image.imageClass = ImageClass::Clut8;
        if (subclass == 0 && image.depth == 7) image.imageClass = ImageClass::Clut7;
        if (subclass == 2 && image.depth == 7) image.imageClass = ImageClass::Rl7;
        if (subclass == 2 && image.depth == 3) image.imageClass = ImageClass::Bits3;
    } else if (rtClass == 2 && subclass == 4) {
        image.banks = 1;
        image.imageClass = ImageClass::Dyuv;
    } else if (rtClass == 0 && subclass == 0) {
        if (image.depth == 16) {
            image.banks = 1;
            image.imageClass = ImageClass::Rgb555;
        } else if (image.depth == 24) {
            image.lineSize = 3 * image.width;
            image.banks = 1;
            image.imageClass = ImageClass::Rgb888;
        }
    }
}

// The chunk scan always moves forward by 64-bit offsets, so a size that would wrap a 32-bit
// offset ends the scan at the end of the file instead of circling. Sizes are not rounded to
// even: some writers leave odd chunks unpadded and are read by this rule.
bool ScanChunks(ImageDesc& image) {
    const std::uint64_t size = image.file.size();
    const std::uint8_t* bytes = image.file.data();
    std::uint64_t offset = 0;
    bool headerSeen = false, groupSeen = false;
    // Each group header is skipped as ID, size and form type, 12 bytes, so the chunks inside it
    // are scanned in place.
    while (offset + 4 <= size) {
        const std::uint32_t id = Be32(bytes + offset);
        if (id == Id("CAT ") || id == Id("FORM")) {
            groupSeen = true;
            offset += 12;
            continue;
        }
        // A chunk ID with no room for its size field is a malformed file.
        if (offset + 8 > size) return false;
        const std::uint32_t chunkSize = Be32(bytes + offset + 4);
        const std::uint64_t data = offset + 8;
        if (id == Id("IHDR")) {
            // IHDR must be exactly 14 bytes and whole; a later IHDR overwrites an earlier one.
            if (chunkSize != 14 || !Holds(image, data, 14)) return false;
            if (!ReadImagHeader(image, data)) return false;
            headerSeen = true;
        } else if (id == Id("RTHD")) {
            // Only the 8 bytes ReadRtHeader uses are required.
            if (!Holds(image, data, 8)) return false;
            ReadRtHeader(image, bytes + data);
            headerSeen = true;
        } else if (id == Id("YUVS")) {
            // Only positions are kept here; the readers check the palette and start lengths when
            // they copy.
            image.lineStartsPosition = std::uint32_t(data);
        } else if (id == Id("PLTE") || id == Id("CLMP")) {
            image.palettePosition = std::uint32_t(data);
        } else if (id == Id("IDAT") || id == Id("RAST")) {
            image.dataPosition = std::uint32_t(data);
            // data never exceeds size after the check above; min keeps the subtraction from
            // wrapping anyway.
            const std::uint64_t held = size - std::min(size, data);
            image.dataTruncated = chunkSize > held;
            image.dataSize = std::uint32_t(std::min<std::uint64_t>(chunkSize, held));
        }
        offset = data + chunkSize;
    }
    // banks 0 means no header set a layout, as with an RT header of an unknown kind.
    return headerSeen && groupSeen && image.banks != 0;
}

}  // namespace

ImageHandle ImageOpenBytes(std::vector<std::uint8_t> bytes) {
    // Fewer than 4 bytes cannot hold the magic test at offset 0.
    if (bytes.size() < 4 || bytes.size() > kMaxImageFileSize) return Refuse();
    auto image = std::make_unique<ImageDesc>();
    image->file = std::move(bytes);
    const bool known = Be32(image->file.data()) == kRasterMagic ? DescribeRaster(*image) : ScanChunks(*image);
    if (!known) return Refuse();
    return image;
}

ImageHandle ImageOpen(const char* name) {
    std::FILE* file = std::fopen(name, "rb");
    // The fopen failure keeps the C library's errno, as opposed to the refusals below.
    if (!file) return nullptr;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    bool tooLarge = false;
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        if (got == 0) break;
        // Checked before appending, so the vector never grows past the limit; a file of exactly
        // kMaxImageFileSize is accepted.
        if (bytes.size() + got > kMaxImageFileSize) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || tooLarge) return Refuse();
    return ImageOpenBytes(std::move(bytes));
}

int ImageClose(ImageHandle image) {
    // Frees the descriptor with its copy of the file bytes; a null handle is accepted.
    image.reset();
    return 0;
}

std::int32_t LineSizeFor(std::int64_t width, ImageClass imageClass) {
    // The bound keeps 3 × width within a 32-bit signed value for RGB888.
    if (width < 0 || width > 0x7FFFFFFF / 3) return -1;
    switch (imageClass) {
    case ImageClass::Rgb888: return std::int32_t(3 * width);
    case ImageClass::Clut4: return std::int32_t(Clut4Line(width));
    case ImageClass::Clut7:
    case ImageClass::Clut8:
    case ImageClass::Dyuv:
    case ImageClass::Rgb555: return std::int32_t(RoundUp4(width));
    default: return -1;
    }
}

namespace {

// Bytes of one bank in full width: a picture over 4 GB keeps its true size here.
std::uint64_t bankBytes(const ImageDesc& image) {
    switch (image.imageClass) {
    case ImageClass::Bits3:
    case ImageClass::Rl7: return image.dataSize;
    case ImageClass::Rgb555:
        // Zero here makes ImageReadData refuse an RT RGB555 picture.
        if (image.kind == ImageKind::Rt) return 0;  // one bank of unknown layout
        [[fallthrough]];
    case ImageClass::Rgb888:
    case ImageClass::Clut4:
    case ImageClass::Clut7:
    case ImageClass::Clut8:
    case ImageClass::Dyuv: {
        // A negative line size cannot make a bank, so the class reads as empty.
        if (image.lineSize < 0) return 0;
        const std::uint64_t bytes = std::uint64_t(image.height) * std::uint64_t(image.lineSize);
        return bytes;
    }
    default: return 0;
    }
}

}  // namespace

std::uint32_t ImageBankSize(const ImageDesc& image) {
    const std::uint64_t bytes = bankBytes(image);
    // A bank beyond 32 bits is reported as 0, the same as an unreadable class.
    return bytes > 0xFFFFFFFFu ? 0 : std::uint32_t(bytes);
}

int ImageReadClut(const ImageDesc& image, ClutTable& clut) {
    // Set first so that every early return leaves -1; success resets it to 0.
    errno = -1;
    if (image.palettePosition == 0) return -1;
    const std::uint8_t* bytes = image.file.data();
    if (image.kind == ImageKind::Imag) {
        if (!Holds(image, image.palettePosition, 4)) return -1;
        const int first = Be16(bytes + image.palettePosition);
        const int count = Be16(bytes + image.palettePosition + 2);
        // Entries past 255 do not exist: the rest of such a palette is not read.
        const int stored = first >= kClutEntries ? 0 : std::min(count, kClutEntries - first);
        const std::uint64_t triples = std::uint64_t(image.palettePosition) + 4;
        if (!Holds(image, triples, 3 * std::uint64_t(stored))) return -1;
        for (int i = 0; i < stored; ++i) {
            const std::uint8_t* rgb = bytes + triples + 3 * i;
            clut[first + i] = {1, rgb[0], rgb[1], rgb[2]};
        }
        errno = 0;
        return stored;
    }
    if (image.kind == ImageKind::Raster) {
        // Map bytes beyond a multiple of 3 are ignored.
        const std::uint32_t n = image.colourMapLength / 3;
        if (n > std::uint32_t(kClutEntries) || !Holds(image, image.palettePosition, 3 * std::uint64_t(n))) return -1;
        const std::uint8_t* red = bytes + image.palettePosition;  // stored plane by plane
        // The map is planar: n reds, then n greens, then n blues.
        for (std::uint32_t i = 0; i < n; ++i) clut[i] = {1, red[i], red[n + i], red[2 * n + i]};
        errno = 0;
        return int(n);
    }
    return -1;  // the layout of an RT colour map is not known
}

int ImageStartCount(const ImageDesc& image) {
    if (image.imageClass != ImageClass::Dyuv) return -1;
    // height lines need height triples from YUVS; any other source gives a single triple.
    if (image.kind == ImageKind::Imag && image.lineStartsPosition != 0) return image.height;
    return 1;
}

int ImageReadStarts(const ImageDesc& image, std::span<std::uint8_t> triples) {
    errno = -1;
    const int count = ImageStartCount(image);
    if (count < 0) return -1;
    // Returns before the buffer check, so an RT file needs no buffer at all.
    if (image.kind == ImageKind::Rt) return 1;
    if (triples.size() < 3 * std::size_t(count)) return -1;
    const std::uint8_t* bytes = image.file.data();
    if (image.kind == ImageKind::Imag) {
        if (image.lineStartsPosition == 0) {
            triples[0] = image.startY;
            triples[1] = image.startU;
            triples[2] = image.startV;
        } else {
            if (!Holds(image, image.lineStartsPosition, 3 * std::uint64_t(count))) return -1;
            // A picture of no lines has no starts, and the caller's span may have no storage.
            if (count > 0) std::memcpy(triples.data(), bytes + image.lineStartsPosition, 3 * std::size_t(count));
        }
    } else {
        // Raster files keep the start values as the first colour map entry.
        const std::uint32_t n = image.colourMapLength / 3;
        // The triple is gathered from the three planes, like entry 0 of ImageReadClut.
        if (n == 0 || !Holds(image, image.palettePosition, 3 * std::uint64_t(n))) return -1;
        const std::uint8_t* map = bytes + image.palettePosition;
        triples[0] = map[0];
        triples[1] = map[n];
        triples[2] = map[2 * n];
    }
    errno = 0;
    return count;
}

bool ImageHoldsData(const ImageDesc& image) {
    // A picture over 4 GB cannot be in a file we read; the size check refuses it.
    const std::uint64_t bank = bankBytes(image);
    // True for palette-only and unreadable classes alike; ImageReadData separates those.
    if (bank == 0) return true;
    if (image.banks < 1 || image.banks > 2) return false;
    // A truncated chunk fails even if the required bytes would fit in what remains.
    if (image.dataPosition == 0 || image.dataTruncated) return false;
    // Each bank needs its height x line size bytes from the data chunk; less is a short file.
    return bank * image.banks <= image.dataSize && Holds(image, image.dataPosition, bank * image.banks);
}

int ImageReadData(const ImageDesc& image, std::span<std::uint8_t> first, std::span<std::uint8_t> second) {
    errno = -1;
    // Guards the bank count before bankBytes is multiplied by it.
    if (image.banks < 1 || image.banks > 2) return -1;
    const std::uint64_t bank = bankBytes(image);
    if (bank == 0) {
        // Class None comes from an unknown RT header and is refused, not read as empty.
        if (image.imageClass == ImageClass::None) return -1;
        if (image.kind == ImageKind::Rt && image.imageClass == ImageClass::Rgb555) return -1;
        errno = 0;
        return 0;  // an empty picture (a palette-only image)
    }
    // Rechecks the file, so callers that skip ImageHoldsData still get no read past the data.
    if (!ImageHoldsData(image)) return -1;
    if (first.size() < bank || (image.banks == 2 && second.size() < bank)) return -1;
    const std::uint8_t* data = image.file.data() + image.dataPosition;
    std::memcpy(first.data(), data, bank);
    // The second bank is taken directly after the first in the data chunk.
    if (image.banks == 2) std::memcpy(second.data(), data + bank, bank);
    errno = 0;
    return 0;
}

}  // namespace pixmill
