// GIF pictures (87a and 89a read, 87a written) over buffers in memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pixmill/bridge/rud_ad_files.h"

namespace pixmill::rudad {

struct GifPicture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t colours = 0;  // palette entries in use
    bool hasPalette = false;
    std::array<std::uint8_t, 768> palette{};
    bool hasPixels = false;
    std::vector<std::uint8_t> pixels;  // width x height indexes, row by row
};

// Reads a GIF file: false when its signature is not "GIF" or the thirteenth byte is not 0.
// Otherwise the picture holds what the file gave (the last image, the largest colour table);
// it is complete when both hasPalette and hasPixels are set. Extensions are skipped; an image
// of width or height 0 ends the reading.
bool ReadGif(std::span<const std::uint8_t> file, GifPicture& picture, ReadEvents& events,
             std::size_t maxPictureBytes = kMaxPictureBytes);

// Decodes one image's LZW data (from the minimum code size byte on) into `pixels`, in
// interlaced row order when asked; `pos` ends after the data's terminating empty sub-block.
// Pixels the data does not reach keep their value. False when the data ended without its end
// code (corrupt, short, or more pixels than the picture holds).
bool DecodeGifImage(std::span<const std::uint8_t> file, std::size_t& pos, std::uint8_t* pixels,
                    std::uint32_t width, std::uint32_t height, bool interlaced);

// The LZW image data of `count` pixels: minimum code size 8, sub-blocks of at most 255 bytes,
// the terminating empty sub-block.
void EncodeGifImage(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out);

// A whole GIF87a file: global table of the colours rounded up to a power of two (none for 0
// colours), one image at (0, 0), not interlaced.
std::vector<std::uint8_t> WriteGif(std::uint16_t width, std::uint16_t height, std::uint16_t colours,
                                   std::span<const std::uint8_t, 768> palette, const std::uint8_t* pixels);

// The table size a number of colours is written with (0, 2, 4, ... 256).
unsigned GifTableSize(unsigned colours);

}  // namespace pixmill::rudad
