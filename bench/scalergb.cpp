// scalergb, 768 x 560 -> 384 x 280 and back: the scaler in memory, the tool with its files, and
// ImageMagick's box-filter resize of the same picture (`convert -filter box -resize`), timed as
// a whole command beside a plain `convert` copy that shows its start-up and file costs.
// Throughput is in megapixels per second of output ("out MP/s") and of input ("in MP/s").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/screen_pictures.h"
#include "platform/tempfiles.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/export_table.h"
#include "pixmill/tools/rgb/rgb555.h"
#include "pixmill/tools/rgb/scale.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using pixmill::bench::Photograph;

const Photograph& Photo(int width) { return pixmill::bench::ScreenPhotograph(width); }

// kIsIterationInvariantRate multiplies the per-iteration value by the iteration count and divides
// by the elapsed time. For example, the downscale reads 768 * 560 = 430080 pixels, which gives
// 0.43008 in megapixels per iteration.
void Rates(benchmark::State& state, double inPixels, double outPixels) {
    state.counters["in MP/s"] = benchmark::Counter(inPixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["out MP/s"] = benchmark::Counter(outPixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void ScaleInMemory(benchmark::State& state) {
    // The arguments are source width, source height, target width and target height. The
    // photograph is picked by source width alone, so sh has to equal ScreenHeight(sw), as it does
    // in both registered rows (560 and 280).
    const int sw = int(state.range(0)), sh = int(state.range(1)), w = int(state.range(2)), h = int(state.range(3));
    const Photograph& source = Photo(sw);
    // The output is allocated once, at 3 bytes a pixel, before timing starts.
    Bytes out(std::size_t(3) * w * h);
    for (auto _ : state) {
        pixmill::ScaleRgb888(source.rgb, sw, sh, out, w, h);
        benchmark::DoNotOptimize(out.data());
    }
    Rates(state, double(sw) * sh, double(w) * h);
}
BENCHMARK(ScaleInMemory)->Args({768, 560, 384, 280})->Args({384, 280, 768, 560})->Unit(benchmark::kMillisecond);

// Every benchmark here builds its names from the same "bench" prefix in the platform's private
// temporary directory, so rows reuse and overwrite the same files.
std::string Temp(const std::string& suffix) { return platform::PrivateTempDirectory() + "/bench" + suffix; }

void ScalergbTool(benchmark::State& state) {
    const int sw = int(state.range(0)), sh = int(state.range(1)), w = int(state.range(2)), h = int(state.range(3));
    const Photograph& source = Photo(sw);
    const std::string in = Temp("-in.rgb"), out = Temp("-out.rgb");
    // The input file is written once; each iteration has the tool read it and write the scaled
    // result.
    pixmill::ImageWriteRgb888(in.c_str(), sw, sh, source.rgb);
    const pixmill::ExportEntry* tool = pixmill::FindTool("scalergb");
    if (!tool) {
        state.SkipWithError("no scalergb tool");
        return;
    }
    const std::string command = std::to_string(w) + " " + std::to_string(h) + " " + in + " " + out;
    for (auto _ : state) {
        // CallTool takes a writable char pointer, so each call is given a fresh copy and starts
        // from the unchanged command text.
        std::string writable = command;
        if (pixmill::CallTool(*tool, writable.data()) != 0) state.SkipWithError("scalergb failed");
    }
    Rates(state, double(sw) * sh, double(w) * h);
}
BENCHMARK(ScalergbTool)->Args({768, 560, 384, 280})->Args({384, 280, 768, 560})->Unit(benchmark::kMillisecond);

void WritePpm(const std::string& name, const Photograph& p) {
    std::ofstream out(name, std::ios::binary);
    // P6 header (magic, width and height, maximum value 255), followed by the raw bytes, which are
    // already R, G, B with the top line first, as P6 expects.
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
}

// range 4: 1 resizes with the box filter, 0 copies the picture as it is.
void ImageMagickConvert(benchmark::State& state) {
    const int sw = int(state.range(0)), sh = int(state.range(1)), w = int(state.range(2)), h = int(state.range(3));
    if (!pixmill::bench::HaveProgram("convert")) {
        state.SkipWithError("ImageMagick convert not installed");
        return;
    }
    const std::string in = Temp("-in.ppm"), out = Temp("-out.ppm");
    WritePpm(in, Photo(sw));
    // The "!" in the ImageMagick geometry forces the exact size regardless of aspect ratio. With
    // range 4 at 0 the string is empty, so the command is a plain format copy.
    const std::string resize = state.range(4) ? " -filter box -resize " + std::to_string(w) + "x" + std::to_string(h) + "!" : "";
    const std::string command = "convert " + in + resize + " " + out + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    // For the copy rows the output has as many pixels as the input.
    Rates(state, double(sw) * sh, state.range(4) ? double(w) * h : double(sw) * sh);
}
// The work runs in a child shell, so only wall-clock time measures it.
BENCHMARK(ImageMagickConvert)
    ->Args({768, 560, 384, 280, 1})
    ->Args({384, 280, 768, 560, 1})
    ->Args({768, 560, 768, 560, 0})
    ->Args({384, 280, 384, 280, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The RGB555 coding of a screen picture, both ways (rgbto555 without and with dithering).
void Rgb555Coding(benchmark::State& state) {
    const Photograph& p = Photo(int(state.range(0)));
    // Each of the two output buffers holds one byte per pixel per line, so a line in either one
    // starts at y * width.
    const std::size_t width = std::size_t(p.width), bankLine = width;
    Bytes first(bankLine * p.height), second(bankLine * p.height), back(p.rgb.size());
    pixmill::DitherGenerator generator;
    // Mode 0 codes to RGB555 without dithering, 1 codes with dithering, and 2 decodes the two
    // buffers back to RGB888.
    const std::int64_t mode = state.range(1);
    for (auto _ : state) {
        for (std::size_t y = 0; y < std::size_t(p.height); ++y) {
            const std::span<const std::uint8_t> rgb(p.rgb.data() + y * width * 3, width * 3);
            if (mode == 2)
                pixmill::Rgb555LineToRgb888(std::span(first).subspan(y * bankLine), std::span(second).subspan(y * bankLine),
                                            std::span(back).subspan(y * width * 3), p.width, false);
            else
                pixmill::Rgb888LineToRgb555(rgb, std::span(first).subspan(y * bankLine), std::span(second).subspan(y * bankLine),
                                            p.width, false, mode == 1 ? &generator : nullptr);
        }
        // Both outputs are marked as used, covering the coding modes and the decoding mode.
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(back.data());
    }
    pixmill::bench::SetMegapixelRate(state, double(p.width) * p.height);
}
// mode 0: rgbto555, 1: rgbto555 -r, 2: 555torgb
BENCHMARK(Rgb555Coding)
    ->Apply([](auto* b) { pixmill::bench::OverScreenSizesAnd(b, {"mode"}, {{0, 1, 2}}); })
    ->Unit(benchmark::kMillisecond);

}  // namespace
