// rgbto555: RGB888 working images to RGB555 images, optionally with random dithering.
#include "pixmill/image/image.h"
#include "pixmill/image/tool_source.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/rgb/rgb555.h"

namespace pixmill {

namespace {

constexpr const char* kUsage[] = {
    "Syntax:   rgbto555 [<opts>] {<src888> [<opts>] <dst555> [<opts>]}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from RGB888 to RGB555 format\n",
    "Options:\n",
    "   -r         use random dithering algorithm\n",
    "   -h         for bugged hardware (default for debugged hardware)\n",
};

// bugged (-h) selects the blue bit exchange; random (-r) turns on dithering with the shared
// generator below.
struct Settings {
    int bugged = 0;
    int random = 0;
};

constexpr ToolOption<Settings> kOptions[] = {
    ToolOption<Settings>::flag('h', &Settings::bugged),
    ToolOption<Settings>::flag('r', &Settings::random),
};

// Not a setting: the dithering sequence continues while the library stays loaded.
DitherGenerator g_ditherGenerator;

// Reads the whole RGB888 source, converts it line by line into two bank blocks, frees the RGB
// block and writes both banks; failures after the source opens go through ReportFailure.
bool Convert(Settings& settings, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading rgb image...\n");
    ImageHandle image = OpenSource(source, ImageClass::Rgb888);
    if (!image) return false;
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    ToolFprintf(nullptr, "Width = %d, Height = %d\n", width, height);
    // Bank lines are lineSize apart, as the RGB555 class lays them out, while RGB lines are packed
    // 3 x width apart.
    const std::int32_t lineSize = LineSizeFor(width, ImageClass::Rgb555);
    const std::uint64_t bankSize = std::uint64_t(height) * std::uint64_t(lineSize);
    const std::uint64_t rgbSize = std::uint64_t(height) * 3 * std::uint64_t(width);
    // Multiplied in 64 bits so that an oversized product is refused instead of wrapping when
    // narrowed to the 32-bit ToolAlloc size.
    if (bankSize > 0xFFFFFFFFu || rgbSize > 0xFFFFFFFFu) return ReportFailure(SourceError::NotEnoughMemory);
    if (!ImageHoldsData(*image)) return ReportFailure(SourceError::ReadError);
    ToolBlock first = ToolAlloc(std::uint32_t(bankSize));
    ToolBlock second = ToolAlloc(std::uint32_t(bankSize));
    ToolBlock rgb = ToolAlloc(std::uint32_t(rgbSize));
    if (!first || !second || !rgb) return ReportFailure(SourceError::NotEnoughMemory);
    // RGB888 is read into one block, so the second target is an empty span.
    if (ImageReadData(*image, rgb.bytes(), {}) < 0) return ReportFailure(SourceError::ReadError);
    ImageClose(std::move(image));

    ToolFputs("converting to rgb555 image...\n", nullptr);
    // Checked once the source is in memory, before any conversion work.
    if (ImageTestCreate(destination) < 0) return false;
    // With no generator the components are cut to their top five bits without dithering.
    DitherGenerator* dither = settings.random ? &g_ditherGenerator : nullptr;
    for (int y = 0; y < height; ++y) {
        const std::size_t bankLine = std::size_t(y) * std::size_t(lineSize);
        Rgb888LineToRgb555(rgb.bytes().subspan(std::size_t(y) * 3 * std::size_t(width)), first.bytes().subspan(bankLine),
                           second.bytes().subspan(bankLine), width, settings.bugged != 0, dither);
        PumpMessages();
    }
    // The RGB block is freed before writing; the two banks now hold the whole converted picture.
    ToolFree(rgb);

    ToolFprintf(nullptr, "writing rgb555 image...\n");
    if (ImageWriteRgb555(destination, width, height, first.bytes(), second.bytes()) < 0)
        return ReportFailure(SourceError::WriteError);
    return true;
}

constexpr PairTool<Settings> kTool{"rgbto555", kUsage, kOptions, nullptr, Convert};

}  // namespace

// Hands argc and argv to RunPairTool with this tool's table and returns its result unchanged.
int Rgbto555Main(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
