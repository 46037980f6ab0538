// cltorgb: CLUT7 and CLUT8 images to RGB888 through their CLUT.
#include <cstdint>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/clut/clut_files.h"
#include "pixmill/tools/clut/clut_mapping.h"

namespace pixmill {

namespace {

constexpr const char* kUsage[] = {
    "Syntax:   cltorgb {<srcclut> <dst888>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from CLUT to RGB888 format\n",
};

// No options but -?. The frame's option code works on int members; an empty struct makes GCC
// warn about it even though no option can reach it.
struct Settings {
    int unused = 0;
};

// Reads the whole index bank, closes the source, expands each index through the file's CLUT to
// three bytes and writes RGB888. Every failure prints a report and returns false, so the frame
// ends the tool.
bool Convert(Settings&, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading clut image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    const ImageClass kind = ImageClassOf(*image);
    if (kind != ImageClass::Clut7 && kind != ImageClass::Clut8) return ReportFailure(SourceError::BadFileFormat);
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    ClutTable table{};  // entries the file does not hold stay absent, and expand to black
    const int entries = ImageReadClut(*image, table);
    ToolFprintf(nullptr, "width = %d, height = %d, clut size = %d\n", width, height, entries);
    if (!ImageHoldsData(*image)) return ReportFailure(SourceError::ReadError);
    ToolBlock indices = ToolAlloc(ImageBankSize(*image));
    if (!indices) return ReportFailure(SourceError::NotEnoughMemory);
    if (ImageReadData(*image, indices.bytes(), {}) < 0) return ReportFailure(SourceError::ReadError);
    // Taken before ImageClose consumes the handle. It is the stride for stepping through the index
    // lines, kept apart from width.
    const std::size_t lineSize = std::size_t(ImageLineSize(*image));
    ImageClose(std::move(image));

    // Worked in 64 bits so the product cannot wrap. For example, 30000 x 30000 needs 2.7e9 bytes
    // and passes, while 40000 x 40000 needs 4.8e9 and is reported as no memory before the cast to
    // 32 bits.
    const std::uint64_t rgbSize = std::uint64_t(height) * 3 * std::uint64_t(width);
    if (rgbSize > 0xFFFFFFFFu) return ReportFailure(SourceError::NotEnoughMemory);
    ToolBlock rgb = ToolAlloc(std::uint32_t(rgbSize));
    if (!rgb) return ReportFailure(SourceError::NotEnoughMemory);
    // Checked before converting, so no expansion work is spent on a destination that cannot be
    // made. SourceError has no case for this, so the report is printed by hand.
    if (ImageTestCreate(destination) < 0) {
        ToolFprintf(nullptr, "Something went wrong\n==> %s\n", "Can not create file");
        return false;
    }
    ToolFprintf(nullptr, "converting to rgb image...\n");
    // Entries the file left absent come out black here, so an index beyond the file's CLUT size
    // still expands to a colour.
    ExpandClutToRgb(indices.data(), lineSize, width, height, WorkingClutOf(table), rgb.data());
    ToolFree(indices);

    ToolFprintf(nullptr, "writing rgb image...\n");
    if (ImageWriteRgb888(destination, width, height, rgb.bytes().first(std::size_t(rgbSize))) < 0)
        return ReportFailure(SourceError::WriteError);
    return true;
}

constexpr PairTool<Settings> kTool{"cltorgb", kUsage, {}, nullptr, Convert};

}  // namespace

int CltorgbMain(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
