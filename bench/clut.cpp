// The CLUT tools' pixel work on corpus photographs at both screen sizes: inverse CLUT construction,
// rgbtocl mapping and findclut design throughput, and the quality of findclut's 256- and
// 128-colour pictures beside ImageMagick's quantiser (convert -colors N +dither) on the same
// picture. Pictures are decoded and scaled by ImageMagick; without the corpus or ImageMagick
// the benchmarks skip.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/screen_pictures.h"
#include "platform/tempfiles.h"
#include "pixmill/tools/clut/clut_design.h"
#include "pixmill/tools/clut/clut_mapping.h"
#include "pixmill/tools/clut/clut_tables.h"

namespace {

using namespace pixmill;

// The three corpus pictures. Each name is looked up as "<name>.png" in the corpus, and each gets
// its own set of benchmarks in RegisterAll.
const char* const kPictures[] = {"astronaut", "chelsea", "coffee"};

// Runs the command through the shell, reads all of its standard output, and returns only the pixel
// samples of a binary PPM with exactly the expected width, height and a maxval of 255. For
// example, width 4 and height 2 yield 24 bytes; any bytes past that are dropped.
std::optional<std::vector<std::uint8_t>> ReadPpm(const std::string& command, int width, int height) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    // A non-zero exit status discards the whole output, even if some of it was read. A missing or
    // failing convert therefore gives no picture.
    if (pclose(pipe) != 0) return std::nullopt;
    // "P6" width height maxval, single white space, then the samples.
    std::size_t pos = 2;
    // The three fields are accumulated as decimal digits in the order width, height, maxval. A
    // field with no digits stays 0 and fails the check below.
    int fields[3] = {0, 0, 0};
    for (int& field : fields) {
        // Before each field, white space is skipped, and so is every '#' comment up to its
        // newline.
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            else
                ++pos;
        }
        while (pos < bytes.size() && std::isdigit(bytes[pos])) field = field * 10 + (bytes[pos++] - '0');
    }
    // Steps over the single white-space byte after maxval. Skipping any more could swallow leading
    // samples whose values happen to be white-space codes.
    ++pos;
    const std::size_t size = std::size_t(width) * height * 3;
    // The magic number is checked only after parsing. Output that is not P6 is still walked over,
    // and then rejected here.
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6' || fields[0] != width || fields[1] != height ||
        fields[2] != 255 || bytes.size() < pos + size)
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(pos), bytes.begin() + std::ptrdiff_t(pos + size));
}

// Turns a picture name into its corpus path, for example "coffee" into the corpus file
// "coffee.png".
std::string CorpusFile(const char* name) { return pixmill::bench::CorpusFile(std::string(name) + ".png"); }

// The benchmark's screen size: its first argument is the width.
struct Size {
    // The height is never an argument. It always follows from the width through ScreenHeight.
    explicit Size(const benchmark::State& state)
        : width(int(state.range(0))), height(pixmill::bench::ScreenHeight(width)) {}
    int width, height;
    // The product is formed in double and feeds the megapixel counters.
    double pixels() const { return double(width) * height; }
};

// The picture scaled to the size, decoded once per run.
const std::vector<std::uint8_t>* Picture(const char* name, Size size) {
    // Keyed by name and width, since the height follows from the width. Failures are cached as
    // empty entries, so a missing corpus or convert costs one attempt per name and width. The
    // returned pointers stay valid because map nodes do not move when others are inserted.
    static std::map<std::pair<std::string, int>, std::optional<std::vector<std::uint8_t>>> cache;
    const auto key = std::make_pair(std::string(name), size.width);
    auto found = cache.find(key);
    if (found == cache.end()) {
        std::optional<std::vector<std::uint8_t>> pixels;
        // The "!" tells convert to ignore the aspect ratio and scale to exactly width x height,
        // which ReadPpm then insists on.
        const std::string geometry = std::to_string(size.width) + "x" + std::to_string(size.height) + "!";
        // Spawns convert only when the corpus file exists. Otherwise the empty result is cached.
        if (std::filesystem::exists(CorpusFile(name)))
            pixels = ReadPpm("convert '" + CorpusFile(name) + "' -resize " + geometry + " -depth 8 ppm:- 2>/dev/null",
                             size.width, size.height);
        found = cache.emplace(key, std::move(pixels)).first;
    }
    // Returns null when the picture could not be produced.
    return found->second ? &*found->second : nullptr;
}

// On null, the benchmark is marked skipped. Every caller returns at once, before its timing loop.
const std::vector<std::uint8_t>* PictureOrSkip(benchmark::State& state, const char* name) {
    const std::vector<std::uint8_t>* pixels = Picture(name, Size(state));
    if (!pixels) state.SkipWithError("corpus picture or ImageMagick convert not available");
    return pixels;
}

