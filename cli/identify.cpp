// pixmill identify FILE...: what kind of picture each file is, as the shell's identifier sees it.
#include <cstdio>

#include "cli/subcommands.h"
#include "peekhdr/peekhdr.h"

namespace pixmill::cli {

int Identify(int argc, char** argv) {
    if (argc < 1) {
        std::fprintf(stderr, "usage: pixmill identify FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        const std::optional<InputInfo> info = IdentifyFile(argv[i]);
        if (!info) {
            std::printf("%s: not a picture pixmill can convert\n", argv[i]);
            status = 1;
            continue;
        }
        std::printf("%s: %u %s, %u colours\n", argv[i], unsigned(info->format), InputFormatName(info->format),
                    unsigned(info->colours));
    }
    return status;
}

}  // namespace pixmill::cli
