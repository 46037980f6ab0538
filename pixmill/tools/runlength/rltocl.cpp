// rltocl: RL7 image to CLUT7.
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/output.h"
#include "pixmill/tools/runlength/decode_tool.h"
#include "pixmill/tools/runlength/rl7_codec.h"

namespace pixmill {
namespace {

constexpr const char* kUsage[] = {
    "Syntax:   rltocl {<srcrl7> <dstclut>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from RL7 to CLUT format\n",
};

// No options but -?.
struct Settings {};

// The decoding is built once and reused. It takes an RL7 source and writes a CLUT7 picture, whose
// line size the shared body derives from the width. The decode step is Rl7DecodeImage, and the
// writer is ImageWriteClut7; the shared body opens, checks, reads, decodes and then writes.
bool Convert(Settings&, const char* source, const char* destination) {
    static const RunLengthDecoding kDecoding{
        ImageClass::Rl7, ImageClass::Clut7,
        [](std::span<const std::uint8_t> coded, int width, int height, std::size_t lineSize,
           std::span<std::uint8_t> pixels) {
            // lineSize here is the CLUT7 line size. Only width bytes of each line are decoded; the
            // rest of the line keeps whatever the buffer held.
            return Rl7DecodeImage(coded, width, height, lineSize, pixels, &PumpMessages);
        },
        ImageWriteClut7};
    return DecodeRunLengthPicture(kDecoding, source, destination);
}

constexpr PairTool<Settings> kTool{"rltocl", kUsage, {}, nullptr, Convert};

}  // namespace

int RltoclMain(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
