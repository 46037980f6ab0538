// Targa pictures as bytes: the 18-byte header, the true-colour pixel layouts, run-length packets,
// and the 8-bit colour-mapped variant ("Vista"). Plain functions over buffers; the tools do the
// file handling and the talking.
//
// Every file is taken as stored bottom row first, whatever its descriptor says: 32-bit files are
// accepted with any descriptor (alpha bits, top-left origin) and still read bottom row first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pixmill/image/clut_table.h"

namespace pixmill {

inline constexpr std::size_t kTargaHeaderSize = 18;

struct TargaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t colourMapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapEntrySize = 0;  // bits
    std::uint16_t xOrigin = 0;
    std::uint16_t yOrigin = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 0;  // bits per pixel
    std::uint8_t descriptor = 0;
};

// The fields that the given bytes reach (a short buffer leaves the rest at 0).
TargaHeader ParseTargaHeader(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, kTargaHeaderSize> EncodeTargaHeader(const TargaHeader& header);

// The header is read byte by byte and judged as it goes: the image type after the third byte,
// the size line is printed after the seventeenth, then the depth and the descriptor. A check
// tells how far it got, so the tool prints the size line exactly when it would have.
enum class HeaderFault { None, Short, BadFormat };
struct HeaderCheck {
    HeaderFault fault = HeaderFault::None;
    bool sizeKnown = false;  // width, height and depth were read
};

// True-colour files: types 2, 10 (run-length) and 100 (read as 2); depths 16, 24, 32; the
// descriptor 0 or 8, 1 with depth 16, anything with depth 32.
HeaderCheck CheckTrueColourHeader(std::span<const std::uint8_t> bytes, TargaHeader& header);
// Colour-mapped files: type 1, depth 8, descriptor 0.
HeaderCheck CheckColourMappedHeader(std::span<const std::uint8_t> bytes, TargaHeader& header);

// Bytes of the colour map that follows the image ID: whole bytes per entry, so 15- and 16-bit
// entries take two. 0 when there is no map.
std::uint64_t TargaColourMapBytes(const TargaHeader& header);
// Offset of the pixel data (header, image ID, colour map).
std::uint64_t TargaPixelOffset(const TargaHeader& header);

// Bytes per file line of a true-colour picture: depth / 8 × width.
std::uint64_t TargaLineBytes(const TargaHeader& header);

// The five-bit channel expanded to eight bits, i × 255 / 31 rounded.
extern const std::array<std::uint8_t, 32> kFiveBitTable;

// Converts the picture's file lines (height lines of TargaLineBytes, last picture row first)
// into top-first RGB888 rows of 3 × width bytes. Sizes are the caller's to get right; a
// buffer too small for them gives false and nothing is written.
bool TargaPixelsToRgb888(std::span<const std::uint8_t> pixels, unsigned width, unsigned height,
                         unsigned depth, std::span<std::uint8_t> rgb);
// One line of file pixels to one RGB888 row (width pixels).
void TargaLineToRgb888(const std::uint8_t* line, unsigned width, unsigned depth, std::uint8_t* rgb);

// The most bytes that run-length packets of this many input bytes can expand to.
std::uint64_t TargaRleMaxExpansion(std::uint64_t compressedBytes);
// Expands run-length packets until `out` is full. A packet header h holds (h & 0x7F) + 1
// pixels: bit 7 set, one pixel repeated; clear, that many pixels as they follow. A packet that
// reaches past the end of `out` is cut there. False when the input ends before `out` is full;
// the input is never read past its end.
bool ExpandTargaRle(std::span<const std::uint8_t> in, unsigned bytesPerPixel, std::span<std::uint8_t> out);

// The header rgbtotga writes: uncompressed type 2, no ID, no map, origin 0, descriptor 0.
std::array<std::uint8_t, kTargaHeaderSize> TrueColourTargaHeader(std::uint16_t width, std::uint16_t height,
                                                                 std::uint8_t depth);
// One RGB888 row (width pixels) to a file line: 16 bits as 0RRRRRGG GGGBBBBB little-endian,
// 32 bits as B, G, R, 0.
void Rgb888ToTarga16(const std::uint8_t* rgb, unsigned width, std::uint8_t* line);
void Rgb888ToTarga32(const std::uint8_t* rgb, unsigned width, std::uint8_t* line);

// ---- Colour-mapped ("Vista") pictures

// Bytes per colour map entry that can be read: 2 (15 or 16 bits), 3 (24), 4 (32); 0 for any
// other entry size, which cannot be read.
unsigned VistaEntryBytes(std::uint8_t entrySize);
// Reads a colour map (starting at `map`, which must hold TargaColourMapBytes bytes for a full
// read) into entries first .. first + length - 1 and marks them present. BadFormat when the
// entries would run past 256 or their size cannot be read; Short when `map` ends early.
HeaderFault ReadVistaColourMap(std::span<const std::uint8_t> map, const TargaHeader& header, ClutTable& palette);
// The number of colours a map gives: its first index plus its length (0 with no map).
unsigned VistaColourCount(const TargaHeader& header);

// Turns width × height unpadded, bottom-first index rows into top-first rows lineSize apart.
// `out` must hold height × lineSize bytes (false otherwise); the padding is left as it is.
bool VistaPixelsToClutRows(std::span<const std::uint8_t> pixels, unsigned width, unsigned height,
                           std::size_t lineSize, std::span<std::uint8_t> out);

// A whole colour-mapped Targa file: type 1, a map of `mapLength` 32-bit entries from index 0
// (B, G, R, 0 of palette entries 0 .. mapLength - 1), 8-bit pixels bottom row first taken
// from top-first rows lineSize apart. `rows` must hold (height - 1) × lineSize + width bytes.
std::vector<std::uint8_t> EncodeVista(const ClutTable& palette, unsigned mapLength, std::uint16_t width,
                                      std::uint16_t height, std::span<const std::uint8_t> rows, std::size_t lineSize);

}  // namespace pixmill
