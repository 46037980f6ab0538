/*
 * Reads and writes version-5 PCX pictures in memory, converting to and from one byte per pixel.
 * ReadPcx checks the header and takes the palette either from the header or from the block at the
 * end of the file. It then allocates width x height bytes and decodes each line, or each plane of
 * a line, through DecodePcxLine, spreading bit planes or packed pixels into whole bytes. WritePcx
 * builds a header, run-length codes every line or plane with EncodePcxLine and always appends the
 * end-of-file palette. Both directions call PumpMessages every 16 rows.
 */
#include "pixmill/bridge/pcx_codec.h"

#include <algorithm>
#include <cstring>

#include "pixmill/runtime/output.h"

namespace pixmill::rudad {

void DecodePcxLine(ByteSource& in, std::uint8_t* line, std::size_t n) {
    std::memset(line, 0, n);
    std::size_t done = 0;
    while (done < n) {
        int c = in.byte();
        // Missing data reads as 0xFF, itself a run marker of 63, so each missing pair fills up to
        // 63 bytes and the loop always ends.
        if (c < 0) c = 0xFF;
        if ((c & 0xC0) == 0xC0) {
            int v = in.byte();
            if (v < 0) v = 0xFF;
            // Example: 0xC3 0x07 writes three 7s. The count is cut at the line's end, and 0xC0
            // writes nothing yet still consumes two bytes.
            const std::size_t count = std::min<std::size_t>(c & 0x3F, n - done);
            std::memset(line + done, v, count);
            done += count;
        } else {
            line[done++] = static_cast<std::uint8_t>(c);
        }
    }
}

bool ReadPcx(std::span<const std::uint8_t> file, PcxPicture& picture, ReadEvents& events,
             std::size_t maxPictureBytes) {
    if (file.size() < kPcxHeaderSize) return false;
    std::copy_n(file.begin(), kPcxHeaderSize, picture.header.bytes.begin());
    const PcxHeader& h = picture.header;
    if (h.manufacturer() != 10 || h.version() != 5) return false;
    const unsigned bits = h.bitsPerPixel();
    const unsigned planes = h.planes();
    // Only layouts whose pixels fit one byte: 1 to 8 bit planes, or one plane of packed 2-,
    // 4- or 8-bit pixels.
    const bool planar = bits == 1 && planes >= 1 && planes <= 8;
    const bool packed = (bits == 2 || bits == 4 || bits == 8) && planes == 1;
    if (!planar && !packed) return false;

    // The end palette is found only by position: byte 12 exactly 769 bytes before the end of the
    // file.
    const bool endPalette = file.size() >= kPcxHeaderSize + 769 && file[file.size() - 769] == 12;
    // Packed 2- and 4-bit files carry their colours in the header unless an end-of-file
    // palette is there; 8-bit files must have one.
    if (bits == 1 || (bits < 8 && !endPalette)) {
        picture.palette.fill(0);
        std::copy_n(h.bytes.begin() + 16, 48, picture.palette.begin());
        // The header holds 16 RGB entries (48 bytes), and the rest of the palette stays zero. Four
        // planes give 16 colours; eight planes give 256, of which only the first 16 come from the
        // header.
        picture.colours = static_cast<std::uint16_t>(1u << (bits == 1 ? planes : bits));
    } else {
        if (!endPalette) return false;
        std::copy_n(file.end() - 768, 768, picture.palette.begin());
        picture.colours = static_cast<std::uint16_t>(1u << bits);
    }
    picture.hasPalette = true;

    const std::int32_t width = h.width();
    const std::int32_t height = h.height();
    events.dimensions(width, height, -1);
    // Still true: the palette is usable and the dimensions have already been reported, only the
    // pixels are missing.
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return true;  // no pixels
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height);
    auto pixels = AllocBytes(bytes, maxPictureBytes);
    if (!pixels) {
        events.error(RudError::MemoryImage, static_cast<std::uint32_t>(bytes));
        return true;
    }
    picture.pixels = std::move(*pixels);
    picture.hasPixels = true;

