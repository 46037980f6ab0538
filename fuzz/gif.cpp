// Arbitrary bytes through the GIF reader; a picture it gives is written and read again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pixmill/bridge/gif_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pixmill::rudad;
    GifPicture picture;
    ReadEvents events;
    // A small pixel limit keeps each run fast; the limit path itself is exercised too.
    if (!ReadGif({data, size}, picture, events, std::size_t(1) << 16)) return 0;
    if (picture.hasPixels && picture.hasPalette) {
        const auto file = WriteGif(picture.width, picture.height, picture.colours, picture.palette, picture.pixels.data());
        GifPicture again;
        if (!ReadGif(file, again, events) || again.pixels != picture.pixels) __builtin_trap();
    }
    return 0;
}
