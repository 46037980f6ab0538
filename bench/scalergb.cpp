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

#include "platform/tempfiles.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/export_table.h"
#include "pixmill/tools/rgb/rgb555.h"
#include "pixmill/tools/rgb/scale.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Picture {
    int width, height;
    Bytes pixels;
};

// The corpus photograph when it is there (an uncompressed 24-bit Targa), else a generated one.
Picture Photo(int width, int height) {
    Picture p{width, height, Bytes(std::size_t(3) * width * height)};
    const std::string path = std::string(PIXMILL_CORPUS) + "/astronaut-768x560.tga";
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (width == 768 && height == 560 && file.size() >= 18 + p.pixels.size() && file[2] == 2 && file[16] == 24) {
        const std::size_t start = 18 + file[0];
        for (std::size_t i = 0; i + 2 < p.pixels.size() && start + i + 2 < file.size(); i += 3) {
            p.pixels[i] = file[start + i + 2];
            p.pixels[i + 1] = file[start + i + 1];
            p.pixels[i + 2] = file[start + i];
        }
        return p;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                p.pixels[(std::size_t(y) * width + x) * 3 + k] = std::uint8_t((x * (k + 1) + y * (3 - k)) ^ (x * y >> 5));
    return p;
}

void Rates(benchmark::State& state, double inPixels, double outPixels) {
    state.counters["in MP/s"] = benchmark::Counter(inPixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["out MP/s"] = benchmark::Counter(outPixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void ScaleInMemory(benchmark::State& state) {
    const int sw = int(state.range(0)), sh = int(state.range(1)), w = int(state.range(2)), h = int(state.range(3));
    const Picture source = Photo(sw, sh);
    Bytes out(std::size_t(3) * w * h);
    for (auto _ : state) {
        pixmill::ScaleRgb888(source.pixels, sw, sh, out, w, h);
        benchmark::DoNotOptimize(out.data());
    }
    Rates(state, double(sw) * sh, double(w) * h);
}
BENCHMARK(ScaleInMemory)->Args({768, 560, 384, 280})->Args({384, 280, 768, 560})->Unit(benchmark::kMillisecond);

std::string Temp(const std::string& suffix) { return platform::PrivateTempDirectory() + "/bench" + suffix; }

void ScalergbTool(benchmark::State& state) {
    const int sw = int(state.range(0)), sh = int(state.range(1)), w = int(state.range(2)), h = int(state.range(3));
    const Picture source = Photo(sw, sh);
    const std::string in = Temp("-in.rgb"), out = Temp("-out.rgb");
    pixmill::ImageWriteRgb888(in.c_str(), sw, sh, source.pixels);
    const pixmill::ExportEntry* tool = pixmill::FindTool("scalergb");
    if (!tool) {
        state.SkipWithError("no scalergb tool");
        return;
    }
    const std::string command = std::to_string(w) + " " + std::to_string(h) + " " + in + " " + out;
    for (auto _ : state) {
        std::string writable = command;
        if (pixmill::CallTool(*tool, writable.data()) != 0) state.SkipWithError("scalergb failed");
    }
    Rates(state, double(sw) * sh, double(w) * h);
}
BENCHMARK(ScalergbTool)->Args({768, 560, 384, 280})->Args({384, 280, 768, 560})->Unit(benchmark::kMillisecond);

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

void WritePpm(const std::string& name, const Picture& p) {
    std::ofstream out(name, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
}

// range 4: 1 resizes with the box filter, 0 copies the picture as it is.
void ImageMagickConvert(benchmark::State& state) {
    const int sw = int(state.range(0)), sh = int(state.range(1)), w = int(state.range(2)), h = int(state.range(3));
    if (!HaveConvert()) {
        state.SkipWithError("ImageMagick convert not installed");
        return;
    }
    const std::string in = Temp("-in.ppm"), out = Temp("-out.ppm");
    WritePpm(in, Photo(sw, sh));
    const std::string resize = state.range(4) ? " -filter box -resize " + std::to_string(w) + "x" + std::to_string(h) + "!" : "";
    const std::string command = "convert " + in + resize + " " + out + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    Rates(state, double(sw) * sh, state.range(4) ? double(w) * h : double(sw) * sh);
}
BENCHMARK(ImageMagickConvert)
    ->Args({768, 560, 384, 280, 1})
    ->Args({384, 280, 768, 560, 1})
    ->Args({768, 560, 768, 560, 0})
    ->Args({384, 280, 384, 280, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The RGB555 coding of one 768 x 560 picture, both ways (rgbto555 without and with dithering).
void Rgb555Coding(benchmark::State& state) {
    const Picture p = Photo(768, 560);
    const std::size_t bankLine = 768;
    Bytes first(bankLine * 560), second(bankLine * 560), back(p.pixels.size());
    pixmill::DitherGenerator generator;
    for (auto _ : state) {
        for (int y = 0; y < 560; ++y) {
            const std::span<const std::uint8_t> rgb(p.pixels.data() + std::size_t(y) * 768 * 3, 768 * 3);
            if (state.range(0) == 2)
                pixmill::Rgb555LineToRgb888(std::span(first).subspan(y * bankLine), std::span(second).subspan(y * bankLine),
                                            std::span(back).subspan(std::size_t(y) * 768 * 3), 768, false);
            else
                pixmill::Rgb888LineToRgb555(rgb, std::span(first).subspan(y * bankLine), std::span(second).subspan(y * bankLine),
                                            768, false, state.range(0) == 1 ? &generator : nullptr);
        }
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(back.data());
    }
    Rates(state, 768.0 * 560, 768.0 * 560);
}
// 0: rgbto555, 1: rgbto555 -r, 2: 555torgb
BENCHMARK(Rgb555Coding)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
