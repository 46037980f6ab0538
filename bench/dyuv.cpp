// DYUV coding speed and quality: encode and decode of a 768x560 photograph (global and per-line
// start values), a 384x240 partial update over it, and the PSNR of the round trip.
//
// The photograph comes from the corpus (an uncompressed 24-bit Targa, read here in a few lines);
// without the corpus a generated picture with smooth ramps and texture stands in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixmill/tools/dyuv/dyuv.h"
#include "pixmill/tools/dyuv/dyuv_cut.h"

namespace {

using namespace pixmill;

struct Picture {
    std::size_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // top line first, R G B
    std::string source;
};

// Uncompressed true-colour Targa only (image type 2, 24 bits); anything else gives an empty picture.
Picture ReadTarga(const std::string& path, std::size_t width, std::size_t height) {
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 18 || file[2] != 2 || file[16] != 24) return picture;
    const std::size_t w = file[12] | file[13] << 8, h = file[14] | file[15] << 8;
    const std::size_t data = 18 + file[0];
    if (w < width || h < height || file.size() < data + w * h * 3) return picture;
    const bool topFirst = file[17] & 0x20;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(width * height * 3);
    for (std::size_t line = 0; line < height; ++line) {
        const std::size_t stored = topFirst ? line : h - 1 - line;
        const std::uint8_t* bgr = file.data() + data + stored * w * 3;
        for (std::size_t i = 0; i < width; ++i) {
            picture.rgb[(line * width + i) * 3] = bgr[i * 3 + 2];
            picture.rgb[(line * width + i) * 3 + 1] = bgr[i * 3 + 1];
            picture.rgb[(line * width + i) * 3 + 2] = bgr[i * 3];
        }
    }
    picture.source = path;
    return picture;
}

Picture Generated(std::size_t width, std::size_t height) {
    Picture picture{width, height, std::vector<std::uint8_t>(width * height * 3), "generated"};
    std::uint32_t noise = 12345;
    for (std::size_t line = 0; line < height; ++line)
        for (std::size_t i = 0; i < width; ++i) {
            noise = noise * 1103515245 + 12345;
            const int grain = static_cast<int>(noise >> 27) - 16;
            const double fx = static_cast<double>(i) / width, fy = static_cast<double>(line) / height;
            const int r = static_cast<int>(255 * fx) + grain, g = static_cast<int>(255 * fy) + grain,
                      b = static_cast<int>(128 + 100 * std::sin(fx * 20) * std::cos(fy * 13)) + grain;
            auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            std::uint8_t* p = &picture.rgb[(line * width + i) * 3];
            p[0] = clamp(r);
            p[1] = clamp(g);
            p[2] = clamp(b);
        }
    return picture;
}

const Picture& Photo() {
    static const Picture picture = [] {
        Picture p = ReadTarga(std::string(PIXMILL_CORPUS) + "/astronaut-768x560.tga", 768, 560);
        return p.rgb.empty() ? Generated(768, 560) : p;
    }();
    return picture;
}

const Picture& Cut() {
    static const Picture picture = [] {
        Picture p = ReadTarga(std::string(PIXMILL_CORPUS) + "/coffee-384x280.tga", 384, 240);
        return p.rgb.empty() ? Generated(384, 240) : p;
    }();
    return picture;
}

struct Coded {
    std::vector<std::uint8_t> dyuv;
    std::vector<Yuv> starts;
};

Coded Encode(const Picture& p, bool perLine) {
    Coded coded{std::vector<std::uint8_t>(DyuvLineSize(p.width) * p.height), std::vector<Yuv>(perLine ? p.height : 1)};
    EncodeDyuvImage(p.rgb, p.width, p.height, false, perLine, kDefaultDyuvStart, coded.dyuv, coded.starts);
    return coded;
}

void SetPixelRate(benchmark::State& state, std::size_t pixels) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixels) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

void DyuvEncode(benchmark::State& state) {
    const Picture& p = Photo();
    const bool perLine = state.range(0) != 0;
    const bool ccir = state.range(1) != 0;
    std::vector<std::uint8_t> dyuv(DyuvLineSize(p.width) * p.height);
    std::vector<Yuv> starts(p.height);
    for (auto _ : state) {
        EncodeDyuvImage(p.rgb, p.width, p.height, ccir, perLine, kDefaultDyuvStart, dyuv, starts);
        benchmark::DoNotOptimize(dyuv.data());
    }
    SetPixelRate(state, p.width * p.height);
    state.SetLabel(p.source);
}
BENCHMARK(DyuvEncode)->ArgNames({"perLine", "ccir"})->Args({0, 0})->Args({1, 0})->Args({0, 1});

void DyuvDecode(benchmark::State& state) {
    const Picture& p = Photo();
    const Coded coded = Encode(p, state.range(0) != 0);
    std::vector<std::uint8_t> rgb(p.rgb.size());
    for (auto _ : state) {
        DecodeDyuvImage(coded.dyuv, DyuvLineSize(p.width), p.width, p.height, coded.starts, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    SetPixelRate(state, p.width * p.height);
}
BENCHMARK(DyuvDecode)->ArgName("perLine")->Arg(0)->Arg(1);

// PSNR of rgb -> DYUV -> rgb against the source, over all three components.
void DyuvRoundTripPsnr(benchmark::State& state) {
    const Picture& p = Photo();
    const bool perLine = state.range(0) != 0;
    double psnr = 0;
    for (auto _ : state) {
        const Coded coded = Encode(p, perLine);
        std::vector<std::uint8_t> rgb(p.rgb.size());
        DecodeDyuvImage(coded.dyuv, DyuvLineSize(p.width), p.width, p.height, coded.starts, rgb);
        double squares = 0;
        for (std::size_t i = 0; i < rgb.size(); ++i) {
            const double d = static_cast<double>(rgb[i]) - p.rgb[i];
            squares += d * d;
        }
        psnr = 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(rgb.size())));
    }
    state.counters["PSNR_dB"] = psnr;
    state.SetLabel(p.source);
}
BENCHMARK(DyuvRoundTripPsnr)->ArgName("perLine")->Arg(0)->Arg(1)->Iterations(1);

// One whole partial update as dyucut does it: the background states of every cut line, then the
// cut lines with their transitions.
void DyuvCut384x240(benchmark::State& state) {
    const Picture& back = Photo();
    const Picture& cut = Cut();
    const Coded background = Encode(back, true);
    const DyuvCutPlace place{128, 160, static_cast<long long>(cut.width), static_cast<long long>(cut.height)};
    std::vector<std::uint8_t> out((cut.width + 8) * cut.height);
    std::vector<DyuvCutStates> states;
    for (auto _ : state) {
        ComputeDyuvCutStates(background.dyuv, DyuvLineSize(back.width), back.width, back.height, background.starts,
                             place, states);
        for (std::size_t r = 0; r < cut.height; ++r)
            EncodeDyuvCutLine(cut.rgb.data() + r * cut.width * 3, cut.width, states[r], false,
                              out.data() + r * (cut.width + 8));
        benchmark::DoNotOptimize(out.data());
    }
    SetPixelRate(state, cut.width * cut.height);
}
BENCHMARK(DyuvCut384x240)->Unit(benchmark::kMillisecond);

// The transition search alone, on targets far from where the cut ends (the slow case: no
// combination stays within the first bound).
void DyuvTransitionFar(benchmark::State& state) {
    std::uint8_t from = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DyuvTransitionCodes(from, {255, 0, 255, 0}));
        ++from;
    }
}
BENCHMARK(DyuvTransitionFar);

}  // namespace
