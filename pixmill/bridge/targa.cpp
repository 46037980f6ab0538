/*
 * Reads and writes TGA images. Headers are parsed from a zero-padded copy of their bytes and
 * checked in byte order against the true-colour or colour-mapped rules, and the sizes and offsets
 * of the colour map, pixel data and lines are derived from the header's fields. True-colour pixels
 * become top-down RGB888 rows from the file's bottom-up lines, and run-length data is expanded
 * into an output of fixed size. For writing, RGB888 rows become 16- or 32-bit lines. The Vista
 * functions read a map into a ClutTable and write an 8-bit file with 32-bit map entries and rows
 * in reverse order.
 */
#include "pixmill/bridge/targa.h"

#include <algorithm>
#include <cstring>

namespace pixmill {

namespace {

// Low byte first, as every 16-bit header field is stored; `at + 1` must be inside bytes.
std::uint16_t Little16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

constexpr std::array<std::uint8_t, 32> MakeFiveBitTable() {
    std::array<std::uint8_t, 32> table{};
    // Spreads 5 bits over 0..255 with rounding: 0 gives 0, 1 gives 8, 16 gives 132 and 31 gives
    // 255.
    for (unsigned i = 0; i < 32; ++i) table[i] = static_cast<std::uint8_t>((i * 255 + 15) / 31);
    return table;
}

// The header is judged in the order its bytes arrive: type, then (with the size known) depth,
// then descriptor. `typeOk`, `depthOk` and `descriptorOk` are the variant's rules.
template <class TypeOk, class DepthOk, class DescriptorOk>
HeaderCheck CheckHeader(std::span<const std::uint8_t> bytes, TargaHeader& header, TypeOk typeOk, DepthOk depthOk,
                        DescriptorOk descriptorOk) {
    // Parsed before any check, so the caller gets whatever fields there are, with missing bytes
    // read as zero.
    header = ParseTargaHeader(bytes);
    HeaderCheck check;
    // Fewer than 3 bytes means the type byte is missing. A type the variant refuses is reported as
    // BadFormat even when the rest of the header is short.
    if (bytes.size() < 3) return {HeaderFault::Short, false};
    if (!typeOk(header.imageType)) return {HeaderFault::BadFormat, false};
    // Width and height end at byte 15 and depth is byte 16, so from 17 bytes on the size is known
    // even if depth or descriptor then fail.
    if (bytes.size() < 17) return {HeaderFault::Short, false};
    check.sizeKnown = true;
    if (!depthOk(header.depth)) check.fault = HeaderFault::BadFormat;
    else if (bytes.size() < kTargaHeaderSize) check.fault = HeaderFault::Short;
    else if (!descriptorOk(header.depth, header.descriptor)) check.fault = HeaderFault::BadFormat;
    return check;
}

}  // namespace

const std::array<std::uint8_t, 32> kFiveBitTable = MakeFiveBitTable();

// At most kTargaHeaderSize bytes are copied into a zeroed array, so a short input is never read
// past its end.
TargaHeader ParseTargaHeader(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, kTargaHeaderSize> full{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), full.size()), full.begin());
    const std::span<const std::uint8_t> b(full);
    TargaHeader h;
    h.idLength = b[0];
    h.colourMapType = b[1];
    h.imageType = b[2];
    h.mapFirst = Little16(b, 3);
    h.mapLength = Little16(b, 5);
    h.mapEntrySize = b[7];
    h.xOrigin = Little16(b, 8);
    h.yOrigin = Little16(b, 10);
    h.width = Little16(b, 12);
    h.height = Little16(b, 14);
    h.depth = b[16];
    h.descriptor = b[17];
    return h;
}

std::array<std::uint8_t, kTargaHeaderSize> EncodeTargaHeader(const TargaHeader& h) {
    auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    return {h.idLength,   h.colourMapType, h.imageType,   lo(h.mapFirst), hi(h.mapFirst), lo(h.mapLength),
            hi(h.mapLength), h.mapEntrySize, lo(h.xOrigin), hi(h.xOrigin),  lo(h.yOrigin),  hi(h.yOrigin),
            lo(h.width),  hi(h.width),     lo(h.height),  hi(h.height),   h.depth,        h.descriptor};
}

