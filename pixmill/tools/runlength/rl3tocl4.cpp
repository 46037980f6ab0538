// rl3tocl4: RL3 image to CLUT4.
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/output.h"
#include "pixmill/tools/runlength/decode_tool.h"
#include "pixmill/tools/runlength/rl3_codec.h"

namespace pixmill {
namespace {

constexpr const char* kUsage[] = {
    "Syntax:   rl3tocl4 {<srcrl3> <dstclut4>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from RL3 to CLUT4 format\n",
};

// No options but -?.
struct Settings {};

bool Convert(Settings&, const char* source, const char* destination) {
    // The image layer gives CLUT3 and RL3 one class; the run-length decoder is the judge of
    // the data.
    static const RunLengthDecoding kDecoding{
        ImageClass::Bits3, ImageClass::Clut4,
        [](std::span<const std::uint8_t> coded, int, int height, std::size_t lineSize, std::span<std::uint8_t> pixels) {
            return Rl3DecodeImage(coded, lineSize, height, pixels, &PumpMessages);
        },
        ImageWriteClut4};
    return DecodeRunLengthPicture(kDecoding, source, destination);
}

constexpr PairTool<Settings> kTool{"rl3tocl4", kUsage, {}, nullptr, Convert};

}  // namespace

int Rl3tocl4Main(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
