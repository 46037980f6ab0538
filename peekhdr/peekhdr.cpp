/*
 * Identifies a picture file by its content and counts the colours of its colour table.
 * IdentifyFile reads up to the first 64 KiB and passes the bytes to IdentifyBytes, which tries
 * PNG, JPEG, CD-i IMAG, ILBM/PBM, GIF and PCX in turn and finally Targa, which has no signature.
 * Every detector reads through a Bytes view and checks bounds with has() before each read. For
 * colour-mapped IMAG files whose palette lies beyond the bytes read, IdentifyFile seeks through
 * the file to find it. PEEKHDR_IDENTIFY wraps the result in a static record for the shell.
 */
#include "peekhdr/peekhdr.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace pixmill {
namespace {

// Enough for every header we look at, and for the chunk directory of an IFF picture whose
// palette comes before its pixels; a PLTE past this point is read by seeking (see below).
constexpr std::size_t kPeekBytes = 1 << 16;

// The number readers index without checking, so every caller tests has() first. has() compares
// count with size_ - offset, so offset plus count can never wrap.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t size() const { return size_; }
    bool has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }
    std::uint8_t u8(std::size_t at) const { return data_[at]; }
    std::uint16_t le16(std::size_t at) const { return std::uint16_t(data_[at] | data_[at + 1] << 8); }
    std::uint16_t be16(std::size_t at) const { return std::uint16_t(data_[at] << 8 | data_[at + 1]); }
    std::uint32_t be32(std::size_t at) const {
        return std::uint32_t(data_[at]) << 24 | std::uint32_t(data_[at + 1]) << 16 | std::uint32_t(data_[at + 2]) << 8 |
               data_[at + 3];
    }
    bool id(std::size_t at, const char* four) const { return has(at, 4) && std::memcmp(data_ + at, four, 4) == 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

InputInfo info(InputFormat format, std::uint32_t colours) {
    InputInfo result{};
    result.format = static_cast<std::uint16_t>(format);
    // Colour counts are clamped to 16 bits; 65536, for example, becomes 65535.
    result.colours = static_cast<std::uint16_t>(colours > 0xFFFF ? 0xFFFF : colours);
    return result;
}

// An IHDR type outside 1 to 10 makes identifyImag fail, and the detectors after it are then tried.
std::optional<InputFormat> imagFormatOf(std::uint16_t imageType) {
    switch (imageType) {
    case 1: return InputFormat::Rgb888Image;
    case 2: return InputFormat::Rgb555Image;
    case 3: return InputFormat::DyuvImage;
    case 4: return InputFormat::Clut8Image;
    case 5: return InputFormat::Clut7Image;
    case 6: return InputFormat::Clut4Image;
    case 7: return InputFormat::Clut3Image;
    case 8: return InputFormat::Rl7Image;
    case 9: return InputFormat::Rl3Image;
    case 10: return InputFormat::PaletteFile;
    default: return std::nullopt;
    }
}

// Only printable ASCII passes. This is how the odd-size check tells a chunk identifier from a pad
// byte.
bool plausibleId(const Bytes& b, std::size_t at) {
    if (!b.has(at, 4)) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (b.u8(at + i) < 0x20 || b.u8(at + i) > 0x7E) return false;
    return true;
}

// Walks the chunks of the first IMAG form for IHDR and PLTE. Chunk sizes are padded to even
// by the IFF rule, but some writers leave an odd palette unpadded; the next identifier tells.
std::optional<InputInfo> identifyImag(const Bytes& b) {
    std::size_t at = 0;
    // A CAT wrapper puts its first FORM at 12; the CAT length at 4 is not checked.
    if (b.id(0, "CAT ")) {
        if (!b.id(8, "IMAG") || !b.id(12, "FORM")) return std::nullopt;
        at = 12;
    }
    if (!b.id(at, "FORM") || !b.id(at + 8, "IMAG")) return std::nullopt;
    // The form's end is computed in 64 bits so a huge length cannot wrap. Chunks past that end are
    // not read.
    const std::uint64_t formEnd = std::uint64_t(at) + 8 + b.be32(at + 4);
    std::size_t chunk = at + 12;
    std::optional<InputFormat> format;
    std::uint32_t colours = 0;
    while (b.has(chunk, 8) && chunk < formEnd) {
        const std::uint32_t size = b.be32(chunk + 4);
        if (b.id(chunk, "IHDR") && size >= 14 && b.has(chunk + 8, 14)) {
            // The image type is the fourth big-endian word of IHDR's data, after width, line size
            // and height.
            format = imagFormatOf(b.be16(chunk + 8 + 6));
            if (!format) return std::nullopt;
        } else if (b.id(chunk, "PLTE") && size >= 4 && b.has(chunk + 8, 4)) {
            // PLTE data starts with the first entry's index and then the entry count; the count is
            // taken as the number of colours.
            colours = b.be16(chunk + 8 + 2);
        } else if (b.id(chunk, "IDAT")) {
            break;  // the header chunks come first
        }
        std::uint64_t next = std::uint64_t(chunk) + 8 + size;
        // Example: a PLTE of size 19 ends at chunk+27. If the four bytes there are not printable,
        // the walk moves to chunk+28 instead.
        if ((size & 1) && !plausibleId(b, std::size_t(next))) ++next;
        // A chunk that would start beyond the bytes read ends the walk. colours may then stay 0,
        // and IdentifyFile looks further by seeking.
        if (next >= b.size()) break;
        chunk = std::size_t(next);
    }
    if (!format) return std::nullopt;
    return info(*format, colours);
}

std::optional<InputInfo> identifyIlbm(const Bytes& b) {
    if (!b.id(0, "FORM") || !(b.id(8, "ILBM") || b.id(8, "PBM "))) return std::nullopt;
    std::size_t chunk = 12;
    std::uint32_t planes = 0, colours = 0;
    bool header = false;
    while (b.has(chunk, 8)) {
        const std::uint32_t size = b.be32(chunk + 4);
        if (b.id(chunk, "BMHD") && size >= 20 && b.has(chunk + 8, 20)) {
            header = true;
            // The plane count is byte 8 of BMHD's data.
            planes = b.u8(chunk + 8 + 8);
        } else if (b.id(chunk, "CMAP")) {
            // CMAP holds three bytes per colour, so a 96-byte map gives 32 colours.
            colours = size / 3;
        } else if (b.id(chunk, "BODY")) {
            break;
        }
        // ILBM chunks always skip their pad byte, without the plausibility test IMAG needs.
        const std::uint64_t next = std::uint64_t(chunk) + 8 + size + (size & 1);
        if (next >= b.size()) break;
        chunk = std::size_t(next);
    }
    // Deeper pictures (24-bit ILBM) have no colour table the bridge could map.
    if (!header || planes == 0 || planes > 8) return std::nullopt;
    // Without a CMAP the count follows from the planes; 5 planes, for example, give 32.
    if (colours == 0) colours = 1u << planes;
    return info(InputFormat::Ilbm, colours);
}

std::optional<InputInfo> identifyGif(const Bytes& b) {
    // The 13 bytes cover the signature, screen size and packed field. Only GIF87a and GIF89a pass.
    if (!b.has(0, 13) || !(b.id(0, "GIF8") && (b.u8(4) == '7' || b.u8(4) == '9') && b.u8(5) == 'a'))
        return std::nullopt;
    const std::uint8_t packed = b.u8(10);
    // Bit 7 of the packed field flags a global table of 2 << n entries, where n is the low three
    // bits; n = 7 gives 256.
    if (packed & 0x80) return info(InputFormat::Gif, 2u << (packed & 7));
    // No global table: the first picture's own table counts.
    std::size_t at = 13;
    while (b.has(at, 1)) {
        const std::uint8_t tag = b.u8(at);
        // 0x2C opens an image descriptor. Its packed field at offset 9 describes a local table in
        // the same way.
        if (tag == 0x2C) {
            if (!b.has(at, 10)) break;
            const std::uint8_t local = b.u8(at + 9);
            return info(InputFormat::Gif, (local & 0x80) ? 2u << (local & 7) : 0);
        }
        // Any tag other than an extension (0x21), the trailer for example, ends the search with 0
        // colours.
        if (tag != 0x21 || !b.has(at, 2)) break;
        at += 2;  // extension: skip its sub-blocks
        while (b.has(at, 1) && b.u8(at) != 0) at += 1 + b.u8(at);
        ++at;
    }
    return info(InputFormat::Gif, 0);
}

std::optional<InputInfo> identifyPcx(const Bytes& b) {
    // The whole 128-byte header must be present: byte 0 is 0x0A, the version at most 5 and the
    // encoding at most 1.
    if (!b.has(0, 128) || b.u8(0) != 0x0A || b.u8(1) > 5 || b.u8(2) > 1) return std::nullopt;
    const unsigned bits = b.u8(3), planes = b.u8(65);
    if (bits == 0 || planes == 0) return std::nullopt;
    // The window's right and bottom edges may not lie left of or above its left and top edges.
    if (b.le16(8) < b.le16(4) || b.le16(10) < b.le16(6)) return std::nullopt;
    // Depth is bits times planes. For example, 1 bit with 4 planes gives 16 colours, while 8 bits
    // with 3 planes gives 24 and is refused.
    const unsigned depth = bits * planes;
    if (depth > 8) return std::nullopt;  // true-colour PCX is not a picture the bridge converts
    return info(InputFormat::Pcx, 1u << depth);
}

std::optional<InputInfo> identifyTarga(const Bytes& b) {
    if (!b.has(0, 18)) return std::nullopt;
    const unsigned mapType = b.u8(1), imageType = b.u8(2);
    // Map length at byte 5, entry size at byte 7, width and height at bytes 12 and 14, pixel depth
    // at byte 16; the words are little-endian.
    const unsigned mapLength = b.le16(5), mapEntryBits = b.u8(7);
    const unsigned width = b.le16(12), height = b.le16(14), depth = b.u8(16);
    if (mapType > 1 || width == 0 || height == 0) return std::nullopt;
    // A colour-mapped picture counts as many colours as its map has entries.
    if (imageType == 1 && mapType == 1 && depth == 8 && mapLength > 0 &&
        (mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32))
        return info(InputFormat::TargaColourMapped, mapLength);
    // True-colour pictures report 0 colours.
    if ((imageType == 2 || imageType == 10 || imageType == 100) && (depth == 16 || depth == 24 || depth == 32))
        return info(InputFormat::TargaTrueColour, 0);
    return std::nullopt;
}

// PNG by its signature and IHDR; a palette picture counts the entries of its PLTE.
std::optional<InputInfo> identifyPng(const Bytes& b) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 29 bytes are needed: the signature, IHDR's length and type, and its 13 data bytes.
    if (!b.has(0, 8 + 8 + 13)) return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i)
        if (b.u8(i) != kSignature[i]) return std::nullopt;
    if (!b.id(12, "IHDR")) return std::nullopt;
    std::uint32_t colours = 0;
    // Byte 25 is IHDR's colour type, and 3 marks an indexed picture.
    if (b.u8(16 + 9) == 3) {
        std::size_t chunk = 8;
        // Chunks are walked from the end of the signature, at most 64 of them, stopping at the
        // first IDAT.
        for (int guard = 0; guard < 64 && b.has(chunk, 8); ++guard) {
            // A PNG chunk is its length, then its type.
            const std::uint32_t size = b.be32(chunk);
            if (b.id(chunk + 4, "PLTE")) {
                colours = size / 3;
                break;
            }
            if (b.id(chunk + 4, "IDAT")) break;
            // Besides its data, each chunk spends 12 bytes on length, type and CRC.
            const std::uint64_t next = std::uint64_t(chunk) + 12 + size;
            if (next >= b.size()) break;
            chunk = std::size_t(next);
        }
    }
    return info(InputFormat::Png, colours);
}