    ByteSource in(file, kPcxHeaderSize);
    const std::size_t lineBytes = h.bytesPerLine();
    std::vector<std::uint8_t> line(lineBytes + 1);
    const std::size_t w = static_cast<std::size_t>(width);
    // bytesPerLine may be smaller or larger than the width, so only the smaller part is copied;
    // bytes past the width are padding.
    const std::size_t usable = std::min(lineBytes, w);
    for (std::size_t y = 0; y < std::size_t(height); ++y) {
        std::uint8_t* row = picture.pixels.data() + y * w;
        if (in.atEnd()) {
            // Past the end every line decodes to bytes 0xFF, so the rows that are left are
            // known without decoding them (a header's line length must not cost more work
            // than the file holds).
            std::uint8_t value = 0xFF;
            std::size_t covered = usable;
            if (bits == 1) {
                // A line of all-0xFF planes sets every bit, so for example 4 planes give pixel
                // value 15.
                value = static_cast<std::uint8_t>((1u << planes) - 1);
                covered = std::min(w, lineBytes * 8);
            } else if (bits < 8) {
                value = static_cast<std::uint8_t>((1u << bits) - 1);
                // Example: 2-bit pixels with 10 bytes per line cover at most 40 pixels.
                covered = std::min(w, lineBytes * (8 / bits));
            }
            for (std::size_t r = y; r < std::size_t(height); ++r)
                std::memset(picture.pixels.data() + r * w, value, covered);
            break;
        }
        if (bits == 8) {
            DecodePcxLine(in, line.data(), lineBytes);
            std::memcpy(row, line.data(), usable);
        } else if (bits == 1) {
            // Plane j supplies bit j of each pixel, with the leftmost pixel in the highest bit of
            // each byte.
            for (unsigned j = 0; j < planes; ++j) {
                DecodePcxLine(in, line.data(), lineBytes);
                const std::size_t covered = std::min(w, lineBytes * 8);
                for (std::size_t x = 0; x < covered; ++x)
                    row[x] |= static_cast<std::uint8_t>(((line[x >> 3] >> (7 - (x & 7))) & 1) << j);
            }
        } else {
            // Packed 2- or 4-bit pixels, the leftmost in the highest bits of its byte.
            DecodePcxLine(in, line.data(), lineBytes);
            const unsigned perByte = 8 / bits;
            const std::size_t covered = std::min(w, lineBytes * perByte);
            const unsigned mask = (1u << bits) - 1;
            for (std::size_t x = 0; x < covered; ++x) {
                // Example with 2-bit pixels, 4 to a byte: x=1 shifts by 4, x=3 by 0.
                const unsigned shift = 8 - bits * (1 + unsigned(x % perByte));
                row[x] = static_cast<std::uint8_t>((line[x / perByte] >> shift) & mask);
            }
        }
        // Every 16 rows, starting with row 0.
        if ((y & 15) == 0) PumpMessages();
    }
    return true;
}

void EncodePcxLine(const std::uint8_t* line, std::size_t n, std::vector<std::uint8_t>& out) {
    std::size_t p = 0;
    while (p < n) {
        // k successive equal pairs from p, both bytes of each pair inside the line, up to 63.
        std::size_t k = 0;
        while (k < 63 && p + k + 1 < n && line[p + k + 1] == line[p + k]) ++k;
        if (k >= 1) {
            // k is at most 63, so 0xC0 + k always fits the six-bit count field.
            out.push_back(static_cast<std::uint8_t>(0xC0 + k));
            out.push_back(line[p]);
            p += k;
        } else {
            // A byte with both top bits set would read as a run marker, so it is written as a run
            // of one (0xC1) followed by the byte.
            if ((line[p] & 0xC0) == 0xC0) out.push_back(0xC1);
            out.push_back(line[p]);
            ++p;
        }
    }
}

std::vector<std::uint8_t> WritePcx(std::uint16_t width, std::uint16_t height, std::uint16_t colours,
                                   std::span<const std::uint8_t, 768> palette, const std::uint8_t* pixels) {
    PcxHeader h;
    // Planar output uses one plane per colour, with as many planes as colours.
    const bool planar = colours < 5;
    const unsigned planes = planar ? colours : 1;
    // Planar lines round the width up to whole bytes, for example width 10 gives 2 bytes.
    const std::uint32_t lineBytes = planar ? (std::uint32_t(width) + 7) / 8 : width;
    h.bytes[0] = 10;
    h.bytes[1] = 5;
    h.bytes[2] = 1;
    h.bytes[3] = planar ? 1 : 8;
    // The minimum fields stay 0, so the header stores width - 1 and height - 1 as the maximum
    // coordinates.
    h.set(8, std::uint32_t(width) - 1);
    h.set(10, std::uint32_t(height) - 1);
    // Only planar files take their colours from the header; 8-bit files rely on the end palette.
    if (planar) std::copy_n(palette.begin(), 48, h.bytes.begin() + 16);
    h.bytes[65] = static_cast<std::uint8_t>(planes);
    h.set(66, lineBytes);
    h.set(68, 1);

    std::vector<std::uint8_t> out(h.bytes.begin(), h.bytes.end());
    // Room for the header, a run-free 8-bit body and the 769-byte end palette.
    out.reserve(kPcxHeaderSize + std::size_t(width) * height + 769);
    std::vector<std::uint8_t> plane(lineBytes);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + y * width;
        if (!planar) {
            EncodePcxLine(row, width, out);
        } else {
            for (unsigned j = 0; j < planes; ++j) {
                std::fill(plane.begin(), plane.end(), 0);
                for (std::size_t x = 0; x < width; ++x)
                    if ((row[x] >> j) & 1) plane[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                EncodePcxLine(plane.data(), lineBytes, out);
            }
        }
        if ((y & 15) == 0) PumpMessages();
    }
    // Marker 12 and then 768 palette bytes: the used entries followed by zeros, so 16 colours give
    // 48 bytes and 720 zeros.
    out.push_back(12);
    const std::size_t used = std::min<std::size_t>(colours, 256) * 3;
    out.insert(out.end(), palette.begin(), palette.begin() + used);
    out.resize(out.size() + (768 - used), 0);
    return out;
}

}  // namespace pixmill::rudad
