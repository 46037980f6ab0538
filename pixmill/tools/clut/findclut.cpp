// findclut: designs a CLUT for an RGB888 image by box splitting and, unless told otherwise,
// converts the image with it to CLUT7 or CLUT8.
#include <cstdint>

#include "pixmill/image/image.h"
#include "pixmill/image/tool_source.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/clut/clut_design.h"
#include "pixmill/tools/clut/clut_files.h"
#include "pixmill/tools/clut/clut_mapping.h"

namespace pixmill {

namespace {

constexpr const char* kName = "findclut";

constexpr const char* kUsage[] = {
    "Syntax:   findclut [<opts>] {<src888> [<opts>] <dstclut> [<opts>]}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from RGB888 to CLUT format.\n",
    "          This program calculates the appropriate clut.\n",
    "Options:\n",
    " -f      fast algorithm (a lot faster but not as good)\n",
    " -v      variance method (default histogram method)\n",
    " -h[=]n  use dithering coef (0<=n<=128) (default is 0)\n",
    " -o      output clut data only (do not convert input file)\n",
    " -c[=]n  specify the size of the clut (default is 256)\n",
    " -z[=]n  reserve n entries at the beginning of the clut (default 0)\n",
    " -d[=]n  discard clut entry if less than x points (default 3)\n",
    " -r[=]n  specify clut resolution (default 8)\n",
    " -t      trace mode (debug)\n",
    " -8      force writing of CLUT8 format\n",
};

struct Settings {
    int variance = 0;
    int fast = 0;
    int trace = 0;
    int clutOnly = 0;
    int clutSize = 256;
    int reserve = 0;
    int discard = 3;
    int resolution = 8;  // only its low 8 bits count
    int coefficient = 0;
    int force8 = 0;
    int force8Rest = 0;  // -8 ends its group like the value letters; what follows is ignored
};

using Option = ToolOption<Settings>;
constexpr Option kOptions[] = {
    Option::flag('f', &Settings::fast),
    Option::flag('v', &Settings::variance),
    Option::flag('o', &Settings::clutOnly),
    Option::flag('t', &Settings::trace),
    Option::value('h', &Settings::coefficient),
    Option::value('c', &Settings::clutSize),
    Option::value('z', &Settings::reserve),
    Option::value('d', &Settings::discard),
    Option::value('r', &Settings::resolution),
    Option::value('8', &Settings::force8Rest, &Settings::force8),
};

// Exits through UsageExit on the first bad value. A reserve must leave at least one entry to
// design: with -c=200 the reserve may run from 0 to 199, and -z=10 leaves 190.
void Check(const PairTool<Settings>& tool, Settings& settings) {
    if (settings.clutSize < 2 || settings.clutSize > 256) UsageExit(tool.name, tool.usage, "bad clut size\n");
    if (settings.coefficient < 0 || settings.coefficient > kMaxDitherCoefficient)
        UsageExit(tool.name, tool.usage, "dithering coefficient must range from 0 to 128\n");
    // The box table holds 256 boxes: a negative reserve would ask for more.
    if (settings.reserve < 0 || settings.reserve >= settings.clutSize)
        UsageExit(tool.name, tool.usage, "can't reserve that many entries\n");
    // With both -v and -f given, the variance method wins and the fast path is dropped.
    if (settings.variance) settings.fast = 0;
}

// Both strings go to ToolPrintf as format strings, so neither may hold a '%'.
void PrintDashes(const char* first, const char* second) {
    ToolPrintf(first);
    ToolPrintf(second);
}

// Prints one row per box and marks the row at index chosen with arrows. An out-of-range chosen
// marks no row. The last line gives the sum of all box volumes.
void PrintTraceTable(std::span<const ClutBox> boxes, int chosen) {
    PrintDashes("----------------------------------------------", "------------------------\n");
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const ClutBox& b = boxes[i];
        const bool mark = int(i) == chosen;
        ToolPrintf(mark ? "-> " : "   ");
        ToolPrintf("%4d n=%6ld r=%3d, %3d mr=%3d g=%3d,", int(i), b.count, b.min[0], b.max[0], b.mean[0], b.min[1]);
        ToolPrintf("%3d mg=%3d b=%3d, %3d mb=%3d vr=%5d", b.max[1], b.mean[1], b.min[2], b.max[2], b.mean[2],
                   b.variance[0]);
        ToolPrintf(" vg=%5d vb=%5d volume=%8ld variancemax*nb=%9ld", b.variance[1], b.variance[2], b.volume(),
                   std::uint64_t(b.varianceMax) * b.count);
        if (mark) ToolPrintf(" <-");
        ToolPrintf("\n");
        total += b.volume();
    }
    ToolPrintf("volume total = %d\n", total);
    PrintDashes("--------------------------------------", "--------------------------------\n");
}

// The destination is tested before anything is read, so a bad path fails before the costly design.
// The RGB block lives until mapping is done and is freed before the write.
bool Convert(Settings& settings, const char* source, const char* destination) {
    if (ImageTestCreate(destination) < 0) return false;

    ToolFprintf(nullptr, "reading rgb image...\n");
    ImageHandle image = OpenSource(source, ImageClass::Rgb888);
    if (!image) return false;
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    ToolFprintf(nullptr, "width = %d, height = %d\n", width, height);
    ToolBlock rgb = ReadSourceData(*image);
    if (!rgb) return false;
    const std::size_t lineSize = std::size_t(ImageLineSize(*image));
    // Only the pixel block and lineSize are needed from here on, so the image is closed early.
    ImageClose(std::move(image));

    // The design works only on the unreserved entries: the default 256 with -z=16 designs 240
    // colours.
    const int boxes = settings.clutSize - settings.reserve;
    ToolFprintf(nullptr, "calculating clut (%d entries)...\n", boxes);
    DesignSettings design;
    design.variance = settings.variance != 0;
    design.fast = settings.fast != 0;
    design.discard = settings.discard;
    // Only the low byte of -r is kept, so -r=264 acts as 8.
    design.resolution = static_cast<std::uint8_t>(settings.resolution & 0xFF);
    DesignTrace trace;
    if (settings.trace) {
        trace.beforeSplit = PrintTraceTable;
        trace.split = [](int box, int newBox, Axis axis) { ToolPrintf("split %d, %d by %s\n", box, newBox, AxisName(axis)); };
    }
    DesignResult designed = DesignClut(rgb.data(), lineSize, width, height, boxes, design, &trace);
    if (!designed.ok) return false;
    // The design stopped short of the asked count. Conversion goes on with the entries it did
    // make.
    if (designed.ranOutOfBoxes) {
        ToolFprintf(nullptr, "can't calculate more than %d entries!\n", designed.entries);
        ToolFprintf(nullptr, "try a smaller resolution ( -r ) or a smaller");
        ToolFprintf(nullptr, "discard value ( -d )\n");
    }
    const int entries = designed.entries;
    WorkingClut& clut = designed.clut;

    ToolFprintf(nullptr, "sorting clut...\n");
    // Sorting happens before inversion so the cube and the pixels refer to the sorted order.
    SortClut(clut, entries);

    const bool clutOnly = settings.clutOnly != 0;
    // In clut-only mode the image is written as 0 x 0, so resultSize is 0 and no pixel block is
    // allocated.
    const int outWidth = clutOnly ? 0 : width;
    const int outHeight = clutOnly ? 0 : height;
    const std::uint64_t resultSize = std::uint64_t(outHeight) * ClutLineSize(std::size_t(outWidth));
    // The size is computed in 64 bits and refused above 32 bits because ToolAlloc takes a 32-bit
    // length.
    if (resultSize > 0xFFFFFFFFu) return false;
    ToolBlock result;
    if (!clutOnly) {
        ToolFprintf(nullptr, "inverting clut...\n");
        InverseClut cube;
        // At 6 bits per component the cube has 64 * 64 * 64 = 262144 cells. A null state array
        // makes every entry below entries usable.
        switch (BuildInverseClut(cube, ReduceClut(clut, 6), nullptr, entries, 6)) {
        case InverseClutStatus::Built: break;
        case InverseClutStatus::QueueNoMemory: ToolFprintf(nullptr, kVmaxMessage); return false;
        default: return false;
        }
        ToolFprintf(nullptr, "converting to clut image...\n");
        result = ToolAlloc(std::uint32_t(resultSize));
        if (!result) return false;
        // Pixels come out as indices 0..entries-1, counted before the reserve.
        MapRgbToClut(rgb.data(), lineSize, width, height, clut, cube, settings.coefficient, result.data());
    }
    ToolFree(rgb);

    const int reserve = settings.reserve;
    ReserveEntries(clut, entries, reserve);
    const int size = entries + reserve;
    // Each index is raised past the reserved entries: with -z=16 an index of 3 becomes 19. The sum
    // stays at most 255 because entries is at most clutSize - reserve and clutSize is at most 256.
    if (!clutOnly && reserve > 0)
        for (std::uint8_t& byte : result.bytes().first(std::size_t(resultSize))) byte = std::uint8_t(byte + reserve);

    ToolFprintf(nullptr, clutOnly ? "writing clut...\n" : "writing clut image...\n");
    // The written table covers the reserved entries and the designed ones, 0..size-1.
    const ClutTable table = ClutTableOf(clut, 0, size - 1);
    // Exactly 128 entries still fit CLUT7; 129 or -8 selects CLUT8.
    const bool clut8 = size > 128 || settings.force8;
    const std::span<const std::uint8_t> pixels =
        clutOnly ? std::span<const std::uint8_t>() : result.bytes().first(std::size_t(resultSize));
    return ImageWriteClut(destination, outWidth, outHeight, table, pixels, size, 8, std::uint32_t(resultSize),
                          clut8 ? ImageType::CLUT8 : ImageType::CLUT7) >= 0;
}

// RunPairTool parses the options into Settings, runs Check once, then calls Convert for each
// source and destination pair.
constexpr PairTool<Settings> kTool{kName, kUsage, kOptions, Check, Convert};

}  // namespace

int FindclutMain(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
