// dyucut: an RGB888 cut-out coded as a destructive partial update of a DYUV background.
//
// Each cut line starts from the state the background's decoder has at the x offset and ends
// with eight transition pixels that bring the decoder back to the background's own state, so
// the rest of the background line shows unchanged. The background states are computed once
// per call, for the size of the first source; every source of the call must have that size.
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/dyuv/dyuv.h"
#include "pixmill/tools/dyuv/dyuv_cut.h"
#include "pixmill/tools/dyuv/dyuv_file.h"

namespace pixmill {
namespace {

constexpr const char* kTool = "dyucut";

constexpr const char* kUsage[] = {
    "Syntax:   dyucut [<opts>] -b=<backdyuv> -x=<n> -y=<m> ",
    "{<src888> <dstdyuv>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from RGB888 to DYUV format\n",
    "          for destructive partial update in DYUV\n",
    "Options:\n",
    "   -b         specify DYUV background image\n",
    "   -x[=]n     specify x pixel offset ( must be even )\n",
    "   -y[=]n     specify y pixel offset\n",
    "   -c         Respect CCIR constraints (default is no CCIR checking)\n",
    "   -i         write image data only (no individual YUVs)\n",
    "   -?         show this help message\n",
};

struct Settings {
    std::string background;
    bool haveBackground = false;
    int x = 0, y = 0;
    bool ccir = false;
    bool imageOnly = false;        // -i: one start triple instead of one per line
    bool debuggedHardware = false;  // -h: accepted, changes nothing
    bool oldCoefficients = false;   // -n: accepted, changes nothing
};

// The states and start values every pair of the call is coded from.
struct CutPlan {
    DyuvCutPlace place;
    std::vector<DyuvCutStates> states;
    Yuv singleStart = kDefaultDyuvStart;  // with -i: the background's own triple when it has one
};

// -c and -h may share their group with further letters; every other letter ends it.
void ReadGroup(Settings& settings, const char* group) {
    for (const char* p = group + 1; *p; ++p) {
        switch (*p) {
        case '?': PrintUsage(kUsage); WINEXIT(1);
        case 'c': settings.ccir = true; continue;
        case 'h': settings.debuggedHardware = true; continue;
        case 'b':
            settings.background = OptionRest(p + 1);
            settings.haveBackground = true;
            return;
        case 'x': settings.x = AtoiValue(OptionRest(p + 1)); return;
        case 'y': settings.y = AtoiValue(OptionRest(p + 1)); return;
        case 'i': settings.imageOnly = true; return;
        case 'n': settings.oldCoefficients = true; return;
        default: {
            const char letter[2] = {*p, 0};
            UsageExit(kTool, kUsage, std::string("unknown option '") + letter + "'\n");
        }
        }
    }
}

[[noreturn]] void Fail(SourceError error) {
    ReportFailure(error);
    ToolPerror(kTool);
}

// The first source fixes the cut's size.
void MeasureFirstSource(const char* source, CutPlan& plan) {
    ImageHandle image = ImageOpen(source);
    if (!image || ImageClassOf(*image) != ImageClass::Rgb888) Fail(SourceError::OpenError);
    if (ImageWidth(*image) % 4 != 0) {
        ToolPrintf("Width of the source Image must be a multiple of 4\n");
        ToolPerror(kTool);
    }
    plan.place.width = ImageWidth(*image);
    plan.place.height = ImageHeight(*image);
}

void ReadBackground(const Settings& settings, CutPlan& plan) {
    ToolPrintf("reading dyuv image...\n");
    ImageHandle image = ImageOpen(settings.background.c_str());
    if (!image) Fail(SourceError::OpenError);
    if (ImageClassOf(*image) != ImageClass::Dyuv) Fail(SourceError::BadFileFormat);
    DyuvPicture background;
    if (const auto failure = ReadDyuvPicture(*image, background)) Fail(*failure);
    ImageClose(std::move(image));

    // Checked before any state is computed: the cut's lines and its transition pixels must
    // lie on the background, or the states would come from bytes that are not there.
    if (!DyuvCutFits(plan.place, background.width, background.height)) {
        ToolPrintf("The cut of %d x %d pixels at x = %d, y = %d with its 8 transition pixels does not fit "
                   "on the background of %d x %d pixels\n",
                   static_cast<int>(plan.place.width), static_cast<int>(plan.place.height),
                   static_cast<int>(plan.place.x), static_cast<int>(plan.place.y), static_cast<int>(background.width),
                   static_cast<int>(background.height));
        errno = EINVAL;
        ToolPerror(kTool);
    }
    if (!ComputeDyuvCutStates(background.data.bytes(), background.lineSize, background.width, background.height,
                              background.starts, plan.place, plan.states))
        ToolPerror(kTool);
    if (!background.perLineStarts) plan.singleStart = background.starts[0];
}

bool Convert(const Settings& settings, const CutPlan& plan, const char* source, const char* destination) {
    ToolPrintf("reading rgb image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    if (ImageClassOf(*image) != ImageClass::Rgb888) return ReportFailure(SourceError::BadFileFormat);
    const int width = ImageWidth(*image), height = ImageHeight(*image);
    ToolPrintf("Width = %d, Height = %d\n", width, height);
    if (width != plan.place.width || height != plan.place.height) {
        ToolPrintf("Size of the source Image must be that of the first source (%d x %d)\n",
                   static_cast<int>(plan.place.width), static_cast<int>(plan.place.height));
        errno = EINVAL;
        return false;
    }
    const std::uint64_t rgbBytes = std::uint64_t(height) * 3 * std::uint64_t(width);
    if (rgbBytes > 0xFFFFFFFFu - kToolAllocSpare) return ReportFailure(SourceError::NotEnoughMemory);
    ToolBlock rgb = ToolAlloc(static_cast<std::uint32_t>(rgbBytes));
    if (!rgb) return ReportFailure(SourceError::NotEnoughMemory);
    if ((rgbBytes != 0 && ImageBankSize(*image) != rgbBytes) || ImageReadData(*image, rgb.bytes(), {}) < 0)
        return ReportFailure(SourceError::ReadError);
    ImageClose(std::move(image));

    // The cut fits on the background, so its width + 8 is at most 65535.
    const std::size_t outWidth = static_cast<std::size_t>(width) + kDyuvTransitionPixels;
    const std::size_t lineSize = DyuvLineSize(outWidth);
    ToolBlock dyuv = ToolAlloc(static_cast<std::uint32_t>(lineSize * height));
    if (!dyuv) return false;
    if (ImageTestCreate(destination) < 0) return false;

    ToolPrintf("converting to dyuv...\n");
    for (int line = 0; line < height; ++line) {
        PumpMessages();
        EncodeDyuvCutLine(rgb.data() + std::size_t(line) * 3 * width, width, plan.states[line], settings.ccir,
                          dyuv.data() + line * lineSize);
    }
    ToolFree(rgb);

    ToolPrintf("writing dyuv image...\n");
    IparRecord ipar;
    ipar.fields = {static_cast<std::uint16_t>(plan.place.x), static_cast<std::uint16_t>(plan.place.y), 1, 1,
                   static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0, 0};
    const auto pixels = dyuv.bytes().first(lineSize * height);
    const int outW = static_cast<int>(outWidth);
    if (settings.imageOnly) {
        const Yuv s = plan.singleStart;
        return ImageWriteDyuv(destination, outW, height, {s.y, s.u, s.v}, pixels, &ipar) == 0;
    }
    std::vector<std::uint8_t> triples;
    triples.reserve(3 * plan.states.size());
    for (const DyuvCutStates& states : plan.states) triples.insert(triples.end(), {states.start.y, states.start.u, states.start.v});
    return ImageWriteDyuvEach(destination, outW, height, triples, pixels, &ipar) == 0;
}

}  // namespace

int DyucutMain(int argc, char** argv) {
    Settings settings;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            ReadGroup(settings, argv[i]);
        else
            files.push_back(argv[i]);
    }
    if (files.size() % 2 != 0) UsageExit(kTool, kUsage, "wrong syntax\n");
    if (files.empty()) UsageExit(kTool, kUsage, "no file specified\n");
    if (!settings.haveBackground) UsageExit(kTool, kUsage, "wrong syntax\n");
    if (settings.x % 2 != 0) {
        ToolPrintf("Horizontal Offset Must be Even\n");
        ToolPerror(kTool);
    }

    CutPlan plan;
    plan.place.x = settings.x;
    plan.place.y = settings.y;
    MeasureFirstSource(files[0], plan);
    ReadBackground(settings, plan);

    for (std::size_t i = 0; i < files.size(); i += 2) {
        RefuseSameFile(kTool, files[i], files[i + 1]);
        NewDestination destination(files[i + 1]);
        if (!Convert(settings, plan, files[i], files[i + 1])) ToolPerror(kTool);
        destination.keep();
    }
    return 0;
}

}  // namespace pixmill
