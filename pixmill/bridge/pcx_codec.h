// PCX pictures of version 5 over buffers in memory: bit planes with the header palette, or
// one 8-bit plane with the 256-colour palette at the end of the file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pixmill/bridge/rud_ad_files.h"

namespace pixmill::rudad {

inline constexpr std::size_t kPcxHeaderSize = 128;

struct PcxHeader {
    std::array<std::uint8_t, kPcxHeaderSize> bytes{};

    std::uint8_t manufacturer() const { return bytes[0]; }
    std::uint8_t version() const { return bytes[1]; }
    std::uint8_t bitsPerPixel() const { return bytes[3]; }
    std::uint32_t field(std::size_t offset) const { return bytes[offset] | std::uint32_t(bytes[offset + 1]) << 8; }
    std::uint8_t planes() const { return bytes[65]; }
    std::uint32_t bytesPerLine() const { return field(66); }
    // x max - x min + 1 and y max - y min + 1 (0 or less when the header is not usable).
    std::int32_t width() const { return std::int32_t(field(8)) - std::int32_t(field(4)) + 1; }
    std::int32_t height() const { return std::int32_t(field(10)) - std::int32_t(field(6)) + 1; }
    void set(std::size_t offset, std::uint32_t value) {
        bytes[offset] = static_cast<std::uint8_t>(value);
        bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
};

struct PcxPicture {
    PcxHeader header;
    std::uint16_t colours = 0;
    bool hasPalette = false;
    std::array<std::uint8_t, 768> palette{};
    bool hasPixels = false;
    std::vector<std::uint8_t> pixels;
};

// Reads a PCX file; false when it is refused without a message (not manufacturer 10 and
// version 5, a layout it cannot show, a missing 256-colour palette marker). The picture is
// complete when hasPalette and hasPixels are set.
bool ReadPcx(std::span<const std::uint8_t> file, PcxPicture& picture, ReadEvents& events,
             std::size_t maxPictureBytes = kMaxPictureBytes);

// Decodes one line of n bytes (cleared first). The end of the data reads as the byte 0xFF,
// so a short file still ends; a run that passes the line is cut there.
void DecodePcxLine(ByteSource& in, std::uint8_t* line, std::size_t n);

// Run-length codes one line of n bytes; never looks past the line.
void EncodePcxLine(const std::uint8_t* line, std::size_t n, std::vector<std::uint8_t>& out);

// A whole PCX file: the planar layout (1 bit per pixel, one plane per colour) for fewer than
// 5 colours, else one 8-bit plane; always the end-of-file palette.
std::vector<std::uint8_t> WritePcx(std::uint16_t width, std::uint16_t height, std::uint16_t colours,
                                   std::span<const std::uint8_t, 768> palette, const std::uint8_t* pixels);

}  // namespace pixmill::rudad
