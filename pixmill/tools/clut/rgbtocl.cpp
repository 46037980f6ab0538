// rgbtocl: RGB888 images to CLUT7 or CLUT8 against a CLUT read from a file or the standard
// CLUT, with entries taken out of use on request and optional error diffusion.
//
// Every option letter of this tool ends its group, and -e has a syntax of its own (n or n,m,
// adding up over several -e), so the tool reads its arguments itself with the frame's pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/clut/clut_files.h"
#include "pixmill/tools/clut/clut_mapping.h"
#include "pixmill/tools/clut/clut_tables.h"

namespace pixmill {

namespace {

constexpr const char* kName = "rgbtocl";

constexpr const char* kUsage[] = {
    "Syntax:   rgbtocl [<opts>] {<src888> [<opts>] <dstclut> [<opts>]}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from RGB888 to CLUT format\n",
    "Options:\n",
    "   -c[=]file  load clut from specified file\n",
    "               (default is to use standard clut)\n",
    "   -e[=]n     eliminate clut entry n\n",
    "   -e[=]n,m   eliminate clut entries from n to m included\n",
    "   -h[=]n     use dithering coef ( 0<=n<=128 ) (default is 0)\n",
    "   -8         force writing of CLUT8 file\n",
};

struct Settings {
    std::string clutFile;
    bool haveClutFile = false;
    int coefficient = 0;
    bool force8 = false;
    EntryStates states = [] {
        EntryStates all;
        all.fill(EntryState::Usable);
        return all;
    }();
};

// Decimal digits only, no sign; none give 0. Saturates instead of wrapping.
unsigned ReadDigits(const char*& p) {
    unsigned value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = value > 100000 ? value : value * 10 + unsigned(*p - '0');
    return value;
}

// -e[=]n or -e[=]n,m: the character after n is consumed; a comma brings m.
void Eliminate(Settings& settings, const char* text) {
    const char* p = OptionRest(text);
    const unsigned first = ReadDigits(p);
    unsigned last = first;
    if (*p == ',') {
        ++p;
        last = ReadDigits(p);
        if (last > 255) last = 255;
    }
    for (unsigned i = first; i <= last && i <= 255; ++i) settings.states[i] = EntryState::Eliminated;
}

void ReadGroup(Settings& settings, const char* group) {
    const char* p = group + 1;
    switch (*p) {
    case '\0': return;
    case '?': PrintUsage(kUsage); WINEXIT(1);
    case 'c':
        settings.clutFile = OptionRest(p + 1);
        settings.haveClutFile = true;
        return;
    case 'e': Eliminate(settings, p + 1); return;
    case 'h': settings.coefficient = AtoiValue(OptionRest(p + 1)); return;
    case '8': settings.force8 = true; return;
    default: {
        const char letter[2] = {*p, 0};
        UsageExit(kName, kUsage, std::string("unknown option '") + letter + "'\n");
    }
    }
}

// The CLUT of one call, ready for mapping.
struct PreparedClut {
    WorkingClut colours;
    int size = 0;
    int used = 0;
    int firstUsable = -1, lastUsable = -1;
    InverseClut cube;
};

bool PrepareClut(Settings& settings, PreparedClut& prepared) {
    prepared.colours = StandardClut();
    prepared.size = 256;
    if (settings.haveClutFile) {
        ToolFprintf(nullptr, "loading clut...\n");
        ClutTable table{};
        ImageHandle file = ImageOpen(settings.clutFile.c_str());
        const int entries = file ? ImageReadClut(*file, table) : -1;
        ImageClose(std::move(file));
        if (entries < 0) return ReportFailure(SourceError::OpenError);
        prepared.size = entries < 256 ? entries : 256;
        for (int i = 0; i < 256; ++i) {
            if (settings.states[i] == EntryState::Eliminated) continue;
            if (table[i].present) {
                prepared.colours.red[i] = table[i].r;
                prepared.colours.green[i] = table[i].g;
                prepared.colours.blue[i] = table[i].b;
            } else {
                settings.states[i] = EntryState::Absent;
            }
        }
    } else {
        ToolFprintf(nullptr, "using default clut...\n");
    }

    int eliminated = 0;
    for (int i = 0; i < prepared.size; ++i) {
        if (settings.states[i] == EntryState::Eliminated) ++eliminated;
        if (settings.states[i] == EntryState::Usable) {
            if (prepared.firstUsable < 0) prepared.firstUsable = i;
            prepared.lastUsable = i;
        }
    }
    prepared.used = prepared.size - eliminated;
    ToolFprintf(nullptr, "size = %d, used = %d\n", prepared.size, prepared.used);
    // A CLUT file whose entries all lie at or above its entry count has none to use either.
    if (prepared.firstUsable < 0) {
        ToolFprintf(nullptr, "need at least 1 clut entry!!\n");
        return false;
    }

    ToolFprintf(nullptr, "inverting clut...\n");
    switch (BuildInverseClut(prepared.cube, ReduceClut(prepared.colours, 6), settings.states.data(), prepared.size, 6)) {
    case InverseClutStatus::Built: return true;
    case InverseClutStatus::QueueNoMemory: ToolFprintf(nullptr, kVmaxMessage); return false;
    default: return false;
    }
}

bool Convert(const Settings& settings, const PreparedClut& clut, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading rgb image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    if (ImageClassOf(*image) != ImageClass::Rgb888) return ReportFailure(SourceError::BadFileFormat);
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    ToolFprintf(nullptr, "width = %d, height = %d\n", width, height);
    ToolBlock rgb = ToolAlloc(ImageBankSize(*image));
    if (!rgb) return ReportFailure(SourceError::NotEnoughMemory);
    if (ImageReadData(*image, rgb.bytes(), {}) < 0) return ReportFailure(SourceError::ReadError);
    const std::size_t lineSize = std::size_t(ImageLineSize(*image));
    ImageClose(std::move(image));

    ToolFprintf(nullptr, "converting to clut image...\n");
    const std::uint64_t resultSize = std::uint64_t(height) * ClutLineSize(std::size_t(width));
    if (resultSize > 0xFFFFFFFFu) return false;
    ToolBlock result = ToolAlloc(std::uint32_t(resultSize));
    if (!result) return false;
    if (ImageTestCreate(destination) < 0) return false;
    MapRgbToClut(rgb.data(), lineSize, width, height, clut.colours, clut.cube, settings.coefficient,
                 result.data());
    ToolFree(rgb);

    ToolFprintf(nullptr, "writing clut image...\n");
    // Every entry a pixel can use lies in the written run, eliminated ones inside it included
    // (no pixel points at them); a CLUT7 file cannot hold an entry above 127.
    const ClutTable table = ClutTableOf(clut.colours, clut.firstUsable, clut.lastUsable);
    const std::span<const std::uint8_t> pixels = result.bytes().first(std::size_t(resultSize));
    const bool clut8 = clut.used > 128 || settings.force8 || clut.lastUsable > 127;
    const int written = clut8 ? ImageWriteClut8(destination, width, height, table, pixels)
                              : ImageWriteClut7(destination, width, height, table, pixels);
    return written >= 0;
}

}  // namespace

int RgbtoclMain(int argc, char** argv) {
    Settings settings;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            ReadGroup(settings, argv[i]);
        else
            files.push_back(argv[i]);
    }
    if (files.size() % 2 != 0) UsageExit(kName, kUsage, "wrong syntax\n");
    if (files.empty()) UsageExit(kName, kUsage, "no file specified\n");
    if (settings.coefficient < 0 || settings.coefficient > kMaxDitherCoefficient)
        UsageExit(kName, kUsage, "dithering coefficient must range from 0 to 128\n");

    PreparedClut clut;
    if (!PrepareClut(settings, clut)) ToolPerror(kName);
    for (std::size_t i = 0; i < files.size(); i += 2) {
        RefuseSameFile(kName, files[i], files[i + 1]);
        NewDestination destination(files[i + 1]);
        if (!Convert(settings, clut, files[i], files[i + 1])) ToolPerror(kName);
        destination.keep();
    }
    return 0;
}

}  // namespace pixmill
