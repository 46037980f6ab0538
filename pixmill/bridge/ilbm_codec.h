// IFF ILBM (bit planes) and PBM (one byte per pixel) pictures over buffers in memory.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pixmill/bridge/rud_ad_files.h"

namespace pixmill::rudad {

// The BMHD contents. The transparent colour is kept in file byte order, as it is never used.
struct BitmapHeader {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t planes = 0;
    std::uint8_t masking = 0;
    std::uint8_t compression = 0;
    std::uint8_t pad = 0;
    std::uint8_t transparent[2] = {0, 0};
    std::uint8_t xAspect = 0;
    std::uint8_t yAspect = 0;
    std::uint16_t pageWidth = 0;
    std::uint16_t pageHeight = 0;
};

inline constexpr std::uint8_t kMaskHasMask = 1;

struct IlbmPicture {
    BitmapHeader header;
    bool hasHeader = false;
    std::uint16_t colours = 0;
    bool chunky = false;  // a PBM form
    bool hasPalette = false;
    std::array<std::uint8_t, 768> palette{};
    bool hasPixels = false;
    std::vector<std::uint8_t> pixels;
};

// Bytes of one plane row: the width padded to a multiple of 16 pixels.
constexpr std::uint32_t PlaneRowBytes(std::uint32_t width) { return (width + 15) / 16 * 2; }

// Reads an ILBM or PBM file. Chunks of odd length are followed by their pad byte; unknown
// chunks are reported (UnknownFormType with their ID) and skipped. The picture is complete
// when hasPalette and hasPixels are set.
void ReadIlbm(std::span<const std::uint8_t> file, IlbmPicture& picture, ReadEvents& events,
              std::size_t maxPictureBytes = kMaxPictureBytes);

// ByteRun1: unpacks until `n` bytes are produced into `out` (room for n); a run that reaches
// past them is cut, but its bytes are still consumed. Bytes the data does not reach stay.
void UnpackByteRun1(ByteSource& in, std::uint8_t* out, std::size_t n);

// Decodes a BODY into width x height pixels.
void DecodeIlbmBody(std::span<const std::uint8_t> body, const BitmapHeader& header, bool chunky,
                    std::uint8_t* pixels);

// Planes needed for the highest pixel value (0 when all are 0, 8 for 128 and above).
unsigned PlanesFor(std::span<const std::uint8_t> pixels);

// A whole uncompressed ILBM file with a colour map of 2^planes entries and a CAMG chunk.
std::vector<std::uint8_t> WriteIlbm(const BitmapHeader& header, std::span<const std::uint8_t, 768> palette,
                                    const std::uint8_t* pixels);

}  // namespace pixmill::rudad
