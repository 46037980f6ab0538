// rgbtodyu: RGB888 images to DYUV, with one start triple for the image or one per line.
#include <cstdint>
#include <vector>

#include "pixmill/image/image.h"
#include "pixmill/image/tool_source.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/dyuv/dyuv.h"

namespace pixmill {
namespace {

// The usage text says -c implies -l; it does not (the start-value mode stays as -l sets it).
// The text is kept as users know it.
constexpr const char* kUsage[] = {
    "Syntax:   rgbtodyu [<opts>] {<src888> [<opts>] <dstdyuv> [<opts>]}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from RGB888 to DYUV format\n",
    "Options:\n",
    "   -y[=]n    specify global y start value (default 16)\n",
    "   -u[=]n    specify global u start value (default 128)\n",
    "   -v[=]n    specify global v start value (default 128)\n",
    "   -l        calculate start values for each line\n",
    "             Note: this option exclude -y, -u and -v\n",
    "             (default = use global start values)\n",
    "  -c        Enforce CCIR constraints (default is no CCIR enforcement)\n",
    "              (this option implies the -l option)\n",
    "   -h        for debugged hardware (default for bugged hardware)\n",
    "   -n        for old coef (default for new coef)\n",
};

// The option table below binds each letter to one of these members: -y, -u and -v take a value,
// the other letters are flags; start values stay int until Convert narrows them.
struct Settings {
    int startY = kDefaultDyuvStart.y;
    int startU = kDefaultDyuvStart.u;
    int startV = kDefaultDyuvStart.v;
    // Non-zero sizes the starts vector to the image height and makes Convert write through
    // ImageWriteDyuvEach instead of ImageWriteDyuv.
    int perLine = 0;
    int ccir = 0;
    int debuggedHardware = 0;  // -h: accepted, changes nothing
    int oldCoefficients = 0;   // -n: accepted, changes nothing
};

constexpr ToolOption<Settings> kOptions[] = {
    ToolOption<Settings>::value('y', &Settings::startY),
    ToolOption<Settings>::value('u', &Settings::startU),
    ToolOption<Settings>::value('v', &Settings::startV),
    ToolOption<Settings>::flag('l', &Settings::perLine),
    ToolOption<Settings>::flag('c', &Settings::ccir),
    ToolOption<Settings>::flag('h', &Settings::debuggedHardware),
    ToolOption<Settings>::flag('n', &Settings::oldCoefficients),
};

// Reads the RGB888 source into memory and closes it, checks that the destination can be created,
// encodes every line into the DYUV block, frees the RGB block, then writes with either the single
// global triple or one triple per line; any failed step returns false.
bool Convert(Settings& settings, const char* source, const char* destination) {
    ToolPrintf("reading rgb image...\n");
    ImageHandle image = OpenSource(source, ImageClass::Rgb888);
    if (!image) return false;
    if (ImageWidth(*image) % 2 != 0) {
        ToolPrintf("Width of the source Image must be Even\n");
        ToolPerror("");
    }
    const int width = ImageWidth(*image), height = ImageHeight(*image);
    ToolPrintf("Width = %d, Height = %d\n", width, height);
    ToolBlock rgb = ReadSourceData(*image);
    if (!rgb) return false;
    ImageClose(std::move(image));

    // 65535 lines of 65536 bytes at most: this fits the block size.
    ToolBlock dyuv = ToolAlloc(static_cast<std::uint32_t>(DyuvLineSize(width) * height));
    if (!dyuv) return false;
    // Empty in global mode; with -l it holds one triple per line, is passed to EncodeDyuvImage and
    // is then written out.
    std::vector<Yuv> starts(settings.perLine ? height : 0);
    // Checked before the encoding work, so a destination that cannot be created fails early.
    if (ImageTestCreate(destination) < 0) return false;

    ToolPrintf("converting to dyuv...\n");
    // Only the low 8 bits of a start value count (300 gives 44).
    const Yuv global{static_cast<std::uint8_t>(settings.startY), static_cast<std::uint8_t>(settings.startU),
                     static_cast<std::uint8_t>(settings.startV)};
    // PumpMessages is passed as the callback, and both the global triple and the starts vector are
    // handed over whatever the mode.
    if (!EncodeDyuvImage(rgb.bytes(), width, height, settings.ccir, settings.perLine, global, dyuv.bytes(), starts,
                         PumpMessages))
        return false;
    ToolFree(rgb);

    ToolPrintf("writing dyuv image...\n");
    // Only the DyuvLineSize(width) x height bytes that were asked of ToolAlloc are passed on, not
    // the whole block.
    const std::span<const std::uint8_t> pixels = dyuv.bytes().first(DyuvLineSize(width) * height);
    if (!settings.perLine) return ImageWriteDyuv(destination, width, height, {global.y, global.u, global.v}, pixels, nullptr) == 0;
    // The per-line triples are flattened into y, u, v bytes in line order, so a 4-line image gives
    // 12 bytes.
    std::vector<std::uint8_t> triples;
    triples.reserve(3 * starts.size());
    for (const Yuv& s : starts) triples.insert(triples.end(), {s.y, s.u, s.v});
    // Success only when the writer returns 0.
    return ImageWriteDyuvEach(destination, width, height, triples, pixels, nullptr) == 0;
}

constexpr PairTool<Settings> kTool{"rgbtodyu", kUsage, kOptions, nullptr, Convert};

}  // namespace

// Hands argc and argv to RunPairTool with this tool's table and returns its result unchanged.
int RgbtodyuMain(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
