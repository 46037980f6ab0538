// The CD-i image files of rud_ad: CLUT7/CLUT8 files (read and written) and RGB888 files
// (written), a CAT of IMAG holding one IMAG FORM with IHDR, IPAR, PLTE and IDAT.
//
// These have their own small chunk code: the reader walks chunk IDs in one loop whether the
// file starts with CAT or FORM, and the writers put exactly the chunks below, all big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pixmill/bridge/rud_ad_files.h"

namespace pixmill::rudad {

struct CdiImageHeader {  // IHDR, 14 bytes
    std::uint16_t width = 0;
    std::uint16_t lineSize = 0;
    std::uint16_t height = 0;
    std::uint16_t imageType = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint8_t dyuv[4] = {0, 0, 0, 0};  // start-value kind and Y, U, V: written as 0
};

struct CdiImageParameters {  // IPAR, 22 bytes
    std::uint16_t field[8] = {};
    std::uint8_t bytes[6] = {};
};

struct CdiPaletteHeader {  // the first 4 bytes of PLTE
    std::uint16_t first = 0;
    std::uint16_t entries = 0;
};

struct CdiClutFile {
    CdiImageHeader header;
    CdiImageParameters parameters;
    CdiPaletteHeader paletteHeader;
    std::uint32_t paletteSize = 0;  // (first + entries) x 3 of the last PLTE read
    bool hasPalette = false;
    std::array<std::uint8_t, 768> palette{};
    bool hasPixels = false;
    std::vector<std::uint8_t> pixels;  // line size x height as stored
};

// Reads a CLUT file. A PLTE whose first index plus count passes 256 is refused (no palette
// from it); an IDAT before a usable IHDR gives no pixels. Complete when hasPalette and
// hasPixels are set.
void ReadCdiClut(std::span<const std::uint8_t> file, CdiClutFile& clut, ReadEvents& events,
                 std::size_t maxPictureBytes = kMaxPictureBytes);

// The image parameters these files carry for a picture: its width and height, all else 0.
CdiImageParameters ParametersFor(std::uint16_t width, std::uint16_t height);

// A whole CLUT file of the header's type with (first + entries) palette entries and
// line size x height pixel bytes.
std::vector<std::uint8_t> WriteCdiClut(const CdiImageHeader& header, const CdiImageParameters& parameters,
                                       const CdiPaletteHeader& paletteHeader,
                                       std::span<const std::uint8_t, 768> palette, const std::uint8_t* pixels);

// A whole RGB888 file: each pixel's palette entry as R, G, B.
std::vector<std::uint8_t> WriteCdiRgb888(const CdiImageHeader& header, const CdiImageParameters& parameters,
                                         std::span<const std::uint8_t, 768> palette, const std::uint8_t* pixels);

}  // namespace pixmill::rudad
