/*
 * Converts one line of pixels between the two-bank RGB555 layout and packed R, G, B bytes, in
 * either direction, optionally exchanging blue's middle bits for bugged hardware and, towards
 * RGB555, dithering each component before it is cut to five bits.
 */
#include "pixmill/tools/rgb/rgb555.h"

namespace pixmill {

void Rgb555LineToRgb888(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                        std::span<std::uint8_t> rgb, int width, bool bugged) {
    const std::uint8_t* a = first.data();
    const std::uint8_t* c = second.data();
    std::uint8_t* out = rgb.data();
    for (int x = 0; x < width; ++x) {
        std::uint8_t b = c[x] & 0x1F;
        if (bugged) b = BlueExchange(b);
        out[0] = std::uint8_t(((a[x] >> 2) & 0x1F) << 3);
        // Green's five bits are split between the banks: the top two are the low bits of the first
        // byte and the low three are bits 5 to 7 of the second, so a = 0x03 and c = 0xE0 give
        // green 0xF8.
        out[1] = std::uint8_t((a[x] & 3) << 6 | ((c[x] >> 5) & 7) << 3);
        out[2] = std::uint8_t(b << 3);
        out += 3;
    }
}

void Rgb888LineToRgb555(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> first,
                        std::span<std::uint8_t> second, int width, bool bugged, DitherGenerator* dither) {
    const std::uint8_t* in = rgb.data();
    std::uint8_t* a = first.data();
    std::uint8_t* c = second.data();
    for (int x = 0; x < width; ++x, in += 3) {
        std::uint8_t r = in[0], g = in[1], bl = in[2];
        if (dither) {
            r = dither->dither(r);
            g = dither->dither(g);
            bl = dither->dither(bl);
        }
        std::uint8_t b = bl >> 3;
        if (bugged) b = BlueExchange(b);
        a[x] = std::uint8_t((r >> 3) << 2 | g >> 6);
        c[x] = std::uint8_t((g & 0xF8) << 2 | b);
    }
}

}  // namespace pixmill
