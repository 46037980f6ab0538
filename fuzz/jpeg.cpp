// Arbitrary bytes through the JPEG reader.
#include <cstddef>
#include <cstdint>

#include "pixmill/bridge/png_jpeg.h"

// Decodes arbitrary bytes with a limit of 1<<20. It traps if a success leaves RGB other than
// width×height×3 bytes, or if a failure leaves any RGB.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pixmill;
    DecodedPicture picture;
    const DecodeResult result = DecodeJpeg({data, size}, picture, std::size_t(1) << 20);
    if (result.ok && picture.rgb.size() != std::size_t(picture.width) * picture.height * 3) __builtin_trap();
    if (!result.ok && !picture.rgb.empty()) __builtin_trap();
    return 0;
}
