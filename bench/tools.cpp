// Every conversion tool run in this process on files of the screen photographs, as the pipeline
// and the shell run them: command string in, file out. The inputs are made once per size by
// our own command line (`pixmill convert`), so each tool reads what the kit writes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <string>

#include "bench/support/screen_pictures.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/export_table.h"

namespace {

namespace fs = std::filesystem;

// A tool, its options ("@W2", "@H4"... stand for a half or a quarter of the picture's size,
// "@CLUT" and "@BACK" for a CLUT8 picture and the DYUV picture of the same size) and the kind
// of file it reads: every kind holds the whole picture but "half", its centre at half the size
// (a partial update needs room around it).
struct ToolCase {
    const char* tool;
    const char* options;
    const char* input;
};

const ToolCase kTools[] = {
    {"555torgb", "", "555"},     {"tgatorgb", "", "tga"},        {"rgbto555", "", "888"},
    {"rgbto555", "-r", "888"},   {"rgbtocl", "-c=@CLUT", "888"}, {"cltorgb", "", "cl8"},
    {"rgbtotga", "", "888"},     {"rgbtodyu", "", "888"},        {"dyutorgb", "", "dyu"},
    {"visttocl", "", "vst"},     {"cltovist", "", "cl8"},        {"dyucut", "-b=@BACK -x=@W4 -y=@H4", "half"},
    {"rl3tocl4", "", "rl3"},     {"cltorl7", "", "cl7"},         {"cl4torl3", "", "cl4"},
    {"cltocl4", "", "cl8"},      {"findclut", "", "888"},        {"rltocl", "", "rl7"},
    {"rgbcut", "@W4 @H4 @W2 @H2", "888"}, {"scalergb", "@W2 @H2", "888"}, {"rgbtopng", "", "888"},
};

// The inputs of one size: "<kind>" files in a directory of their own.
const fs::path& inputs(int width) {
    static std::map<int, fs::path> made;
    auto found = made.find(width);
    if (found != made.end()) return found->second;
    const fs::path dir = pixmill::bench::ScratchDirectory() / ("tools" + std::to_string(width));
    fs::create_directories(dir);
    const pixmill::bench::Photograph& photo = pixmill::bench::ScreenPhotograph(width);
    pixmill::ImageWriteRgb888((dir / "888").c_str(), photo.width, photo.height, photo.rgb);
    const std::pair<const char*, int> kinds[] = {{"555", 3}, {"dyu", 4}, {"tga", 6}, {"vst", 7}, {"cl8", 8},
                                                 {"cl7", 9}, {"cl4", 10}, {"rl7", 12}, {"rl3", 13}};
    for (const auto& [kind, type] : kinds) {
        const std::string command = pixmill::bench::PixmillProgram() + " convert -t " + std::to_string(type) + " -o " +
                                    (dir / kind).string() + " " + (dir / "888").string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) fs::remove(dir / kind);
    }
    const std::string half = pixmill::bench::PixmillProgram() + " rgbcut " + std::to_string(width / 4) + " " +
                             std::to_string(photo.height / 4) + " " + std::to_string(width / 2) + " " +
                             std::to_string(photo.height / 2) + " " + (dir / "888").string() + " " +
                             (dir / "half").string() + " >/dev/null 2>&1";
    if (std::system(half.c_str()) != 0) fs::remove(dir / "half");
    return made.emplace(width, dir).first->second;
}

std::string commandFor(const ToolCase& c, int width, const fs::path& dir) {
    const int height = pixmill::bench::ScreenHeight(width);
    std::string options = c.options;
    const std::pair<std::string, std::string> values[] = {
        {"@CLUT", (dir / "cl8").string()}, {"@BACK", (dir / "dyu").string()},
        {"@W4", std::to_string(width / 4)}, {"@H4", std::to_string(height / 4)},
        {"@W2", std::to_string(width / 2)}, {"@H2", std::to_string(height / 2)}};
    for (const auto& [token, value] : values)
        for (std::size_t at; (at = options.find(token)) != std::string::npos;) options.replace(at, token.size(), value);
    return (options.empty() ? "" : options + " ") + (dir / c.input).string() + " " + (dir / "out").string();
}

void RunTool(benchmark::State& state, const ToolCase* c) {
    const int width = int(state.range(0));
    const fs::path& dir = inputs(width);
    const pixmill::ExportEntry* tool = pixmill::FindTool(c->tool);
    if (!tool || !fs::exists(dir / c->input)) {
        state.SkipWithError("tool or input missing");
        return;
    }
    const std::string command = commandFor(*c, width, dir);
    for (auto _ : state) {
        std::string writable = command;  // the tools cut their command string into words
        if (pixmill::CallTool(*tool, writable.data()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
    const double pixels = double(width) * pixmill::bench::ScreenHeight(width);
    pixmill::bench::SetMegapixelRate(state, std::string(c->input) == "half" ? pixels / 4 : pixels);
}

bool registerTools() {
    for (const ToolCase& c : kTools) {
        // Plain switches tell two runs of one tool apart: "rgbto555 -r".
        const std::string options = c.options;
        const bool switches = !options.empty() && options.find('@') == std::string::npos;
        const std::string name = std::string("Tool/") + c.tool + (switches ? " " + options : "");
        benchmark::RegisterBenchmark(name.c_str(), RunTool, &c)
            ->Apply(pixmill::bench::OverScreenSizes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}

const bool g_registered = registerTools();

}  // namespace
