// pixmill stamp INPUT OUTPUT: the 96 x 70 stamp of an RGB888 image through LOADCLUT and
// STAMPIZE, written with the whole stamp palette so that cltorgb can show it.
#include <cstdio>
#include <span>

#include "cli/stdout_owner.h"
#include "cli/subcommands.h"
#include "pixmill/image/writers.h"
#include "pixmill/pixmill.h"
#include "pixmill/tools/clut/stamp.h"

namespace pixmill::cli {

int Stamp(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pixmill stamp INPUT OUTPUT\n");
        return 2;
    }
    const char* input = argv[0];
    const char* output = argv[1];
    StdoutOwner owner;
    if (LOADCLUT() != 0) return 1;
    const std::uint8_t* stamp = STAMPIZE(input);
    if (!stamp) return 1;
    ClutTable palette{};
    const WorkingClut& colours = StampPalette();
    for (int i = 0; i < kClutEntries; ++i) palette[i] = {1, colours.red[i], colours.green[i], colours.blue[i]};
    if (ImageWriteClut8(output, kStampWidth, kStampHeight, palette, std::span<const std::uint8_t>(stamp, kStampSize)) != 0) {
        std::fprintf(stderr, "pixmill: cannot write %s\n", output);
        return 1;
    }
    return 0;
}

}  // namespace pixmill::cli
