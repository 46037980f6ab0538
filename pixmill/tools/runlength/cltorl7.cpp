// cltorl7: CLUT7 or CLUT8 image to RL7, optionally placed at an offset on the 384-wide canvas.
#include <algorithm>
#include <cstdint>
#include <string>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/tools/runlength/compression_rate.h"
#include "pixmill/tools/runlength/rl7_codec.h"

namespace pixmill {
namespace {

constexpr const char* kName = "cltorl7";

constexpr const char* kUsage[] = {
    "Syntax:   cltorl7 [<opts>] {<srcclut> <dstrl7>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from CLUT to RL7 format\n",
    "          Source images must use only the first 128 clut entries\n",
    "Options:\n",
    "  -t[=]n  CLUT entry used for background transparency (default 0)\n",
    "  -h[=]n  horizontal offset (default 0)\n",
    "  -v[=]n  vertical offset (default 0)\n",
    "  -s      maximum run = 127 (default 255)\n",
    "  -c      clip picture to 384 pixels (default is no clipping)\n",
};

// The tallest picture an IHDR can describe.
constexpr int kMaxHeight = 0xFFFF;

struct Settings {
    int transparent = 0;
    int h = 0;
    int v = 0;
    int shortRuns = 0;
    int clip = 0;
    std::string ignored;  // what follows -s or -c in their group
};

// Every option of this tool ends its group, the flags too: "-sc" sets -s only. A name option
// ends the group, and its "seen" member is the flag.
constexpr ToolOption<Settings> GroupEndingFlag(char letter, int Settings::*member) {
    return ToolOption<Settings>::name(letter, &Settings::ignored, member);
}

constexpr ToolOption<Settings> kOptions[] = {
    ToolOption<Settings>::value('t', &Settings::transparent),
    ToolOption<Settings>::value('h', &Settings::h),
    ToolOption<Settings>::value('v', &Settings::v),
    GroupEndingFlag('s', &Settings::shortRuns),
    GroupEndingFlag('c', &Settings::clip),
};

void Check(const PairTool<Settings>& tool, Settings& settings) {
    settings.transparent &= 0xFF;
    if (settings.transparent > 127) UsageExit(tool.name, tool.usage, "bad transparent clut value\n");
    // A negative offset would place rows before the canvas.
    if (settings.h < 0 || settings.v < 0) UsageExit(tool.name, tool.usage, "offsets must not be negative\n");
    if (settings.v > kMaxHeight - kRl7CanvasMinHeight)
        UsageExit(tool.name, tool.usage, "vertical offset too large\n");
}

bool Fail(const char* text) {
    ToolFprintf(nullptr, "%s\n", text);
    return false;
}

bool Convert(Settings& settings, const char* source, const char* destination) {
    const bool offsetMode = settings.h > 0 || settings.v > 0;

    ToolFputs("reading clut image...\n", nullptr);
    ImageHandle image = ImageOpen(source);
    if (!image) return Fail("Open error");
    const ImageClass imageClass = ImageClassOf(*image);
    if (imageClass != ImageClass::Clut7 && imageClass != ImageClass::Clut8) return Fail("Bad file format");
    ClutTable clut{};
    const int clutSize = ImageReadClut(*image, clut);
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    ToolFprintf(nullptr, "width = %d, height = %d, clut size = %d\n", width, height, clutSize);
    // A picture without lines (a palette-only file) has nothing to code and would leave the
    // compression rate without a divisor; one without columns has no first pixel.
    if (width <= 0 || height <= 0) return Fail("Bad file format");
    if ((settings.clip && width > kRl7CanvasWidth) ||
        (settings.h > 0 && std::int64_t{width} + settings.h + 2 > kRl7CanvasWidth) ||
        (offsetMode && settings.h == 0 && width > kRl7CanvasWidth)) {
        // The last case is offset mode by -v alone: the rows are cut at the canvas edge as well.
        ToolFputs("The (offset) image is wider than full screen -\n", nullptr);
        ToolFputs(" the resultant image will lose some data\n", nullptr);
    }

    const std::size_t lineSize = static_cast<std::size_t>(ImageLineSize(*image));
    const std::uint32_t bankSize = ImageBankSize(*image);
    // The data must hold every line before a buffer is taken for it.
    if (bankSize == 0 || !ImageHoldsData(*image)) return Fail("Read Error");
    ToolBlock pixels = ToolAlloc(bankSize);
    if (!pixels) return Fail("Not enough memory");
    if (ImageReadData(*image, pixels.bytes(), {}) < 0) return Fail("Read Error");
    ImageClose(std::move(image));

    // What gets coded: the source itself, or the canvas it is placed on.
    const std::uint8_t* picture = pixels.data();
    int codedWidth = width;
    int codedHeight = height;
    std::size_t codedLineSize = lineSize;
    ToolBlock canvas;
    if (offsetMode) {
        const std::uint64_t canvasHeight = Rl7CanvasHeight(height, settings.v);
        if (canvasHeight > kMaxHeight) return Fail("vertical offset too large for this image");
        const std::uint64_t canvasBytes = canvasHeight * kRl7CanvasWidth;
        canvas = ToolAlloc(static_cast<std::uint32_t>(canvasBytes));
        if (!canvas) return Fail("Not enough memory");
        Rl7PlaceOnCanvas(pixels.data(), width, height, lineSize, settings.h, settings.v,
                         static_cast<std::uint8_t>(settings.transparent), canvas.bytes().first(canvasBytes));
        picture = canvas.data();
        codedWidth = kRl7CanvasWidth;
        codedHeight = static_cast<int>(canvasHeight);
        codedLineSize = kRl7CanvasWidth;
    }

    const std::uint64_t bound = Rl7CodedBound(codedWidth, codedHeight, settings.clip != 0);
    if (bound > 0xFFFFFFFFull - kToolAllocSpare) return Fail("Not enough memory");
    ToolBlock coded = ToolAlloc(static_cast<std::uint32_t>(bound));
    if (!coded) return Fail("Not enough memory");
    if (ImageTestCreate(destination) < 0) return false;
    ToolFputs("converting to rl image...\n", nullptr);
    const Rl7CodeResult result =
        Rl7CodeImage(picture, codedWidth, codedHeight, codedLineSize, settings.clip != 0,
                     settings.shortRuns ? kRl7ShortRun : kRl7LongRun, coded.bytes(), &PumpMessages);
    if (!result.ok) return Fail("Not enough memory");

    if (result.illegal) ToolFputs("warning: found illegal values ( > 128 )\n", nullptr);
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(codedHeight) * codedLineSize;
    const CompressionRate rate = RateOf(imageBytes, result.size);
    ToolFprintf(nullptr, "compession rate = 1 / %d.%02d\n", rate.whole, rate.hundredths);
    ToolFprintf(nullptr, "Size of run length data %d\n", static_cast<std::int64_t>(result.size));

    ToolFree(canvas);
    ToolFree(pixels);
    ToolFputs("writing rl image...\n", nullptr);
    if (ImageWriteRl7(destination, codedWidth, codedHeight, clut, coded.bytes().first(result.size)) < 0)
        return Fail("Write error");
    return true;
}

constexpr PairTool<Settings> kTool{kName, kUsage, kOptions, Check, Convert};

}  // namespace

int Cltorl7Main(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