// JPEG by its start-of-image marker and the marker after it.
std::optional<InputInfo> identifyJpeg(const Bytes& b) {
    // At least four bytes are required, and the first three are checked.
    if (!b.has(0, 4) || b.u8(0) != 0xFF || b.u8(1) != 0xD8 || b.u8(2) != 0xFF) return std::nullopt;
    return info(InputFormat::Jpeg, 0);
}

// The palette of an IMAG file can stand behind a long chunk; look it up by seeking.
void findLatePalette(std::FILE* file, InputInfo& found) {
    std::uint8_t head[16];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, 16, file) != 16) return;
    // With a CAT wrapper the first chunk inside FORM IMAG sits at 24 (12 for CAT, 12 for FORM);
    // otherwise at 12.
    long at = std::memcmp(head, "CAT ", 4) == 0 ? 24 : 12;
    for (int guard = 0; guard < 4096; ++guard) {
        std::uint8_t chunk[12];
        if (std::fseek(file, at, SEEK_SET) != 0 || std::fread(chunk, 1, 12, file) != 12) return;
        const Bytes c(chunk, 12);
        const std::uint32_t size = c.be32(4);
        if (c.id(0, "PLTE")) {
            // The entry count is the second word of PLTE's data, which is byte 10 of the 12 read.
            found.colours = c.be16(10);
            return;
        }
        // Chunks are padded to even. The next <= at test stops the walk if the long arithmetic
        // wraps, and the guard caps it at 4096 chunks.
        const long next = at + 8 + long(size) + long(size & 1);
        if (next <= at) return;
        at = next;
    }
}

}  // namespace

