// Small IMAG files made byte by byte for the run-length tool tests, including broken ones.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmill::testing {

// Describes one IMAG file for MakeImag; the defaults give type 5 at depth 8 with no palette and no
// data.
struct ImagFile {
    int width = 0;
    int height = 0;
    int type = 5;  // ImageType
    int depth = 8;
    std::vector<std::uint8_t> palette;  // R, G, B per entry from index 0; none when empty
    std::vector<std::uint8_t> data;     // the IDAT contents; no IDAT when absent and !forceData
    // When set, this is written as the IDAT size field in place of data.size(), while the chunk
    // still holds only the bytes of data, so the size can point past the end of the file.
    std::optional<std::uint32_t> dataSizeField;  // an IDAT size that lies
    // Writes an IDAT chunk even when data is empty, which gives a chunk with size field 0 unless
    // dataSizeField is also set.
    bool forceData = false;
};

// Most significant byte first, so 0x01020304 comes out as 01 02 03 04.
inline void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void PutBe16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
// Copies exactly four characters, which is why the id "CAT " carries its trailing space.
inline void PutId(std::vector<std::uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

// Chunks are built first because both outer headers need their length. The CAT size covers its
// "IMAG" id, the whole FORM header and the chunks (chunks + 16). The FORM size covers its own
// "IMAG" id and the chunks (chunks + 4).
inline std::vector<std::uint8_t> MakeImag(const ImagFile& file) {
    std::vector<std::uint8_t> chunks;
    PutId(chunks, "IHDR");
    // Fourteen bytes follow: five 16-bit fields (width written twice, then height, type and depth)
    // and four fixed bytes.
    PutBe32(chunks, 14);
    PutBe16(chunks, static_cast<unsigned>(file.width));
    PutBe16(chunks, static_cast<unsigned>(file.width));
    PutBe16(chunks, static_cast<unsigned>(file.height));
    PutBe16(chunks, static_cast<unsigned>(file.type));
    PutBe16(chunks, static_cast<unsigned>(file.depth));
    chunks.insert(chunks.end(), {0, 16, 128, 128});
    if (!file.palette.empty()) {
        const std::size_t n = file.palette.size() / 3;
        // Rounds the palette up to an even length: 4 entries are 12 bytes and stay 12, while 5
        // entries are 15 bytes and become 16 with one zero byte added below.
        const std::size_t padded = (file.palette.size() + 1) & ~std::size_t{1};
        PutId(chunks, "PLTE");
        // Counts the two 16-bit fields plus the padded entries, so 4 entries give 16.
        PutBe32(chunks, static_cast<std::uint32_t>(padded + 4));
        PutBe16(chunks, 0);
        PutBe16(chunks, static_cast<unsigned>(n));
        chunks.insert(chunks.end(), file.palette.begin(), file.palette.end());
        if (padded != file.palette.size()) chunks.push_back(0);
    }
    if (!file.data.empty() || file.forceData) {
        PutId(chunks, "IDAT");
        // The size leaves out the pad byte that is added below for odd-sized data.
        PutBe32(chunks, file.dataSizeField.value_or(static_cast<std::uint32_t>(file.data.size())));
        chunks.insert(chunks.end(), file.data.begin(), file.data.end());
        if (file.data.size() % 2) chunks.push_back(0);
    }
    std::vector<std::uint8_t> bytes;
    PutId(bytes, "CAT ");
    PutBe32(bytes, static_cast<std::uint32_t>(chunks.size() + 16));
    PutId(bytes, "IMAG");
    PutId(bytes, "FORM");
    PutBe32(bytes, static_cast<std::uint32_t>(chunks.size() + 4));
    PutId(bytes, "IMAG");
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    return bytes;
}

// A grey ramp of n entries.
inline std::vector<std::uint8_t> GreyPalette(int n) {
    std::vector<std::uint8_t> p;
    // Entry i is three bytes of 2 * i, so GreyPalette(4) gives 0,0,0, 2,2,2, 4,4,4, 6,6,6.
    for (int i = 0; i < n; ++i) p.insert(p.end(), 3, static_cast<std::uint8_t>(i * 2));
    return p;
}

}  // namespace pixmill::testing
