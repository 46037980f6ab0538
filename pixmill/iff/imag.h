// The CD-i picture form (`FORM` of type `IMAG`) and the header of a sound form (`AIFF`).
//
// IMAG chunks, all numbers big-endian:
//   IHDR 14  width, line size, height, ImageType, bits per pixel (16-bit each), DYUV start-value
//            kind, start Y, U, V (8-bit each)
//   IPAR 22  eight 16-bit fields, then six bytes (carried through, not interpreted)
//   PLTE     first CLUT index, number of entries (16-bit each), an R, G, B triple per entry,
//            a zero byte when 3 x entries is odd (counted in the chunk size)
//   YUVS     a Y, U, V triple per line, a zero byte when 3 x height is odd (counted)
//   USER     a zero-terminated text
//   IDAT     the pixel data
// The header routines cover everything from the FORM header to the IDAT chunk header.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pixmill/iff/iff.h"
#include "pixmill/iff/image_type.h"

namespace pixmill {

inline constexpr IffId kIdImag = MakeIffId("IMAG");
inline constexpr IffId kIdIhdr = MakeIffId("IHDR");
inline constexpr IffId kIdIpar = MakeIffId("IPAR");
inline constexpr IffId kIdPlte = MakeIffId("PLTE");
inline constexpr IffId kIdYuvs = MakeIffId("YUVS");
inline constexpr IffId kIdUser = MakeIffId("USER");
inline constexpr IffId kIdIdat = MakeIffId("IDAT");

inline constexpr IffId kIdAiff = MakeIffId("AIFF");
inline constexpr IffId kIdComm = MakeIffId("COMM");
inline constexpr IffId kIdSsnd = MakeIffId("SSND");  // PCM sound
inline constexpr IffId kIdApcm = MakeIffId("APCM");  // ADPCM sound

// DYUV start-value kinds of IHDR.
inline constexpr std::uint8_t kDyuvStartOnce = 0;     // the IHDR triple holds for every line
inline constexpr std::uint8_t kDyuvStartEachLine = 1;  // each line has its own triple in YUVS

struct ImagHeader {
    // IHDR
    std::uint16_t width = 0;
    std::uint16_t lineSize = 0;
    std::uint16_t height = 0;
    ImageType imageType{};  // any 16-bit code can arrive; ImageTypeName shows the unknown ones
    std::uint16_t bitsPerPixel = 0;
    std::uint8_t dyuvKind = kDyuvStartOnce;
    std::uint8_t startY = 0;
    std::uint8_t startU = 0;
    std::uint8_t startV = 0;
    // IPAR: written only when one of its 22 bytes is not zero.
    std::array<std::uint16_t, 8> ipar{};
    std::array<std::uint8_t, 6> iparBytes{};
    // PLTE
    std::uint16_t clutFirst = 0;
    std::uint16_t clutCount = 0;
    std::vector<std::uint8_t> palette;     // at least 3 x clutCount bytes
    std::vector<std::uint8_t> lineStarts;  // YUVS: at least 3 x height bytes
    // USER: written when present.
    std::optional<std::string> userText;
};

// Writes the FORM header, IHDR, the optional IPAR, PLTE, YUVS and USER chunks, and the IDAT
// chunk header; the IDAT chunk is then current for IffWriteData and IffEndChunk. dataSize is
// the image data size in bytes (given rounded up to even) or kIffOpenSize; 0 writes no IDAT.
// 0, or -1.
int ImagWriteHeader(IffContext& context, const ImagHeader& header, std::uint32_t dataSize);

// Reads the chunks of the current IMAG FORM up to IDAT, which it leaves current. Fields of
// chunks the file does not hold keep the record's values. Never reads past the FORM; PLTE and
// YUVS must fit their chunks, and IHDR must come before them and before IDAT. Returns the IDAT
// size rounded up to even (kIffOpenSize for an open one), 0 for a palette-only image, or -1.
std::int64_t ImagReadHeader(IffContext& context, ImagHeader* header);

struct AiffHeader {
    std::uint16_t channels = 0;
    std::uint32_t sampleFrames = 0;
    std::uint16_t sampleSize = 0;  // bits
    double sampleRate = 0;
    IffId soundChunk = 0;  // kIdSsnd or kIdApcm
    std::uint32_t dataOffset = 0;
    std::uint32_t blockSize = 0;
};

// Reads the chunks of the current AIFF FORM (COMM may follow the sound chunk), then stands at
// the first sound data byte, after the data offset and block size. Needs a seekable handle.
// Returns the number of sound data bytes (the sound chunk's size less 8), or -1.
std::int64_t AiffReadHeader(IffContext& context, AiffHeader* header);

// The 80-bit IEEE 754 extended format of the COMM sample rate (sign, 15-bit exponent, 64-bit
// mantissa with its integer bit).
double ExtendedToDouble(const std::uint8_t bytes[10]);
void DoubleToExtended(double value, std::uint8_t bytes[10]);

}  // namespace pixmill
