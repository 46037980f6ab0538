/*
 * Reads and writes IFF ILBM and PBM pictures held in memory. ReadIlbm walks the chunks inside the
 * FORM: BMHD fills the header, CMAP the palette, and BODY is handed to DecodeIlbmBody.
 * DecodeIlbmBody unpacks each row with UnpackByteRun1 when the header's compression byte is
 * non-zero, and merges bit planes into one byte per pixel. WriteIlbm goes the other way, writing
 * FORM ILBM with BMHD, CMAP, an unpacked planar BODY and CAMG, using the plane count the header
 * gives, which PlanesFor can derive from the pixels.
 */
#include "pixmill/bridge/ilbm_codec.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pixmill/runtime/output.h"

namespace pixmill::rudad {
namespace {

bool isId(const std::uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

// Byte k of the result is 1 when bit 7 - k of the plane byte is set: one plane byte spread
// over eight pixels at once.
struct SpreadTable {
    std::uint64_t value[256];
    // Built at compile time through constexpr kSpread. For example, b = 0x81 has bits 7 and 0 set,
    // so bytes 0 and 7 of the value are 1, giving 0x0100000000000001.
    constexpr SpreadTable() : value() {
        for (int b = 0; b < 256; ++b) {
            std::uint64_t v = 0;
            for (int k = 0; k < 8; ++k)
                if (b & (0x80 >> k)) v |= std::uint64_t(1) << (8 * k);
            value[b] = v;
        }
    }
};
constexpr SpreadTable kSpread;

}  // namespace

// Controls 0..127 copy the next control + 1 bytes, controls 129..255 repeat the next byte 257 -
// control times (254 gives 3 copies), and 128 does nothing. It returns early when the source runs
// out, leaving the rest of `out` as it was.
void UnpackByteRun1(ByteSource& in, std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const int control = in.byte();
        if (control < 0) return;
        if (control < 128) {
            const std::size_t count = std::size_t(control) + 1;
            const std::size_t take = std::min(count, n - done);
            const std::size_t got = in.read(out + done, take);
            done += got;
            if (got < take) return;
            // Literal bytes past `n` are skipped so the next row starts at the right place in the
            // stream. An over-long repeat needs no skip, since its value byte is already consumed.
            in.skip(count - take);
        } else if (control > 128) {
            const int value = in.byte();
            if (value < 0) return;
            const std::size_t count = std::min<std::size_t>(257 - control, n - done);
            std::memset(out + done, value, count);
            done += count;
        }
    }
}

void DecodeIlbmBody(std::span<const std::uint8_t> body, const BitmapHeader& header, bool chunky,
                    std::uint8_t* pixels) {
    const std::size_t width = header.width;
    ByteSource in(body);
    const bool packed = header.compression != 0;
    if (chunky) {
        // PBM rows are not padded to an even length; with a mask one byte more is unpacked.
        const std::size_t n = header.masking != 0 ? width + 1 : width;
        std::vector<std::uint8_t> row(n + 1);
        for (std::size_t y = 0; y < header.height; ++y) {
            if (packed)
                UnpackByteRun1(in, row.data(), n);
            else
                in.read(row.data(), width);
            std::memcpy(pixels + y * width, row.data(), width);
            // Messages are pumped on rows 0, 16, 32 and so on.
            if ((y & 15) == 0) PumpMessages();
        }
        return;
    }
    const std::size_t rowBytes = PlaneRowBytes(header.width);
    std::vector<std::uint8_t> plane(rowBytes);
    std::vector<std::uint64_t> spread(rowBytes);  // eight pixels per word
    // Each row holds its colour planes, then the mask plane when the masking byte says so.
    const unsigned planesInRow = header.planes + (header.masking == kMaskHasMask ? 1 : 0);
    for (std::size_t y = 0; y < header.height; ++y) {
        std::fill(spread.begin(), spread.end(), 0);
        for (unsigned p = 0; p < planesInRow; ++p) {
            // Cleared for each plane, so a short or ended body leaves zero bits rather than the
            // previous plane's.
            std::fill(plane.begin(), plane.end(), 0);
            if (packed)
                UnpackByteRun1(in, plane.data(), rowBytes);
            else
                in.read(plane.data(), rowBytes);
            // The mask plane is still read so that the stream stays aligned, but it adds nothing
            // to the pixels.
            if (p >= header.planes) continue;  // the mask
            // Every byte of a spread value is 0 or 1, so shifting by p puts plane p into bit p of
            // each pixel. ReadIlbm only decodes with at most 8 planes, so the shift stays inside
            // the byte. A pixel set in planes 0 and 2 gets the value 5.
            for (std::size_t i = 0; i < rowBytes; ++i) spread[i] |= kSpread.value[plane[i]] << p;
        }
        std::uint8_t* row = pixels + y * width;
        for (std::size_t x = 0; x < width; x += 8) {
            std::uint8_t eight[8];
            std::memcpy(eight, &spread[x / 8], 8);
            // The last group of eight is cut to the row's width.
            std::memcpy(row + x, eight, std::min<std::size_t>(8, width - x));
        }
        if ((y & 15) == 0) PumpMessages();
    }
}

void ReadIlbm(std::span<const std::uint8_t> file, IlbmPicture& picture, ReadEvents& events,
              std::size_t maxPictureBytes) {
    ByteSource in(file);
    std::uint32_t length;
    // The four bytes before the length are skipped without being compared.
    in.skip(4);
    if (!in.be32(length)) return;
    // Signed, because taking away a padded chunk size can push it below zero, which ends the loop.
    std::int64_t remaining = length;
    BitmapHeader bodyHeader;  // the header the pixels were decoded with
    PixelBudget budget(maxPictureBytes);
    while (remaining > 3 && !in.atEnd()) {
        std::uint8_t id[4];
        if (in.read(id, 4) < 4) break;
        remaining -= 4;
        // Type IDs carry no size and are taken wherever they appear, so the last one read decides
        // between planar and chunky.
        if (isId(id, "ILBM") || isId(id, "PBM ")) {
            picture.chunky = isId(id, "PBM ");
            continue;
        }
        std::uint32_t size;
        if (!in.be32(size)) break;
        const std::uint64_t padded = std::uint64_t(size) + (size & 1);
        remaining -= 4 + std::int64_t(padded);
        const std::size_t start = in.pos();
        if (isId(id, "BMHD")) {
            // A BMHD shorter than 20 bytes leaves the missing fields 0.
            std::uint8_t h[20] = {};
            in.read(h, std::min<std::uint32_t>(size, 20));
            BitmapHeader& b = picture.header;
            b.width = std::uint16_t(h[0] << 8 | h[1]);
            b.height = std::uint16_t(h[2] << 8 | h[3]);
            b.x = std::uint16_t(h[4] << 8 | h[5]);
            b.y = std::uint16_t(h[6] << 8 | h[7]);
            b.planes = h[8];
            b.masking = h[9];
            b.compression = h[10];
            b.pad = h[11];
            b.transparent[0] = h[12];
            b.transparent[1] = h[13];
            b.xAspect = h[14];
            b.yAspect = h[15];
            b.pageWidth = std::uint16_t(h[16] << 8 | h[17]);
            b.pageHeight = std::uint16_t(h[18] << 8 | h[19]);
            picture.hasHeader = true;
            events.dimensions(b.width, b.height, b.planes);
        } else if (isId(id, "CMAP")) {
            // A palette has room for 256 entries; a longer colour map keeps its first 256.
            picture.palette.fill(0);
            const std::size_t keep = std::min<std::size_t>(size, 768);
            in.read(picture.palette.data(), keep);
            // For example, a size of 48 gives 16 colours, and a size of 800 is cut to 768, giving
            // 256.
            picture.colours = static_cast<std::uint16_t>(keep / 3);
            picture.hasPalette = true;
        } else if (isId(id, "BODY")) {
            const BitmapHeader& b = picture.header;
            const std::uint64_t bytes = std::uint64_t(b.width) * b.height;
            // A body needs a header before it, a picture of at least one pixel and planes
            // that fit a byte per pixel.
            if (picture.hasHeader && bytes > 0 && (picture.chunky || b.planes <= 8)) {
                auto pixels = budget.alloc(bytes);
                if (!pixels) {
                    events.error(RudError::MemoryWorkspace, static_cast<std::uint32_t>(bytes));
                } else {
                    // The body is cut to the bytes the file really holds. A later BODY replaces
                    // the pixels of an earlier one.
                    const std::size_t bodySize = std::min<std::size_t>(size, in.left());
                    picture.pixels = std::move(*pixels);
                    picture.hasPixels = true;
                    bodyHeader = b;
                    DecodeIlbmBody(file.subspan(start, bodySize), b, picture.chunky, picture.pixels.data());
                }
            }
        } else if (!(isId(id, "CAMG") || isId(id, "CRNG") || isId(id, "DPPS") || isId(id, "GRAB") ||
                     isId(id, "DPPV") || isId(id, "TINY"))) {
            events.error(RudError::UnknownFormType, std::string_view(reinterpret_cast<const char*>(id), 4));
        }
        // Every chunk ends at its start plus its padded size, whatever its handler read. Unknown
        // chunks are reported and then skipped the same way.
        in.seek(start);
        in.skip(padded);
    }
    // A header that comes after the body does not describe it.
    if (picture.hasPixels) picture.header = bodyHeader;
}

unsigned PlanesFor(std::span<const std::uint8_t> pixels) {
    std::uint8_t highest = 0;
    // For example, {3, 5} ORs to 7, which gives 3 planes. All-zero or empty pixels give 0.
    for (std::uint8_t p : pixels) highest |= p;  // same bit length as the maximum
    unsigned planes = 0;
    while (highest >> planes) ++planes;
    return planes;
}

std::vector<std::uint8_t> WriteIlbm(const BitmapHeader& header, std::span<const std::uint8_t, 768> palette,
                                    const std::uint8_t* pixels) {
    const std::uint32_t width = header.width;
    const std::uint32_t rowBytes = PlaneRowBytes(width);
    const unsigned planes = header.planes;
    // 2^planes entries of 3 bytes, rounded up to even: 8 planes give 768, and 0 planes give 3,
    // rounded to 4.
    std::uint32_t mapSize = (1u << planes) * 3;
    mapSize += mapSize & 1;
    std::uint32_t bodySize = rowBytes * planes * header.height;
    bodySize += bodySize & 1;
    ByteSink sink;
    sink.bytes().reserve(68 + mapSize + bodySize + 12);
    sink.putId("FORM");
    // The 60 bytes are ILBM (4), BMHD with its header (28), the CMAP and BODY headers (8 each) and
    // the whole CAMG chunk (12).
    sink.be32(mapSize + bodySize + 60);
    sink.putId("ILBM");
    sink.putId("BMHD");
    sink.be32(20);
    sink.be16(header.width);
    sink.be16(header.height);
    sink.be16(header.x);
    sink.be16(header.y);
    sink.put(header.planes);
    sink.put(header.masking);
    sink.put(header.compression);
    sink.put(header.pad);
    sink.put(header.transparent[0]);
    sink.put(header.transparent[1]);
    sink.put(header.xAspect);
    sink.put(header.yAspect);
    sink.be16(header.pageWidth);
    sink.be16(header.pageHeight);
    sink.putId("CMAP");
    sink.be32(mapSize);
    sink.put(palette.first(std::min<std::size_t>(mapSize, 768)));
    // Only reached when more than 8 planes ask for a map larger than the palette.
    for (std::uint32_t i = 768; i < mapSize; ++i) sink.put(0);
    sink.putId("BODY");
    sink.be32(bodySize);
    auto& out = sink.bytes();
    const std::size_t bodyStart = out.size();
    // The resize zero-fills, so an odd body's pad byte is 0.
    out.resize(bodyStart + bodySize, 0);
    std::uint8_t* body = out.data() + bodyStart;
    // Each row is copied into a buffer 15 pixels longer, so the last plane byte reads zeros.
    std::vector<std::uint8_t> row(std::size_t(rowBytes) * 8 + 16, 0);
    for (std::uint32_t y = 0; y < header.height; ++y) {
        // Bytes past the width are never written, so they stay zero for every row.
        std::memcpy(row.data(), pixels + std::size_t(y) * width, width);
        for (unsigned p = 0; p < planes; ++p) {
            for (std::uint32_t i = 0; i < rowBytes; ++i) {
                std::uint64_t eight;
                std::memcpy(&eight, row.data() + i * 8, 8);
                // Bit p of eight pixels gathered into one byte, the leftmost pixel in bit 7.
                const std::uint64_t bits = (eight >> p) & 0x0101010101010101ull;
                *body++ = static_cast<std::uint8_t>((bits * 0x8040201008040201ull) >> 56);
            }
        }
        if ((y & 15) == 0) PumpMessages();
    }
    sink.putId("CAMG");
    sink.be32(4);
    for (std::uint8_t b : {0x00, 0x00, 0x40, 0x00}) sink.put(b);
    return std::move(out);
}

}  // namespace pixmill::rudad
