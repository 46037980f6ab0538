/*
 * Reads and writes CD-i IMAG pictures in their IFF layout. ReadCdiClut walks a CAT or FORM file as
 * one flat chunk sequence and fills a CdiClutFile with header, parameters, palette and pixels. It
 * steps over nested FORM and IMAG identifiers, caps the pixel allocation with a PixelBudget and
 * reports through ReadEvents. WriteCdiClut and WriteCdiRgb888 build the same CAT, FORM IMAG
 * nesting around IHDR and IPAR, plus PLTE for colour-mapped output, then IDAT. The RGB writer
 * expands palette indices into byte triples.
 */
#include "pixmill/bridge/cdi_files.h"

#include <algorithm>
#include <cstring>

#include "pixmill/runtime/output.h"

namespace pixmill::rudad {
namespace {

bool isId(const std::uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

std::uint16_t be16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// IHDR's data is always 14 bytes: five big-endian words and the four dyuv bytes.
void putHeader(ByteSink& sink, const CdiImageHeader& h) {
    sink.putId("IHDR");
    sink.be32(14);
    sink.be16(h.width);
    sink.be16(h.lineSize);
    sink.be16(h.height);
    sink.be16(h.imageType);
    sink.be16(h.bitsPerPixel);
    for (std::uint8_t b : h.dyuv) sink.put(b);
}

// IPAR's 22 bytes are eight words followed by six bytes.
void putParameters(ByteSink& sink, const CdiImageParameters& p) {
    sink.putId("IPAR");
    sink.be32(22);
    for (std::uint16_t f : p.field) sink.be16(f);
    for (std::uint8_t b : p.bytes) sink.put(b);
}

}  // namespace

void ReadCdiClut(std::span<const std::uint8_t> file, CdiClutFile& clut, ReadEvents& events,
                 std::size_t maxPictureBytes) {
    ByteSource in(file);
    std::uint32_t length;
    // The outer length is the budget. remaining counts down as chunks are consumed, and the loop
    // stops once fewer than 4 bytes are left or the input ends.
    in.skip(4);  // CAT or FORM: not examined
    if (!in.be32(length)) return;
    std::int64_t remaining = length;
    bool haveHeader = false;
    CdiImageHeader pixelsHeader;  // the header the pixels were read with
    PixelBudget budget(maxPictureBytes);
    while (remaining > 3 && !in.atEnd()) {
        std::uint8_t id[4];
        if (in.read(id, 4) < 4) break;
        remaining -= 4;
        std::uint32_t size = 0;
        // IMAG identifiers and nested FORM headers are stepped over, so their chunks are read as
        // if they were at top level.
        if (isId(id, "IMAG")) continue;
        if (isId(id, "FORM")) {
            in.skip(4);  // the chunks inside are read by this same loop
            remaining -= 4;
            continue;
        }
        if (!in.be32(size)) break;
        if (isId(id, "IHDR")) {
            std::uint8_t h[14] = {};
            // IHDR's size field is not used: exactly 14 bytes are read, and 18 are counted
            // including the size word.
            in.read(h, 14);
            clut.header.width = be16At(h);
            clut.header.lineSize = be16At(h + 2);
            clut.header.height = be16At(h + 4);
            clut.header.imageType = be16At(h + 6);
            clut.header.bitsPerPixel = be16At(h + 8);
            std::copy_n(h + 10, 4, clut.header.dyuv);
            haveHeader = true;
            remaining -= 18;
        } else if (isId(id, "IPAR")) {
            std::uint8_t p[22] = {};
            in.read(p, 22);
            for (int i = 0; i < 8; ++i) clut.parameters.field[i] = be16At(p + 2 * i);
            std::copy_n(p + 16, 6, clut.parameters.bytes);
            // The 26 are 22 data bytes plus the size word.
            remaining -= 26;
        } else if (isId(id, "IDAT")) {
            const CdiImageHeader& h = clut.header;
            // IDAT's own size is ignored, and the amount comes from the latest header. For
            // example, a line size of 384 with 280 lines gives 107520 bytes, computed in 64 bits
            // so it cannot wrap.
            const std::uint64_t bytes = std::uint64_t(h.lineSize) * h.height;
            remaining -= 4 + std::int64_t(bytes);
            // Rows are cut from line-size-wide rows later, so a line size below the width
            // (or an empty picture) has nothing usable.
            if (!haveHeader || h.width == 0 || h.height == 0 || h.lineSize < h.width) {
                in.skip(bytes);
                continue;
            }
            // The budget refuses sizes over maxPictureBytes. The error then reports the size cast
            // to 32 bits, and the data is skipped.
            auto pixels = budget.alloc(bytes);
            if (!pixels) {
                events.error(RudError::MemoryImage, static_cast<std::uint32_t>(bytes));
                in.skip(bytes);
                continue;
            }
            events.dimensions(h.width, h.height, -1);
            // A later IDAT replaces the pixels of an earlier one, and pixelsHeader records the
            // header that sized them.
            clut.pixels = std::move(*pixels);
            clut.hasPixels = true;
            pixelsHeader = h;
            in.read(clut.pixels.data(), clut.pixels.size());
        } else if (isId(id, "PLTE")) {
            // first and entries are 16-bit words in the file. Reading them into 32-bit values
            // keeps first + entries from wrapping.
            std::uint32_t first = 0, entries = 0;
            in.be16(first);
            in.be16(entries);
            clut.paletteHeader = {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(entries)};
            const std::uint64_t data = std::uint64_t(entries) * 3;
            remaining -= 8 + std::int64_t(data);
            // The entries must end by entry 255. For example, first 16 with 16 entries gives a
            // paletteSize of 96: entries 0 to 15 stay zeroed and bytes 48 to 95 are read.
            if (first + entries <= 256) {
                clut.paletteSize = (first + entries) * 3;
                clut.palette.fill(0);
                in.read(clut.palette.data() + first * 3, data);
                clut.hasPalette = true;
            } else {
                in.skip(data);  // a palette past entry 255 has no room: refused
            }
            // Bytes past the entries, such as a pad byte, are skipped.
            if (std::uint64_t(size) > 4 + data) {
                in.skip(size - 4 - data);
                remaining -= std::int64_t(size - 4 - data);
            }
        } else {
            // Unknown chunks are skipped with their pad byte, as every IFF reader does.
            const std::uint64_t padded = std::uint64_t(size) + (size & 1);
            in.skip(padded);
            remaining -= 4 + std::int64_t(padded);
        }
    }
    // A header that comes after the image data does not describe it.
    if (clut.hasPixels) clut.header = pixelsHeader;
}

CdiImageParameters ParametersFor(std::uint16_t width, std::uint16_t height) {
    CdiImageParameters p;
    // Only fields 4 and 5 are set, to width and height; the rest keep CdiImageParameters'
    // defaults.
    p.field[4] = width;
    p.field[5] = height;
    return p;
}

std::vector<std::uint8_t> WriteCdiClut(const CdiImageHeader& header, const CdiImageParameters& parameters,
                                       const CdiPaletteHeader& paletteHeader,
                                       std::span<const std::uint8_t, 768> palette, const std::uint8_t* pixels) {
    const std::uint32_t d = std::uint32_t(header.lineSize) * header.height;
    // The palette bytes run from entry 0 to first + entries, capped at 768, which is 256 entries.
    const std::uint32_t e = std::min<std::uint32_t>((std::uint32_t(paletteHeader.first) + paletteHeader.entries) * 3, 768);
    // A palette of an odd number of bytes gets the pad byte IFF wants, counted in PLTE's size,
    // so that IDAT starts on an even offset; even palettes come out as always.
    const std::uint32_t pad = e & 1;
    ByteSink sink;
    // The whole file is 8 bytes more than the CAT length, and that is what is reserved.
    sink.bytes().reserve(96 + e + pad + d);
    sink.putId("CAT ");
    // The CAT length is the IMAG id (4), the FORM header (8) and the form's 76 + d + e + pad. The
    // form's 76 are its IMAG id 4, IHDR 22, IPAR 30, PLTE header and words 12, and IDAT header 8.
    sink.be32(d + e + pad + 88);
    sink.putId("IMAG");
    sink.putId("FORM");
    sink.be32(d + e + pad + 76);
    sink.putId("IMAG");
    putHeader(sink, header);
    putParameters(sink, parameters);
    sink.putId("PLTE");
    // PLTE's size includes the first and entries words. Five entries from 0, for example, give e =
    // 15, pad 1 and a size of 20.
    sink.be32(e + pad + 4);
    sink.be16(paletteHeader.first);
    sink.be16(paletteHeader.entries);
    sink.put(palette.first(e));
    if (pad) sink.put(0);
    sink.putId("IDAT");
    sink.be32(d);
    // d bytes are copied, so pixels must hold lineSize × height bytes.
    sink.put({pixels, d});
    return std::move(sink.bytes());
}

std::vector<std::uint8_t> WriteCdiRgb888(const CdiImageHeader& header, const CdiImageParameters& parameters,
                                         std::span<const std::uint8_t, 768> palette, const std::uint8_t* pixels) {
    const std::uint32_t pixelCount = std::uint32_t(header.width) * header.height;
    const std::uint32_t d = pixelCount * 3;  // the line size is width x 3, computed in 32 bits
    // A pad byte follows odd RGB data, while IDAT's size field stays d.
    const std::uint32_t pad = d & 1;
    ByteSink sink;
    auto& out = sink.bytes();
    out.reserve(84 + d + pad);
    sink.putId("CAT ");
    // Same layout as WriteCdiClut without PLTE: 76 = 4 + 8 + 64, where the form's 64 = 4 + 22 + 30
    // + 8.
    sink.be32(d + pad + 76);
    sink.putId("IMAG");
    sink.putId("FORM");
    sink.be32(d + pad + 64);
    sink.putId("IMAG");
    putHeader(sink, header);
    putParameters(sink, parameters);
    sink.putId("IDAT");
    sink.be32(d);
    const std::size_t start = out.size();
    // Resizing with 0 also writes the pad byte.
    out.resize(start + d + pad, 0);
    std::uint8_t* rgb = out.data() + start;
    for (std::uint32_t i = 0; i < pixelCount; ++i) {
        // Each index selects three palette bytes; an index of at most 255 stays within the 768.
        // pixels must hold width × height indices.
        const std::uint8_t* entry = palette.data() + pixels[i] * 3;
        *rgb++ = entry[0];
        *rgb++ = entry[1];
        *rgb++ = entry[2];
        // Messages are pumped every 65536 pixels, starting with the first, so the window keeps
        // responding during a large picture.
        if ((i & 0xFFFF) == 0) PumpMessages();
    }
    return std::move(out);
}

}  // namespace pixmill::rudad
