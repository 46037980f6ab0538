// 555torgb: RGB555 images to RGB888 working images.
#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/rgb/rgb555.h"

namespace pixmill {

namespace {

constexpr const char* kUsage[] = {
    "Syntax: 555torgb [<opts>] {<src555> [<opts>] <dst888> [<opts>]}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from RGB555 to RGB888 format\n",
    "Options:\n",
    "   -?      print this help\n",
    "   -h      for bugged hardware (default for debugged hardware)\n",
};

// Set by -h; it selects the blue bit exchange in each line's conversion.
struct Settings {
    int bugged = 0;
};

constexpr ToolOption<Settings> kOptions[] = {
    ToolOption<Settings>::flag('h', &Settings::bugged),
};

// Checks that the destination can be created, reads both RGB555 banks, converts them line by line
// into one packed RGB888 block and writes it; each failure returns through ReportFailure with its
// SourceError.
bool Convert(Settings& settings, const char* source, const char* destination) {
    if (ImageTestCreate(destination) < 0) return false;

    ToolFprintf(nullptr, "reading rgb555 image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    // Only RGB555 sources are accepted; any other class is reported as a bad format.
    if (ImageClassOf(*image) != ImageClass::Rgb555) return ReportFailure(SourceError::BadFileFormat);
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    const std::int32_t lineSize = ImageLineSize(*image);
    ToolFprintf(nullptr, "width = %d, height = %d\n", width, height);
    // Multiplied in 64 bits so that a product above 32 bits is refused instead of wrapping when
    // narrowed for ToolAlloc; 40000 x 40000 x 3 is refused, for example.
    const std::uint64_t bankSize = std::uint64_t(height) * std::uint64_t(lineSize);
    const std::uint64_t rgbSize = std::uint64_t(height) * 3 * std::uint64_t(width);
    // A line size below the width could not hold one byte per pixel.
    if (lineSize < width || bankSize > 0xFFFFFFFFu || rgbSize > 0xFFFFFFFFu) return ReportFailure(SourceError::NotEnoughMemory);
    if (!ImageHoldsData(*image)) return ReportFailure(SourceError::ReadError);
    ToolBlock first = ToolAlloc(std::uint32_t(bankSize));
    ToolBlock second = ToolAlloc(std::uint32_t(bankSize));
    ToolBlock rgb = ToolAlloc(std::uint32_t(rgbSize));
    if (!first || !second || !rgb) return ReportFailure(SourceError::NotEnoughMemory);
    // Both banks are read in one call, the first into first and the second into second.
    if (ImageReadData(*image, first.bytes(), second.bytes()) < 0) return ReportFailure(SourceError::ReadError);
    ImageClose(std::move(image));

    ToolFputs("converting to rgb image...\n", nullptr);
    for (int y = 0; y < height; ++y) {
        const std::size_t bankLine = std::size_t(y) * std::size_t(lineSize);
        Rgb555LineToRgb888(first.bytes().subspan(bankLine), second.bytes().subspan(bankLine),
                           rgb.bytes().subspan(std::size_t(y) * 3 * std::size_t(width)), width, settings.bugged != 0);
        PumpMessages();
    }
    // The banks are freed before writing; only the RGB block is needed by the writer.
    ToolFree(first);
    ToolFree(second);

    ToolFprintf(nullptr, "writing rgb888 image...\n");
    if (ImageWriteRgb888(destination, width, height, rgb.bytes()) < 0) return ReportFailure(SourceError::WriteError);
    return true;
}

constexpr PairTool<Settings> kTool{"555torgb", kUsage, kOptions, nullptr, Convert};

}  // namespace

int R555torgbMain(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
