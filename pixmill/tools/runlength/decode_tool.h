// The body the two run-length decoding tools share: read a run-length picture, decode it line
// by line into a colour-mapped picture, and write that.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "pixmill/image/clut_table.h"
#include "pixmill/image/image.h"

namespace pixmill {

struct RunLengthDecoding {
    ImageClass source;       // the class the source must have
    ImageClass destination;  // the colour-mapped class written (its line size)
    // Decodes the coded data into height lines of lineSize bytes; false for incorrect data.
    std::function<bool(std::span<const std::uint8_t> coded, int width, int height, std::size_t lineSize,
                       std::span<std::uint8_t> pixels)>
        decode;
    int (*write)(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> pixels);
};

bool DecodeRunLengthPicture(const RunLengthDecoding& decoding, const char* source, const char* destination);

}  // namespace pixmill
