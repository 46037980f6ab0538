// PNG and JPEG pictures over buffers in memory, through libpng and libjpeg-turbo.
//
// Every picture comes out as 8-bit RGB, whatever the file holds: palette and grey pictures are
// expanded, 16-bit samples scaled to 8 bits (rounded), transparency (an alpha channel or a
// tRNS colour) composited over black. No gamma or colour-profile correction is made: the
// samples are taken as the file stores them, as every other reader of the kit does.
//
// The libraries report errors through longjmp. The decoders keep that jump inside small
// functions that hold no C++ object with a destructor, so it never skips one; what the caller
// sees is a result and a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pixmill/image/clut_table.h"

namespace pixmill {

// Decoded pixels are refused above this size, as a failed allocation would be.
inline constexpr std::size_t kMaxDecodedBytes = std::size_t(256) << 20;

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // height x 3 x width bytes, top row first
    // What the file held, for the tools' progress lines.
    int bitDepth = 0;       // bits per sample (PNG), or 8
    int channels = 0;       // colour components in the file: 1 grey, 3 colour, 4 CMYK
    bool palette = false;   // PNG colour type 3
    bool alpha = false;     // an alpha channel or a transparent colour was composited
    bool interlaced = false;   // PNG Adam7 / progressive JPEG
    int paletteEntries = 0;
};

struct DecodeResult {
    bool ok = false;
    bool tooLarge = false;  // the picture is over the limit: "Not enough memory"
    std::string message;    // the library's complaint when !ok
    std::string warning;    // a complaint the decoder went on after (JPEG)
};

bool IsPngSignature(std::span<const std::uint8_t> file);
bool IsJpegSignature(std::span<const std::uint8_t> file);

// Every PNG colour type, bit depth and interlace. Pictures wider or higher than 65535 pixels
// (more than a picture file of the kit can state) are refused.
DecodeResult DecodePng(std::span<const std::uint8_t> file, DecodedPicture& picture,
                       std::size_t maxBytes = kMaxDecodedBytes);
// Baseline, progressive, grey and CMYK JPEG. A file that ends early fails (the library would
// fill the rest with grey); other recoverable complaints are kept as the warning.
DecodeResult DecodeJpeg(std::span<const std::uint8_t> file, DecodedPicture& picture,
                        std::size_t maxBytes = kMaxDecodedBytes);

// An 8-bit RGB PNG of height x 3 x width bytes. Empty on failure (a size out of range).
std::vector<std::uint8_t> EncodePngRgb(int width, int height, std::span<const std::uint8_t> rgb);
// A palette PNG: `indices` holds height lines of `lineSize` bytes, one index per pixel; the
// palette is the table's first `entries` colours (absent entries black). Bit depth 8, or 4, 2,
// 1 when the palette is that small.
std::vector<std::uint8_t> EncodePngPalette(int width, int height, std::span<const std::uint8_t> indices,
                                           std::size_t lineSize, const ClutTable& clut, int entries);

}  // namespace pixmill
