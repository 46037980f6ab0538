// Reading image files whatever their kind: CD-i IMAG files (in a CAT or a bare FORM), RT files
// (RTHD/CLMP/RAST chunks) and raster files (magic 0x59A66A95, little-endian 16-bit header).
//
// ImageOpen reads the whole file into memory in one go and describes it; the palette, the DYUV
// start values and the pixel data are then copied out on request into the caller's buffers.
// Every offset and size taken from the file is checked against the bytes really there, so a
// malformed file gives a failure value (-1 or null, errno -1), never a read outside a buffer.
//
// Typical use in a tool:
//     ImageHandle image = ImageOpen(source);            // null: "Open error"
//     if (ImageClassOf(*image) != ImageClass::Rgb888)   // "Bad file format"
//     std::vector<std::uint8_t> pixels(ImageBankSize(*image));
//     if (ImageReadData(*image, pixels, {}) < 0)        // "Read Error"
//     ImageClose(std::move(image));
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pixmill/image/clut_table.h"

namespace pixmill {

// The layer's own code for the pixel layout of an image (not the IHDR picture type).
enum class ImageClass : int {
    None = 0,    // an RT header of a kind this layer does not know
    Clut4 = 3,   // two 4-bit indices per byte
    Clut7 = 4,   // one index byte per pixel
    Clut8 = 5,   // one index byte per pixel; also palette-only images
    Bits3 = 6,   // CLUT3 and RL3
    Rl7 = 7,     // RL7 run-length coding
    Dyuv = 8,    // one byte per pixel
    Rgb555 = 9,  // two banks of one byte per pixel (one bank in RT files)
    Rgb888 = 12, // R, G, B bytes per pixel
};

enum class ImageKind : int { Raster = 0, Rt = 1, Imag = 2 };

// Largest file ImageOpen reads; far above any CD-i picture, it keeps a bogus name (a device, a
// huge unrelated file) from exhausting memory.
inline constexpr std::uint64_t kMaxImageFileSize = 256u << 20;

// An image file opened for reading. The fields follow the file as the scan found it; the
// readers check them again against the file before they copy anything.
struct ImageDesc {
    ImageKind kind = ImageKind::Raster;
    ImageClass imageClass = ImageClass::None;
    int banks = 0;
    int width = 0;
    int height = 0;
    int depth = 0;                     // bits per pixel as the file states it
    std::uint32_t dataSize = 0;        // pixel bytes, all banks together, at most what the file holds
    std::uint32_t colourMapLength = 0; // raster files: bytes of colour map
    std::uint32_t palettePosition = 0; // 0: no palette
    std::int32_t lineSize = 0;         // bytes per line of one bank
    std::uint32_t dataPosition = 0;    // 0: no pixel data
    std::uint32_t secondBankPosition = 0;  // raster files
    std::uint32_t lineStartsPosition = 0;  // YUVS data, 0: none
    std::uint8_t startY = 0, startU = 0, startV = 0;

    // The data chunk claimed more bytes than the file holds: reading the data fails.
    bool dataTruncated = false;
    std::vector<std::uint8_t> file;  // the whole file
};

using ImageHandle = std::unique_ptr<ImageDesc>;

// Null when the file cannot be read or is not an image this layer knows (errno -1 for the
// cases found here, the C library's number when the file itself cannot be read).
ImageHandle ImageOpen(const char* name);
// The same over bytes already in memory (tests, fuzzing, files read by other means).
ImageHandle ImageOpenBytes(std::vector<std::uint8_t> bytes);
// Releases the descriptor; 0 (also for null). The file was closed when it was read.
int ImageClose(ImageHandle image);

inline int ImageWidth(const ImageDesc& image) { return image.width; }
inline int ImageHeight(const ImageDesc& image) { return image.height; }
inline std::int32_t ImageLineSize(const ImageDesc& image) { return image.lineSize; }
inline std::uint32_t ImageDataSize(const ImageDesc& image) { return image.dataSize; }
inline ImageClass ImageClassOf(const ImageDesc& image) { return image.imageClass; }
inline int ImageBanks(const ImageDesc& image) { return image.banks; }

// Line size of one bank for that width and class: RGB888 3w; CLUT4 (w + 1) / 2 rounded up to a
// multiple of 4; CLUT7, CLUT8, DYUV, RGB555 w rounded up to a multiple of 4; -1 for the
// run-length classes, any other class, or a negative width.
std::int32_t LineSizeFor(std::int64_t width, ImageClass imageClass);

// Bytes that ImageReadData puts into each bank buffer: height x line size for the classes with
// lines, the data size for the run-length classes; 0 when the class cannot be read.
std::uint32_t ImageBankSize(const ImageDesc& image);

// Reads the palette into the entries from the first index on (never past entry 255), marking
// each present; entries not read keep what the caller had. Returns the number of entries
// stored, or -1 (no palette, short file, RT colour map, raster colour map over 256 entries).
int ImageReadClut(const ImageDesc& image, ClutTable& clut);

// DYUV only, else -1: the height when the file has a start triple per line, else 1.
int ImageStartCount(const ImageDesc& image);
// Stores the start triples (3 bytes each) and returns their number, or -1 (not DYUV, buffer
// too small, short file). RT files: 1 and nothing stored.
int ImageReadStarts(const ImageDesc& image, std::span<std::uint8_t> triples);

// False when the file holds less pixel data than the image needs (every bank in full), so that
// ImageReadData must fail; true for a picture without pixels. A reader asks this before it
// allocates its buffers from what the header claims: a short file claiming a huge picture is a
// read error, not a huge allocation.
bool ImageHoldsData(const ImageDesc& image);

// Copies ImageBankSize bytes into the first buffer and, for two-bank images, as many into the
// second. 0, or -1 when the class cannot be read, a buffer is smaller than a bank, or the file
// holds less pixel data than the image needs ("Read Error").
int ImageReadData(const ImageDesc& image, std::span<std::uint8_t> first, std::span<std::uint8_t> second);

}  // namespace pixmill