HeaderCheck CheckTrueColourHeader(std::span<const std::uint8_t> bytes, TargaHeader& header) {
    return CheckHeader(
        bytes, header, [](unsigned type) { return type == 2 || type == 10 || type == 100; },
        [](unsigned depth) { return depth == 16 || depth == 24 || depth == 32; },
        [](unsigned depth, unsigned descriptor) {
            // Descriptor 0 or 8 passes at any depth, 1 only with depth 16, and any descriptor with
            // depth 32.
            return descriptor == 0 || descriptor == 8 || (depth == 16 && descriptor == 1) || depth == 32;
        });
}

HeaderCheck CheckColourMappedHeader(std::span<const std::uint8_t> bytes, TargaHeader& header) {
    return CheckHeader(
        bytes, header, [](unsigned type) { return type == 1; }, [](unsigned depth) { return depth == 8; },
        [](unsigned, unsigned descriptor) { return descriptor == 0; });
}

std::uint64_t TargaColourMapBytes(const TargaHeader& header) {
    if (header.colourMapType == 0) return 0;
    // Entry size is rounded up to whole bytes: 15 or 16 bits take 2 and 24 take 3, so 256 entries
    // of 24 bits take 768 bytes. A map type of 0 means no map whatever the other fields say.
    return std::uint64_t{(header.mapEntrySize + 7u) / 8u} * header.mapLength;
}

std::uint64_t TargaPixelOffset(const TargaHeader& header) {
    // Pixel data follows the header, the id field and the map: with idLength 0 and that 768-byte
    // map it starts at kTargaHeaderSize + 768.
    return kTargaHeaderSize + std::uint64_t{header.idLength} + TargaColourMapBytes(header);
}

std::uint64_t TargaLineBytes(const TargaHeader& header) {
    // Whole bytes per pixel times width, so 640 pixels at depth 24 give 1920; there is no row
    // padding.
    return std::uint64_t{header.depth / 8u} * header.width;
}

void TargaLineToRgb888(const std::uint8_t* line, unsigned width, unsigned depth, std::uint8_t* rgb) {
    switch (depth) {
    case 16:
        for (unsigned x = 0; x < width; ++x, line += 2, rgb += 3) {
            const unsigned low = line[0], high = line[1];
            // Red is bits 10 to 14 of the little-endian pair, green bits 5 to 9 and blue bits 0 to
            // 4, and the top bit is dropped. E.g. high 0x7C with low 0 gives red 255, green 0,
            // blue 0.
            rgb[0] = kFiveBitTable[(high & 0x7C) >> 2];
            rgb[1] = kFiveBitTable[(high & 3) << 3 | low >> 5];
            rgb[2] = kFiveBitTable[low & 0x1F];
        }
        break;
    case 24:
        for (unsigned x = 0; x < width; ++x, line += 3, rgb += 3) {
            // Pixels are stored blue, green, red; 32-bit pixels also skip their fourth byte.
            rgb[0] = line[2];
            rgb[1] = line[1];
            rgb[2] = line[0];
        }
        break;
    case 32:
        for (unsigned x = 0; x < width; ++x, line += 4, rgb += 3) {
            rgb[0] = line[2];
            rgb[1] = line[1];
            rgb[2] = line[0];
        }
        break;
    // Any other depth writes nothing; TargaPixelsToRgb888 refuses such depths before calling.
    default: break;
    }
}

bool TargaPixelsToRgb888(std::span<const std::uint8_t> pixels, unsigned width, unsigned height, unsigned depth,
                         std::span<std::uint8_t> rgb) {
    if (depth != 16 && depth != 24 && depth != 32) return false;
    const std::uint64_t lineBytes = std::uint64_t{depth / 8} * width;
    const std::uint64_t rowBytes = std::uint64_t{3} * width;
    // Both sizes are checked in 64 bits before any line is touched, so the loop needs no bounds
    // checks.
    if (pixels.size() < lineBytes * height || rgb.size() < rowBytes * height) return false;
    for (std::uint64_t row = 0; row < height; ++row) {
        const std::uint64_t fileLine = height - 1 - row;
        TargaLineToRgb888(pixels.data() + fileLine * lineBytes, width, depth, rgb.data() + row * rowBytes);
    }
    return true;
}

