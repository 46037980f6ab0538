// Arbitrary bytes through the ILBM/PBM reader; a picture it gives is written and read again.
#include <cstddef>
#include <cstdint>

#include "pixmill/bridge/ilbm_codec.h"

// Feeds arbitrary bytes to ReadIlbm with a limit of 1<<20. When pixels and a palette both result,
// it writes them with WriteIlbm, using the read width and height and the plane count PlanesFor
// derives from the pixels. It reads that file again and traps if the pixels differ.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pixmill::rudad;
    IlbmPicture picture;
    ReadEvents events;
    ReadIlbm({data, size}, picture, events, std::size_t(1) << 20);
    if (picture.hasPixels && picture.hasPalette) {
        BitmapHeader header;
        header.width = picture.header.width;
        header.height = picture.header.height;
        header.planes = static_cast<std::uint8_t>(PlanesFor(picture.pixels));
        const auto file = WriteIlbm(header, picture.palette, picture.pixels.data());
        IlbmPicture again;
        ReadIlbm(file, again, events);
        if (again.pixels != picture.pixels) __builtin_trap();
    }
    return 0;
}
