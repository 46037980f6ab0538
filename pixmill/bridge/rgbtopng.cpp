// rgbtopng: RGB888 and CLUT images (the working files of the conversion front end) to PNG.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/image/image.h"
#include "pixmill/image/tool_source.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"

namespace pixmill {

namespace {

struct RgbtopngSettings {};

constexpr const char* kUsage[] = {
    "Syntax:   rgbtopng {<srcimage> <dstpng>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert RGB888, CLUT8, CLUT7 and CLUT4 images to PNG format\n",
    "Function: CLUT images become palette pictures with the same indices\n",
};

// CLUT4 lines unpacked to one index per byte, left pixel from the high nibble.
std::vector<std::uint8_t> unpackClut4(std::span<const std::uint8_t> packed, std::size_t lineSize, int width,
                                      int height) {
    // Takes `packed` as `height` lines of `lineSize` bytes holding two pixels per byte. The output
    // is `width` bytes per line with no padding. For x = 4 the index is line[2] >> 4; for x = 5 it
    // is line[2] & 0x0F.
    std::vector<std::uint8_t> indices(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = packed.data() + std::size_t(y) * lineSize;
        std::uint8_t* out = indices.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) out[x] = (x & 1) ? line[x / 2] & 0x0F : line[x / 2] >> 4;
    }
    return indices;
}

bool writeFile(const char* name, const std::vector<std::uint8_t>& bytes) {
    // The deleter closes the file on every early return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name, "wb"), std::fclose);
    if (!file) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    // The file is released before the explicit fclose, so the deleter does not close it a second
    // time. The result is checked because buffered bytes are written only at that point.
    return std::fclose(file.release()) == 0;
}

bool ConvertToPng(RgbtopngSettings&, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    const ImageClass kind = ImageClassOf(*image);
    if (kind != ImageClass::Rgb888 && kind != ImageClass::Clut8 && kind != ImageClass::Clut7 &&
        kind != ImageClass::Clut4) {
        errno = EINVAL;
        return ReportFailure(SourceError::BadFileFormat);
    }
    const int width = ImageWidth(*image), height = ImageHeight(*image);
    // A zero or negative size is refused before any buffer is sized from it.
    if (width <= 0 || height <= 0) {
        errno = EINVAL;
        return ReportFailure(SourceError::BadFileFormat);
    }
    const ToolBlock block = ReadSourceData(*image);
    // A failed read returns false here with no further report.
    if (!block) return false;
    std::span<const std::uint8_t> data = block.bytes();
    std::vector<std::uint8_t> unpacked;
    std::vector<std::uint8_t> png;
    if (kind == ImageClass::Rgb888) {
        ToolFprintf(nullptr, "width = %d, height = %d, rgb\n", width, height);
        ToolFprintf(nullptr, "writing png image...\n");
        png = EncodePngRgb(width, height, data);
    } else {
        ClutTable clut{};
        // The returned count is used only for the progress line. The palette size is worked out
        // separately below.
        const int read = ImageReadClut(*image, clut);
        std::size_t lineSize = std::size_t(ImageLineSize(*image));
        if (kind == ImageClass::Clut4) {
            unpacked = unpackClut4(data, lineSize, width, height);
            // From here `data` views the unpacked copy, one byte per pixel. `lineSize` becomes
            // `width` to match it.
            data = unpacked;
            lineSize = std::size_t(width);
        }
        // Every index the picture uses gets an entry: entries the file does not hold are black,
        // as cltorgb shows them.
        int entries = 1;
        // Takes the highest present entry plus one, never less than 1. With entries 0 to 15 and
        // 200 present, this gives 201.
        for (int i = 0; i < kClutEntries; ++i)
            if (clut[i].present) entries = i + 1;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* line = data.data() + std::size_t(y) * lineSize;
            // Scans only the first `width` bytes of each line, so padding bytes do not count. If
            // the table ends at entry 15 but a pixel uses index 20, `entries` grows to 21.
            entries = std::max(entries, int(*std::max_element(line, line + width)) + 1);
        }
        ToolFprintf(nullptr, "width = %d, height = %d, clut size = %d\n", width, height, read);
        ToolFprintf(nullptr, "writing png image...\n");
        png = EncodePngPalette(width, height, data, lineSize, clut, entries);
    }
    ImageClose(std::move(image));
    // An empty result from the encoder, which happens for a size out of range, is reported as a
    // write error, the same as a failed save.
    if (png.empty() || !writeFile(destination, png)) return ReportFailure(SourceError::WriteError);
    return true;
}

constexpr PairTool<RgbtopngSettings> kRgbtopng{"rgbtopng", kUsage, {}, nullptr, ConvertToPng};

}  // namespace

int RgbtopngMain(int argc, char** argv) { return RunPairTool(kRgbtopng, argc, argv); }

}  // namespace pixmill
