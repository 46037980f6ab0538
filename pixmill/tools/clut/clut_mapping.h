// Pixel work of the CLUT converters, over whole images in memory: RGB888 to CLUT indices with
// the one-dimensional error diffusion, CLUT indices back to RGB888, and CLUT4 packing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixmill/tools/clut/clut_tables.h"

namespace pixmill {

// Line size of a CLUT7/CLUT8 image: the width rounded up to a multiple of 4.
constexpr std::size_t ClutLineSize(std::size_t width) { return (width + 3) & ~std::size_t(3); }
// Line size of a CLUT4 image: half the width rounded up, then up to a multiple of 4.
constexpr std::size_t Clut4LineSize(std::size_t width) { return ClutLineSize((width + 1) / 2); }

inline constexpr int kMaxDitherCoefficient = 128;

// Maps `height` lines of `width` RGB888 pixels (source lines `sourceLineSize` bytes apart) to
// indices through the cube, writing lines of `ClutLineSize(width)` bytes whose ends are zero.
//
// coefficient 0: the cube byte of every pixel.
// 1..127: the error of each pixel, times coefficient / 256 truncated toward zero, is added to
//   the next pixel of the same line (clamped to 0..255); every line starts with no error.
// 128: half the error, rounded toward minus infinity, is carried; every line starts as if a
//   pixel (0, 0, 0) had just been mapped to entry 0.
void MapRgbToClut(const std::uint8_t* source, std::size_t sourceLineSize, int width, int height,
                  const WorkingClut& clut, const InverseClut& cube, int coefficient,
                  std::uint8_t* destination);

// Expands CLUT indices (lines of `sourceLineSize` bytes, `width` used) to RGB888 lines of
// 3 * width bytes.
void ExpandClutToRgb(const std::uint8_t* source, std::size_t sourceLineSize, int width, int height,
                     const WorkingClut& clut, std::uint8_t* destination);

// Packs CLUT7/CLUT8 lines (the whole source line, line ends included, two bytes at a time) into
// CLUT4 lines of Clut4LineSize(width) bytes, left pixel in the high nibble, the rest of each
// output line zero. Returns true when some source byte was above 15 (only its low four bits
// are kept).
bool PackClut4(const std::uint8_t* source, std::size_t sourceLineSize, int width, int height,
               std::uint8_t* destination);

}  // namespace pixmill
