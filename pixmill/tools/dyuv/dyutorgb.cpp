// dyutorgb: DYUV images back to RGB888, from the image's start triple or one per line.
#include <cstdint>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/dyuv/dyuv.h"
#include "pixmill/tools/dyuv/dyuv_file.h"

namespace pixmill {
namespace {

// The help text passed to the tool runner through kTool; the syntax takes any number of source and
// destination pairs.
constexpr const char* kUsage[] = {
    "Syntax:   dyutorgb [<opts>] {<srcdyuv> [<opts>] <dst888> [<opts>]}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from DYUV to RGB888 format\n",
};

// No options but -?.
struct Settings {};

// Runs for one source/destination pair. It reads the DYUV data and start triples, closes the
// source, takes an RGB buffer, checks that the destination can be created, then decodes and
// writes.
bool Convert(Settings&, const char* source, const char* destination) {
    ToolPrintf("reading dyuv image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    if (ImageClassOf(*image) != ImageClass::Dyuv) return ReportFailure(SourceError::BadFileFormat);
    if (ImageWidth(*image) % 2 != 0) {
        ToolPrintf("Width of the source Image must be Even\n");
        ToolPerror("");
    }
    ToolPrintf("width = %d, height = %d\n", ImageWidth(*image), ImageHeight(*image));
    DyuvPicture picture;
    // A set optional is a failure. ReadDyuvPicture has already checked that the starts and the
    // data cover every line.
    if (const auto failure = ReadDyuvPicture(*image, picture)) return ReportFailure(*failure);
    ImageClose(std::move(image));

    // Computed in 64 bits so the product cannot wrap; a 384 x 280 picture needs 322560 bytes. The
    // limit keeps the allocator's spare bytes within 32 bits.
    const std::uint64_t rgbBytes = std::uint64_t(picture.height) * 3 * picture.width;
    if (rgbBytes > 0xFFFFFFFFu - kToolAllocSpare) return false;
    ToolBlock rgb = ToolAlloc(static_cast<std::uint32_t>(rgbBytes));
    if (!rgb) return false;
    if (ImageTestCreate(destination) < 0) return false;

    ToolPrintf("converting to rgb...\n");
    // One triple per line is used when their count equals the height; otherwise the single triple
    // serves every line. PumpMessages runs before each line.
    if (!DecodeDyuvImage(picture.data.bytes(), picture.lineSize, picture.width, picture.height, picture.starts,
                         rgb.bytes(), PumpMessages))
        return false;
    ToolFree(picture.data);

    ToolPrintf("writing rgb image...\n");
    // first(rgbBytes) passes exactly height x 3 x width bytes, whatever the block holds beyond
    // them.
    return ImageWriteRgb888(destination, static_cast<int>(picture.width), static_cast<int>(picture.height),
                            rgb.bytes().first(rgbBytes)) == 0;
}

constexpr PairTool<Settings> kTool{"dyutorgb", kUsage, {}, nullptr, Convert};

}  // namespace

int DyutorgbMain(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
