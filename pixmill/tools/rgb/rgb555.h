// RGB555 pixel coding, both ways, one line at a time over plain buffers.
//
// A pixel is one byte in each of two banks; first bank byte high, they hold 0RRRRRGG GGGBBBBB.
// "Bugged hardware" exchanges bits 2 and 3 of the 5-bit blue value.
#pragma once

#include <cstdint>
#include <span>

namespace pixmill {

// The generator of the random dithering. Its state is not a setting: it goes on from call to
// call, so two runs over the same picture differ.
struct DitherGenerator {
    std::uint32_t state = 0x01614A15;

    std::uint32_t next() {
        const std::int32_t mixed = static_cast<std::int32_t>(state * 0x00967DE3u);
        state = ~static_cast<std::uint32_t>(mixed >> 1);  // arithmetic shift: the sign bit is copied
        return state;
    }
    // Rounds v up to the next multiple of 8 with probability ((v & 7) + 1) / 8, never above 248.
    std::uint8_t dither(std::uint8_t v) {
        const std::uint32_t random = next();
        const std::uint8_t down = v & 0xF8;
        return (random & 7) > (v & 7u) || v > 247 ? down : std::uint8_t(down + 8);
    }
};

// Exchanges bits 2 and 3 of a 5-bit blue value.
constexpr std::uint8_t BlueExchange(std::uint8_t b) {
    return std::uint8_t((b & ~0x0Cu) | (b & 4u) << 1 | (b & 8u) >> 1);
}

// width pixels: first and second bank bytes to R, G, B (low three bits 0).
void Rgb555LineToRgb888(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                        std::span<std::uint8_t> rgb, int width, bool bugged);
// width pixels of R, G, B to the two bank bytes; dithered at random when a generator is given.
void Rgb888LineToRgb555(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> first,
                        std::span<std::uint8_t> second, int width, bool bugged, DitherGenerator* dither);

}  // namespace pixmill
