// Small IMAG files made byte by byte for the run-length tool tests, including broken ones.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pixmill::testing {

struct ImagSpec {
    int width = 0;
    int height = 0;
    int type = 5;  // ImageType
    int depth = 8;
    std::vector<std::uint8_t> palette;  // R, G, B per entry from index 0; none when empty
    std::vector<std::uint8_t> data;     // the IDAT contents; no IDAT when absent and !forceData
    std::optional<std::uint32_t> dataSizeField;  // an IDAT size that lies
    bool forceData = false;
};

inline void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void PutBe16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void PutId(std::vector<std::uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

inline std::vector<std::uint8_t> MakeImag(const ImagSpec& spec) {
    std::vector<std::uint8_t> chunks;
    PutId(chunks, "IHDR");
    PutBe32(chunks, 14);
    PutBe16(chunks, static_cast<unsigned>(spec.width));
    PutBe16(chunks, static_cast<unsigned>(spec.width));
    PutBe16(chunks, static_cast<unsigned>(spec.height));
    PutBe16(chunks, static_cast<unsigned>(spec.type));
    PutBe16(chunks, static_cast<unsigned>(spec.depth));
    chunks.insert(chunks.end(), {0, 16, 128, 128});
    if (!spec.palette.empty()) {
        const std::size_t n = spec.palette.size() / 3;
        const std::size_t padded = (spec.palette.size() + 1) & ~std::size_t{1};
        PutId(chunks, "PLTE");
        PutBe32(chunks, static_cast<std::uint32_t>(padded + 4));
        PutBe16(chunks, 0);
        PutBe16(chunks, static_cast<unsigned>(n));
        chunks.insert(chunks.end(), spec.palette.begin(), spec.palette.end());
        if (padded != spec.palette.size()) chunks.push_back(0);
    }
    if (!spec.data.empty() || spec.forceData) {
        PutId(chunks, "IDAT");
        PutBe32(chunks, spec.dataSizeField.value_or(static_cast<std::uint32_t>(spec.data.size())));
        chunks.insert(chunks.end(), spec.data.begin(), spec.data.end());
        if (spec.data.size() % 2) chunks.push_back(0);
    }
    std::vector<std::uint8_t> file;
    PutId(file, "CAT ");
    PutBe32(file, static_cast<std::uint32_t>(chunks.size() + 16));
    PutId(file, "IMAG");
    PutId(file, "FORM");
    PutBe32(file, static_cast<std::uint32_t>(chunks.size() + 4));
    PutId(file, "IMAG");
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

// A grey ramp of n entries.
inline std::vector<std::uint8_t> GreyPalette(int n) {
    std::vector<std::uint8_t> p;
    for (int i = 0; i < n; ++i) p.insert(p.end(), 3, static_cast<std::uint8_t>(i * 2));
    return p;
}

}  // namespace pixmill::testing