std::uint64_t TargaRleMaxExpansion(std::uint64_t compressedBytes) {
    // A run packet of 1 + p bytes gives 128 pixels of p bytes: under 128 bytes per input byte.
    return compressedBytes * 128;
}

// Fills `out` exactly. A packet byte's low 7 bits plus 1 give a pixel count; with the high bit set
// one pixel follows and is repeated, otherwise that many pixels follow raw. E.g. with 3-byte
// pixels, 0x83 repeats the next 3 bytes 4 times (12 bytes) and 0x02 copies the next 9 bytes.
bool ExpandTargaRle(std::span<const std::uint8_t> in, unsigned bytesPerPixel, std::span<std::uint8_t> out) {
    const std::size_t p = bytesPerPixel;
    if (p == 0) return out.empty();
    std::size_t from = 0, to = 0;
    while (to < out.size()) {
        // Running out of input before the picture is full is a failure.
        if (from >= in.size()) return false;
        const unsigned packet = in[from++];
        const std::size_t pixels = (packet & 0x7Fu) + 1;
        const std::size_t room = out.size() - to;
        if (packet & 0x80u) {
            if (in.size() - from < p) return false;
            const std::uint8_t* pixel = in.data() + from;
            from += p;
            // A run is cut at the end of the picture rather than failing.
            const std::size_t bytes = std::min(pixels * p, room);
            std::uint8_t* o = out.data() + to;
            if (p == 1) {
                std::memset(o, pixel[0], bytes);
            } else {
                std::size_t i = 0;
                // Copies whole pixels first, then the part of one that fits: with p 3 and 7 bytes
                // of room, two copies and then 1 byte.
                for (; i + p <= bytes; i += p) std::memcpy(o + i, pixel, p);
                std::memcpy(o + i, pixel, bytes - i);
            }
            to += bytes;
        } else {
            const std::size_t bytes = pixels * p;
            if (in.size() - from < bytes) {
                // The input ends inside the packet; what there is still counts only when it fills
                // the picture.
                const std::size_t have = std::min(in.size() - from, room);
                std::memcpy(out.data() + to, in.data() + from, have);
                return have == room;
            }
            const std::size_t take = std::min(bytes, room);
            std::memcpy(out.data() + to, in.data() + from, take);
            // The input moves past the whole packet even when only part of it fitted; the loop
            // then ends because `to` has reached the end.
            from += bytes;
            to += take;
        }
    }
    // Input left over once the picture is full is ignored.
    return true;
}

std::array<std::uint8_t, kTargaHeaderSize> TrueColourTargaHeader(std::uint16_t width, std::uint16_t height,
                                                                 std::uint8_t depth) {
    // Type 2; every other field keeps TargaHeader's defaults.
    TargaHeader h;
    h.imageType = 2;
    h.width = width;
    h.height = height;
    h.depth = depth;
    return EncodeTargaHeader(h);
}

void Rgb888ToTarga16(const std::uint8_t* rgb, unsigned width, std::uint8_t* line) {
    for (unsigned x = 0; x < width; ++x, rgb += 3, line += 2) {
        const unsigned r = rgb[0], g = rgb[1], b = rgb[2];
        // Keeps the top 5 bits of each colour: blue in bits 0 to 4, green in 5 to 9 split across
        // both bytes, red in 10 to 14. E.g. pure red 255,0,0 gives the bytes 0x00, 0x7C.
        line[0] = static_cast<std::uint8_t>(((g >> 3) << 5 | b >> 3) & 0xFF);
        line[1] = static_cast<std::uint8_t>((r >> 3) << 2 | g >> 6);
    }
}

void Rgb888ToTarga32(const std::uint8_t* rgb, unsigned width, std::uint8_t* line) {
    for (unsigned x = 0; x < width; ++x, rgb += 3, line += 4) {
        line[0] = rgb[2];
        line[1] = rgb[1];
        line[2] = rgb[0];
        // Blue, green, red, then a zero fourth byte.
        line[3] = 0;
    }
}

