// Arbitrary bytes through the PCX reader; an 8-bit picture it gives is written and read again.
#include <cstddef>
#include <cstdint>

#include "pixmill/bridge/pcx_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pixmill::rudad;
    PcxPicture picture;
    ReadEvents events;
    if (!ReadPcx({data, size}, picture, events, std::size_t(1) << 16)) return 0;
    if (picture.hasPixels && picture.hasPalette) {
        const auto w = static_cast<std::uint16_t>(picture.header.width());
        const auto h = static_cast<std::uint16_t>(picture.header.height());
        const auto file = WritePcx(w, h, 256, picture.palette, picture.pixels.data());
        PcxPicture again;
        if (!ReadPcx(file, again, events) || again.pixels != picture.pixels) __builtin_trap();
    }
    return 0;
}
