// Writing CD-i IMAG files, one writer per kind of image.
//
// Each writer takes the whole image in memory and writes a CAT of type IMAG holding one FORM of
// type IMAG, all sizes known before the first byte. Pixel data is laid out line after line with
// the line size of LineSizeFor. A writer returns 0 on success and -1 on failure (errno -1 for a
// bad argument: a size out of the 16-bit range, a buffer smaller than the image it describes);
// a file that failed half-way stays on disk as far as it was written.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "pixmill/iff/image_type.h"
#include "pixmill/image/clut_table.h"

namespace pixmill {

// The IPAR chunk of a DYUV picture: x and y offset, pixel aspect, width, height, two spare
// fields, then six bytes (all big-endian in the file).
struct IparRecord {
    std::array<std::uint16_t, 8> fields{};
    std::array<std::uint8_t, 6> bytes{};
};

// Creates the file (or cuts it to length 0) and closes it again, so a tool learns before it
// converts that it can write its destination. The descriptor number it had, or -1.
int ImageTestCreate(const char* name);

// A colour-mapped picture. The palette written is the first run of present entries among the
// first `entries` of the table (entries after a gap are lost). `dataSize` bytes of `data` are
// written; a data size of 0 makes a palette-only picture (type PLTE, no IDAT).
int ImageWriteClut(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> data,
                   int entries, int bitsPerPixel, std::uint32_t dataSize, ImageType type);

// height x line size bytes of pixels each, with 256, 128 and 16 palette entries considered.
int ImageWriteClut8(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> pixels);
int ImageWriteClut7(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> pixels);
int ImageWriteClut4(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> pixels);
// Run-length pictures: all of `coded` is written.
int ImageWriteRl7(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> coded);
int ImageWriteRl3(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> coded);

// DYUV with one start triple for the picture; `ipar` may be null (no IPAR chunk).
int ImageWriteDyuv(const char* name, int width, int height, std::array<std::uint8_t, 3> start,
                   std::span<const std::uint8_t> pixels, const IparRecord* ipar);
// DYUV with a start triple per line (3 x height bytes) in a YUVS chunk.
int ImageWriteDyuvEach(const char* name, int width, int height, std::span<const std::uint8_t> starts,
                       std::span<const std::uint8_t> pixels, const IparRecord* ipar);

// height x 3 x width bytes R, G, B.
int ImageWriteRgb888(const char* name, int width, int height, std::span<const std::uint8_t> pixels);
// Two banks of height x (width rounded up to a multiple of 4) bytes.
int ImageWriteRgb555(const char* name, int width, int height, std::span<const std::uint8_t> first,
                     std::span<const std::uint8_t> second);

}  // namespace pixmill