// 0 marks an unsupported entry size, which ReadVistaColourMap refuses.
unsigned VistaEntryBytes(std::uint8_t entrySize) {
    switch (entrySize) {
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

unsigned VistaColourCount(const TargaHeader& header) {
    // Counts the entries below mapFirst too: first 16 with 240 entries gives 256.
    return header.colourMapType == 0 ? 0u : unsigned{header.mapFirst} + header.mapLength;
}

HeaderFault ReadVistaColourMap(std::span<const std::uint8_t> map, const TargaHeader& header, ClutTable& palette) {
    if (header.colourMapType == 0) return HeaderFault::None;
    const unsigned entryBytes = VistaEntryBytes(header.mapEntrySize);
    // Refused before anything is written when entries would land past the table's end.
    if (entryBytes == 0 || VistaColourCount(header) > palette.size()) return HeaderFault::BadFormat;
    for (unsigned i = 0; i < header.mapLength; ++i) {
        const std::size_t at = std::size_t{i} * entryBytes;
        // A map that ends early gives Short, with the entries so far already filled in.
        if (map.size() < at + entryBytes) return HeaderFault::Short;
        const std::uint8_t* e = map.data() + at;
        // Entries go at mapFirst + i; those below mapFirst are left as they were.
        ClutEntry& colour = palette[header.mapFirst + i];
        if (entryBytes == 2) {
            const unsigned low = e[0], high = e[1];
            colour.r = kFiveBitTable[(high & 0x7C) >> 2];
            colour.g = kFiveBitTable[(high & 3) << 3 | low >> 5];
            colour.b = kFiveBitTable[low & 0x1F];
        } else {
            // 3- and 4-byte entries store blue, green, red; a fourth byte is ignored.
            colour.b = e[0];
            colour.g = e[1];
            colour.r = e[2];
        }
        colour.present = 1;
    }
    return HeaderFault::None;
}

bool VistaPixelsToClutRows(std::span<const std::uint8_t> pixels, unsigned width, unsigned height,
                           std::size_t lineSize, std::span<std::uint8_t> out) {
    // Output rows are lineSize bytes apart and flipped from the file's bottom-up order; bytes past
    // width in each row are not written.
    if (lineSize < width || pixels.size() < std::uint64_t{width} * height ||
        out.size() < std::uint64_t{lineSize} * height)
        return false;
    if (width == 0) return true;
    for (std::size_t row = 0; row < height; ++row)
        std::memcpy(out.data() + row * lineSize, pixels.data() + (height - 1 - row) * std::size_t{width}, width);
    return true;
}

std::vector<std::uint8_t> EncodeVista(const ClutTable& palette, unsigned mapLength, std::uint16_t width,
                                      std::uint16_t height, std::span<const std::uint8_t> rows, std::size_t lineSize) {
    // Never more entries than the table holds.
    mapLength = std::min<unsigned>(mapLength, palette.size());
    std::vector<std::uint8_t> file;
    // The last row need not be padded: height 2, lineSize 320 and width 318 need 638 bytes. Too
    // few bytes gives an empty vector rather than a partial file.
    if (height > 0 && (lineSize < width || rows.size() < (height - 1) * lineSize + width)) return file;
    file.reserve(kTargaHeaderSize + 4 * mapLength + std::size_t{width} * height);
    TargaHeader h;
    h.colourMapType = 1;
    h.imageType = 1;
    h.mapLength = static_cast<std::uint16_t>(mapLength);
    h.mapEntrySize = 32;
    h.width = width;
    h.height = height;
    h.depth = 8;
    const auto header = EncodeTargaHeader(h);
    file.insert(file.end(), header.begin(), header.end());
    for (unsigned i = 0; i < mapLength; ++i) {
        const ClutEntry& c = palette[i];
        // Each entry is written as 4 bytes (blue, green, red, 0) to match mapEntrySize 32.
        file.insert(file.end(), {c.b, c.g, c.r, 0});
    }
    // Last row first, so the file is bottom-up; counting down with `row-- > 0` also writes nothing
    // when height is 0.
    for (std::size_t row = height; row-- > 0;) {
        const std::uint8_t* line = rows.data() + row * lineSize;
        file.insert(file.end(), line, line + width);
    }
    return file;
}

}  // namespace pixmill