std::optional<InputInfo> IdentifyBytes(const std::uint8_t* data, std::size_t size) {
    const Bytes b(data, size);
    // The detectors with signatures come first; Targa accepts many headers and so comes last.
    if (auto found = identifyPng(b)) return found;
    if (auto found = identifyJpeg(b)) return found;
    if (auto found = identifyImag(b)) return found;
    if (auto found = identifyIlbm(b)) return found;
    if (auto found = identifyGif(b)) return found;
    if (auto found = identifyPcx(b)) return found;
    return identifyTarga(b);  // no magic number: the last guess
}

std::optional<InputInfo> IdentifyFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> head(kPeekBytes);
    // head shrinks to what was actually read, so a short or empty file is identified from its real
    // bytes.
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::optional<InputInfo> found = IdentifyBytes(head.data(), head.size());
    const bool colourMappedImag = found && (found->format == std::uint16_t(InputFormat::Clut8Image) ||
                                            found->format == std::uint16_t(InputFormat::Clut7Image) ||
                                            found->format == std::uint16_t(InputFormat::Rl7Image));
    // The seek applies only to colour-mapped IMAG types with no palette found, and only when the
    // buffer was filled, since only then can the file go on. findLatePalette reuses the file that
    // is still open.
    if (colourMappedImag && found->colours == 0 && head.size() == kPeekBytes) findLatePalette(file, *found);
    std::fclose(file);
    return found;
}

}  // namespace pixmill

extern "C" const pixmill::PeekRecord* PEEKHDR_IDENTIFY(const char* path) {
    // Static storage: the returned record, and the info it points to, are overwritten by the next
    // call.
    static pixmill::InputInfo info{};
    static pixmill::PeekRecord record;
    // A null path gives null without opening anything.
    const std::optional<pixmill::InputInfo> found = path ? pixmill::IdentifyFile(path) : std::nullopt;
    if (!found) return nullptr;
    info = *found;
    record = pixmill::PeekRecord{};
    record.info = &info;
    return &record;
}
