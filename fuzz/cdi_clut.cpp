// Arbitrary bytes through the CD-i CLUT file reader of rud_ad; a file it reads is written and
// read again.
#include <cstddef>
#include <cstdint>

#include "pixmill/bridge/cdi_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pixmill::rudad;
    CdiClutFile clut;
    ReadEvents events;
    ReadCdiClut({data, size}, clut, events, std::size_t(1) << 20);
    if (clut.hasPixels && clut.hasPalette) {
        const CdiPaletteHeader palette{0, static_cast<std::uint16_t>(clut.paletteSize / 3)};
        const auto file = WriteCdiClut(clut.header, clut.parameters, palette, clut.palette, clut.pixels.data());
        CdiClutFile again;
        ReadCdiClut(file, again, events);
        if (again.pixels != clut.pixels) __builtin_trap();
    }
    return 0;
}
