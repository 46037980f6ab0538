// DYUV coding: the delta tables, the quantiser, the colour conversions and the line coder and
// decoder shared by rgbtodyu, dyutorgb and dyucut.
//
// A DYUV line starts from a start triple (Y, U, V); each pair of pixels is two bytes of four
// 4-bit delta codes: byte 0 = U code << 4 | first Y code, byte 1 = V code << 4 | second Y code.
// Every component value is the previous one plus the code's delta, modulo 256.
//
// Everything here works on buffers only: no files, no text. The per-pixel paths run on tables
// made once per process from the plain formulas below, so the two always agree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pixmill {

struct Yuv {
    std::uint8_t y = 16, u = 128, v = 128;
    friend bool operator==(const Yuv&, const Yuv&) = default;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Yuv kDefaultDyuvStart{16, 128, 128};

// The three lookup tables of the sixteen delta codes.
struct DyuvTables {
    std::array<std::uint8_t, 16> deltaByCode{};
    std::array<std::uint8_t, 256> codeByDifference{};   // difference (target - previous) mod 256
    std::array<std::uint8_t, 256> deltaByDifference{};
};

constexpr DyuvTables BuildDyuvTables() {
    // Each code's delta and the last difference it stands for; the ranges run on without gap.
    constexpr std::uint8_t delta[16] = {0, 1, 4, 9, 16, 27, 44, 79, 128, 177, 212, 229, 240, 247, 252, 255};
    constexpr int last[16] = {0, 2, 6, 12, 21, 35, 61, 99, 156, 194, 220, 234, 243, 249, 253, 255};
    DyuvTables tables;
    int code = 0;
    for (int difference = 0; difference < 256; ++difference) {
        if (difference > last[code]) ++code;
        tables.codeByDifference[difference] = static_cast<std::uint8_t>(code);
        tables.deltaByDifference[difference] = delta[code];
    }
    for (int c = 0; c < 16; ++c) tables.deltaByCode[c] = delta[c];
    return tables;
}

inline constexpr DyuvTables kDyuvTables = BuildDyuvTables();

// The delta code that takes `previous` nearest to `target`. When the nearest delta would wrap
// across the 0/255 border (rebuilt value more than 28 away from the target as plain numbers),
// the next smaller step in the target's direction is taken instead.
constexpr std::uint8_t DyuvQuantise(std::uint8_t previous, std::uint8_t target) {
    const int difference = (target - previous) & 0xFF;
    int code = kDyuvTables.codeByDifference[difference];
    const int rebuilt = (previous + kDyuvTables.deltaByDifference[difference]) & 0xFF;
    const int miss = rebuilt - target;
    if (miss < -28 || miss > 28) code += target > previous ? -1 : 1;
    return static_cast<std::uint8_t>(code);
}

// RGB to luminance and colour differences; the CCIR variant gives studio-range values.
constexpr Yuv RgbToYuv(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool ccir) {
    // x / 65536 truncated toward zero, also for negative x.
    auto hi = [](std::int32_t x) { return x < 0 ? -(-x >> 16) : x >> 16; };
    auto clamp = [](std::int32_t x) { return static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
    const std::int32_t y = (19595 * r + 38470 * g + 7471 * b) >> 16;
    if (!ccir) return {static_cast<std::uint8_t>(y), clamp(hi((b - y) * 36962) + 128), clamp(hi((r - y) * 46727) + 128)};
    // U and V still come from the full-range luminance.
    const std::int32_t studioY = ((16829 * r + 33039 * g + 6416 * b) >> 16) + 16;
    return {static_cast<std::uint8_t>(studioY), static_cast<std::uint8_t>(hi((b - y) * 32469) + 128),
            static_cast<std::uint8_t>(hi((r - y) * 41046) + 128)};
}

// YUV back to RGB. Every division truncates on its own; G is computed from the clamped R and B.
constexpr Rgb YuvToRgb(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    auto clamp = [](std::int32_t x) { return static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
    const std::int32_t b = clamp(y + ((u - 128) * 1733) / 1000);
    const std::int32_t r = clamp(y + ((v - 128) * 1371) / 1000);
    const std::int32_t g = clamp(((y + (-299 * r) / 1000 - (114 * b) / 1000) * 1000) / 587);
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// DYUV line size: the width rounded up to a multiple of 4.
constexpr std::size_t DyuvLineSize(std::size_t width) { return (width + 3) & ~std::size_t{3}; }

// Codes one line of `width` RGB888 pixels (width even; an odd last pixel is not coded) into
// width / 2 pairs at `dyuv`, starting from `start`. Returns the decoder state after the last
// pair, which the encoder tracks exactly, so errors do not pile up along the line.
Yuv EncodeDyuvLine(const std::uint8_t* rgb, std::size_t width, Yuv start, bool ccir, std::uint8_t* dyuv);

// Decodes width / 2 pairs from `dyuv` into `width` RGB888 pixels (width even) from `start`.
void DecodeDyuvLine(const std::uint8_t* dyuv, std::size_t width, Yuv start, std::uint8_t* rgb);

// Whole images. `rgb` holds height lines of 3 * width bytes, `dyuv` height lines of
// DyuvLineSize(width) bytes (the padding bytes are left as they are). In per-line mode each
// line starts from its own first pixel and `starts` receives one triple per line; otherwise
// every line starts from `global`. False when a buffer is too small for the picture.
// `lineHook`, when given, runs once before each line (the tools let the message pump run there).
using DyuvLineHook = void (*)();
bool EncodeDyuvImage(std::span<const std::uint8_t> rgb, std::size_t width, std::size_t height, bool ccir,
                     bool perLine, Yuv global, std::span<std::uint8_t> dyuv, std::span<Yuv> starts,
                     DyuvLineHook lineHook = nullptr);

// `dyuvLineSize` is the stored line size; `starts` holds one triple for the image or one per
// line. False when a buffer is too small or the starts are neither.
bool DecodeDyuvImage(std::span<const std::uint8_t> dyuv, std::size_t dyuvLineSize, std::size_t width,
                     std::size_t height, std::span<const Yuv> starts, std::span<std::uint8_t> rgb,
                     DyuvLineHook lineHook = nullptr);

}  // namespace pixmill
