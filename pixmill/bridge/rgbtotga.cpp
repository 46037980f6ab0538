// rgbtotga: RGB888 images to uncompressed true-colour Targa files of 16 or 32 bits per pixel.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "pixmill/bridge/targa.h"
#include "pixmill/image/image.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"

namespace pixmill {

namespace {

struct RgbtotgaSettings {
    // Bits per output pixel, set by -d. CheckDepth allows only 16 or 32.
    int depth = 16;
};

constexpr const char* kUsage[] = {
    "Syntax:   rgbtotga {<dst888> <srctarga>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert rgb888 images to targa format\n",
    "Options:\n",
    "    -d[=]n   number of bits per pixel = 16 or 32 (default 16)\n",
};

constexpr ToolOption<RgbtotgaSettings> kOptions[] = {
    ToolOption<RgbtotgaSettings>::value('d', &RgbtotgaSettings::depth),
};

void CheckDepth(const PairTool<RgbtotgaSettings>& tool, RgbtotgaSettings& settings) {
    // Any other depth ends the tool through UsageExit with the usage text.
    if (settings.depth != 16 && settings.depth != 32) UsageExit(tool.name, tool.usage, "unvalid depth 'd'\n");
}

// Closes the destination when one is open and prints the reason. It returns false so callers can
// return its result directly. A partly written file is left in place.
bool Fail(std::FILE* destination, const char* reason) {
    if (destination) std::fclose(destination);
    ToolFprintf(nullptr, "Something went wrong\n==> %s\n", reason);
    return false;
}

bool ConvertRgb(RgbtotgaSettings& settings, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading rgb interlaced image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    if (ImageClassOf(*image) != ImageClass::Rgb888 || ImageWidth(*image) <= 0 || ImageHeight(*image) <= 0)
        return ReportFailure(SourceError::BadFileFormat);
    // Width and height were checked positive above, so these unsigned casts keep their values.
    const unsigned width = static_cast<unsigned>(ImageWidth(*image));
    const unsigned height = static_cast<unsigned>(ImageHeight(*image));
    if (!ImageHoldsData(*image)) return ReportFailure(SourceError::ReadError);
    std::vector<std::uint8_t> pixels;
    try {
        // The buffer is sized from the image's bank. A failed allocation becomes NotEnoughMemory
        // instead of an escaping exception.
        pixels.resize(ImageBankSize(*image));
    } catch (const std::exception&) {
        return ReportFailure(SourceError::NotEnoughMemory);
    }
    if (ImageReadData(*image, pixels, {}) < 0) return ReportFailure(SourceError::ReadError);
    ImageClose(std::move(image));

    const unsigned depth = static_cast<unsigned>(settings.depth);
    // Source rows are taken as packed at 3 bytes per pixel: a width of 640 gives 1920 bytes.
    const std::size_t rowBytes = std::size_t{3} * width;
    // One output row: 640 pixels take 1280 bytes at 16 bits or 2560 bytes at 32 bits.
    std::vector<std::uint8_t> line(std::size_t{width} * depth / 8);

    ToolFprintf(nullptr, "writing vista image...\n");
    std::FILE* out = std::fopen(destination, "wb");
    if (!out) return Fail(nullptr, "Can not create output file");
    const auto header = TrueColourTargaHeader(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                                              static_cast<std::uint8_t>(depth));
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size()) return Fail(out, "Write error");
    ToolFprintf(nullptr, "width = %d, height =%d, depth = %d \n", width, height, depth);

    // Rows are written from the last source row to the first. Testing `row--` before the body lets
    // the unsigned counter stop after row 0 without wrapping.
    for (std::size_t row = height; row-- > 0;) {
        // Called once per row, so long conversions keep handling messages.
        PumpMessages();
        const std::uint8_t* rgb = pixels.data() + row * rowBytes;
        if (depth == 16) Rgb888ToTarga16(rgb, width, line.data());
        else Rgb888ToTarga32(rgb, width, line.data());
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) return Fail(out, "Write error");
    }
    // Buffered bytes reach the disk only here; losing them is a write error like any other.
    if (std::fclose(out) != 0) return Fail(nullptr, "Write error");
    return true;
}

constexpr PairTool<RgbtotgaSettings> kRgbtotga{"rgbtotga", kUsage, kOptions, CheckDepth, ConvertRgb};

}  // namespace

int RgbtotgaMain(int argc, char** argv) { return RunPairTool(kRgbtotga, argc, argv); }


}  // namespace pixmill
