// Arbitrary files as the CLUT tools meet them: as a CLUT file given with rgbtocl -c, as the
// source of cltorgb and cltocl4, as the picture of findclut and of a stamp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/tempfiles.h"
#include "pixmill/image/writers.h"
#include "pixmill/pixmill.h"
#include "pixmill/runtime/export_table.h"

namespace {

const std::string& Directory() { return platform::PrivateTempDirectory(); }

void Run(const char* tool, const std::string& command) {
    std::string writable = command;
    pixmill::CallTool(*pixmill::FindTool(tool), writable.data());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A small RGB888 picture for rgbtocl to map against the fuzzed CLUT.
    const std::uint8_t rgb[] = {0, 0, 0, 255, 255, 255, 200, 10, 90, 4, 4, 4, 12, 130, 250, 70, 70, 70};
    pixmill::ImageWriteRgb888((Directory() + "/source.rgb").c_str(), 3, 2, rgb);
    LOADCLUT();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = Directory() + "/input";
    if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }
    const std::string output = Directory() + "/output";
    Run("rgbtocl", "-c=" + input + " " + Directory() + "/source.rgb " + output);
    Run("cltorgb", input + " " + output);
    Run("cltocl4", input + " " + output);
    // -o: the design and the CLUT-only file; the mapping is the one rgbtocl runs above.
    Run("findclut", "-o -c=16 " + input + " " + output);
    STAMPIZE(input.c_str());
    return 0;
}