// Reports the rate as one frame's pixels per iteration. It is called after the loop, once the
// iteration count is known.
void CountPixels(benchmark::State& state) { pixmill::bench::SetMegapixelRate(state, Size(state).pixels()); }

// Treats every byte as one sample, so R, G and B weigh equally in the mean squared error. It reads
// b at every index of a. For example, every byte off by 1 gives mse 1 and 10*log10(65025), about
// 48.13 dB. Identical pictures get a fixed 99, since the logarithm would be infinite.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    const double mse = squares / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A designed CLUT together with its inverse cube. Mapping needs both, built from the same entry
// order.
struct Designed {
    WorkingClut clut;
    // The entry count reported by DesignClut. It is passed on to BuildInverseClut in place of a
    // fixed 256.
    int entries = 0;
    InverseClut cube;
};

// findclut's work without the files: design, sort, invert, map.
Designed DesignAndInvert(const std::vector<std::uint8_t>& rgb, Size size, int colours, const DesignSettings& settings) {
    Designed d;
    // The row stride is 3 * width: packed RGB rows with no padding.
    DesignResult result = DesignClut(rgb.data(), 3 * size.width, size.width, size.height, colours, settings);
    d.clut = result.clut;
    d.entries = result.entries;
    // Sorting comes before the inversion. The cube is therefore built from the same order of
    // entries that MapRgbToClut later reads from d.clut.
    SortClut(d.clut, d.entries);
    BuildInverseClut(d.cube, ReduceClut(d.clut, 6), nullptr, d.entries, 6);
    return d;
}

// The reduced standard table is built once, outside the loop, so only BuildInverseClut is timed.
// Each iteration starts from a fresh cube.
void InverseClutStandard(benchmark::State& state) {
    const WorkingClut reduced = ReduceClut(StandardClut(), 6);
    for (auto _ : state) {
        InverseClut cube;
        benchmark::DoNotOptimize(BuildInverseClut(cube, reduced, nullptr, 256, 6));
    }
}
BENCHMARK(InverseClutStandard)->Unit(benchmark::kMillisecond);

// Differs from InverseClutStandard by passing 5 instead of 6 to both ReduceClut and
// BuildInverseClut. It also rebuilds the reduced table inside the loop, so that reduction is timed
// too.
void InverseClutStamp(benchmark::State& state) {
    for (auto _ : state) {
        InverseClut cube;
        benchmark::DoNotOptimize(BuildInverseClut(cube, ReduceClut(StandardClut(), 5), nullptr, 256, 5));
    }
}
BENCHMARK(InverseClutStamp)->Unit(benchmark::kMillisecond);

// The design, with 256 colours and default settings, runs once before the loop. Only inverting the
// picture's own table is timed.
void InverseClutDesigned(benchmark::State& state, const char* name) {
    const std::vector<std::uint8_t>* rgb = PictureOrSkip(state, name);
    if (!rgb) return;
    const Size size(state);
    const DesignResult designed = DesignClut(rgb->data(), 3 * size.width, size.width, size.height, 256, {});
    const WorkingClut reduced = ReduceClut(designed.clut, 6);
    for (auto _ : state) {
        InverseClut cube;
        benchmark::DoNotOptimize(BuildInverseClut(cube, reduced, nullptr, designed.entries, 6));
    }
}

