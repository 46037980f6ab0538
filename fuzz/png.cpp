// Arbitrary bytes through the PNG reader; a picture it gives is written and read again.
#include <cstddef>
#include <cstdint>

#include "pixmill/bridge/png_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pixmill;
    DecodedPicture picture;
    // A small pixel limit keeps each run fast; the limit path itself is exercised too.
    const DecodeResult result = DecodePng({data, size}, picture, std::size_t(1) << 20);
    if (!result.ok) {
        if (!picture.rgb.empty()) __builtin_trap();
        return 0;
    }
    if (picture.rgb.size() != std::size_t(picture.width) * picture.height * 3) __builtin_trap();
    const auto file = EncodePngRgb(picture.width, picture.height, picture.rgb);
    DecodedPicture again;
    if (file.empty() || !DecodePng(file, again).ok || again.rgb != picture.rgb) __builtin_trap();
    return 0;
}