// Maps the picture onto the standard CLUT. The coefficient comes from the second argument: 0, 64
// or 128 as registered. The cube is built once outside the loop.
void Rgbtocl(benchmark::State& state, const char* name) {
    const std::vector<std::uint8_t>* rgb = PictureOrSkip(state, name);
    if (!rgb) return;
    const Size size(state);
    const int coefficient = int(state.range(1));
    InverseClut cube;
    BuildInverseClut(cube, ReduceClut(StandardClut(), 6), nullptr, 256, 6);
    // The index buffer is ClutLineSize(width) bytes per row. The same size serves as the output
    // stride in every mapping call here.
    std::vector<std::uint8_t> out(ClutLineSize(size.width) * size.height);
    for (auto _ : state) {
        MapRgbToClut(rgb->data(), 3 * size.width, size.width, size.height, StandardClut(), cube, coefficient, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    CountPixels(state);
}

// Times the whole findclut path in each iteration: design, sort, inversion and mapping with
// coefficient 0. Method 0 leaves both flags false (histogram), 1 sets variance, and 2 sets fast.
void Findclut(benchmark::State& state, const char* name) {
    const std::vector<std::uint8_t>* rgb = PictureOrSkip(state, name);
    if (!rgb) return;
    const Size size(state);
    const std::int64_t method = state.range(1);
    DesignSettings settings;
    settings.variance = method == 1;
    settings.fast = method == 2;
    state.SetLabel(method == 0 ? "histogram" : method == 1 ? "variance" : "fast");
    std::vector<std::uint8_t> out(ClutLineSize(size.width) * size.height);
    for (auto _ : state) {
        const Designed d = DesignAndInvert(*rgb, size, 256, settings);
        MapRgbToClut(rgb->data(), 3 * size.width, size.width, size.height, d.clut, d.cube, 0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    CountPixels(state);
}

// PSNR of findclut (default histogram method, no dithering) and of ImageMagick's quantiser
// without dithering, on the same picture. ImageMagick runs as a process on a PPM file, so its
// time includes decoding and encoding the picture.
void Quality(benchmark::State& state, const char* name) {
    const std::vector<std::uint8_t>* rgb = PictureOrSkip(state, name);
    if (!rgb) return;
    const Size size(state);
    const int colours = int(state.range(1));
    // The picture is written as a PPM into the private temporary directory for convert to read.
    // The header form matches what ReadPpm accepts. If the file cannot be opened, convert fails
    // and the ImageMagick PSNR stays 0.
    const std::string ppm = platform::PrivateTempDirectory() + "/" + name + ".ppm";
    if (std::FILE* file = std::fopen(ppm.c_str(), "wb")) {
        std::fprintf(file, "P6\n%d %d\n255\n", size.width, size.height);
        std::fwrite(rgb->data(), 1, rgb->size(), file);
        std::fclose(file);
    }
    double ours = 0, theirs = 0, magickSeconds = 0;
    for (auto _ : state) {
        // Default settings, with the colour count from the second argument (256 or 128).
        const Designed d = DesignAndInvert(*rgb, size, colours, {});
        std::vector<std::uint8_t> indices(ClutLineSize(size.width) * size.height);
        MapRgbToClut(rgb->data(), 3 * size.width, size.width, size.height, d.clut, d.cube, 0, indices.data());
        std::vector<std::uint8_t> back(rgb->size());
        // Expands the indices back to RGB through the designed table, so the PSNR compares like
        // with like against the source.
        ExpandClutToRgb(indices.data(), ClutLineSize(size.width), size.width, size.height, d.clut, back.data());
        ours = Psnr(*rgb, back);

        // The convert process is kept out of the benchmark's timing. Its wall time is taken
        // separately, and it includes process start, PPM decoding and encoding.
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        const auto magick = ReadPpm("convert '" + ppm + "' -colors " + std::to_string(colours) + " +dither ppm:-",
                                    size.width, size.height);
        magickSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A failed convert reports 0 dB rather than skipping the row.
        theirs = magick ? Psnr(*rgb, *magick) : 0;
        state.ResumeTiming();
    }
    // Removes the temporary PPM after the loop, since convert reads it in every iteration.
    std::remove(ppm.c_str());
    state.counters["PSNR_pixmill_dB"] = ours;
    state.counters["PSNR_magick_dB"] = theirs;
    // Comes from the last iteration's wall time alone, which with one iteration is the only one.
    // For example, 1,000,000 pixels in 0.5 s gives 2 MPix/s.
    state.counters["magick_MPix/s"] = magickSeconds > 0 ? size.pixels() / magickSeconds / 1e6 : 0;
    // kIsRate divides by the timed seconds. Those exclude the paused convert, so the two rates
    // measure different spans.
    state.counters["pixmill_MPix/s"] =
        benchmark::Counter(size.pixels() * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Every benchmark of a picture: the width first, then its own argument.
bool RegisterAll() {
    // For each picture, registers four families. Each takes the width first and then its own
    // argument. name points into kPictures, whose string literals outlive every benchmark that
    // captures them.
    for (const char* name : kPictures) {
        const std::string picture(name);
        benchmark::RegisterBenchmark(("InverseClutDesigned/" + picture).c_str(), InverseClutDesigned, name)
            ->Apply(pixmill::bench::OverScreenSizes)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Rgbtocl/" + picture).c_str(), Rgbtocl, name)
            ->Apply([](auto* b) { pixmill::bench::OverScreenSizesAnd(b, {"coef"}, {{0, 64, 128}}); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Findclut/" + picture).c_str(), Findclut, name)
            ->Apply([](auto* b) { pixmill::bench::OverScreenSizesAnd(b, {"method"}, {{0, 1, 2}}); })
            ->Unit(benchmark::kMillisecond);
        // Each Quality round spawns convert, so the family runs exactly one iteration.
        benchmark::RegisterBenchmark(("Quality/" + picture).c_str(), Quality, name)
            ->Apply([](auto* b) { pixmill::bench::OverScreenSizesAnd(b, {"colours"}, {{256, 128}}); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}

// Initialising this namespace-scope constant calls RegisterAll before main. That is how the
// per-picture benchmarks join those registered by the BENCHMARK macros.
const bool g_registered = RegisterAll();

}  // namespace
