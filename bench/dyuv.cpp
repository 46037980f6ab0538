// DYUV coding speed and quality: encode and decode of the screen photographs (global and
// per-line start values), a 384x240 partial update over the 768x560 one, and the PSNR of the
// round trip.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/screen_pictures.h"
#include "pixmill/tools/dyuv/dyuv.h"
#include "pixmill/tools/dyuv/dyuv_cut.h"

namespace {

using namespace pixmill;
using bench::Photograph;

struct Coded {
    std::vector<std::uint8_t> dyuv;
    std::vector<Yuv> starts;
};

Coded Encode(const Photograph& p, bool perLine) {
    Coded coded{std::vector<std::uint8_t>(DyuvLineSize(p.width) * p.height), std::vector<Yuv>(perLine ? p.height : 1)};
    EncodeDyuvImage(p.rgb, p.width, p.height, false, perLine, kDefaultDyuvStart, coded.dyuv, coded.starts);
    return coded;
}

// The top 384 x 240 of the small photograph, the partial update's picture.
Photograph Cut() {
    const Photograph& small = bench::ScreenPhotograph(384);
    Photograph cut = small;
    cut.height = 240;
    cut.rgb.resize(std::size_t(cut.width) * cut.height * 3);
    return cut;
}

// Width first, then the other arguments.
void OverSizes(benchmark::internal::Benchmark* b, std::vector<std::string> names,
               std::vector<std::vector<std::int64_t>> cases) {
    names.insert(names.begin(), "width");
    b->ArgNames(names);
    for (const std::int64_t width : bench::kScreenWidths)
        for (std::vector<std::int64_t> args : cases) {
            args.insert(args.begin(), width);
            b->Args(args);
        }
}

void DyuvEncode(benchmark::State& state) {
    const Photograph& p = bench::ScreenPhotograph(int(state.range(0)));
    const bool perLine = state.range(1) != 0;
    const bool ccir = state.range(2) != 0;
    std::vector<std::uint8_t> dyuv(DyuvLineSize(p.width) * p.height);
    std::vector<Yuv> starts(p.height);
    for (auto _ : state) {
        EncodeDyuvImage(p.rgb, p.width, p.height, ccir, perLine, kDefaultDyuvStart, dyuv, starts);
        benchmark::DoNotOptimize(dyuv.data());
    }
    bench::SetMegapixelRate(state, double(p.width) * p.height);
    state.SetLabel(p.source);
}
BENCHMARK(DyuvEncode)->Apply([](auto* b) { OverSizes(b, {"perLine", "ccir"}, {{0, 0}, {1, 0}, {0, 1}}); });

void DyuvDecode(benchmark::State& state) {
    const Photograph& p = bench::ScreenPhotograph(int(state.range(0)));
    const Coded coded = Encode(p, state.range(1) != 0);
    std::vector<std::uint8_t> rgb(p.rgb.size());
    for (auto _ : state) {
        DecodeDyuvImage(coded.dyuv, DyuvLineSize(p.width), p.width, p.height, coded.starts, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    bench::SetMegapixelRate(state, double(p.width) * p.height);
}
BENCHMARK(DyuvDecode)->Apply([](auto* b) { OverSizes(b, {"perLine"}, {{0}, {1}}); });

// PSNR of rgb -> DYUV -> rgb against the source, over all three components.
void DyuvRoundTripPsnr(benchmark::State& state) {
    const Photograph& p = bench::ScreenPhotograph(int(state.range(0)));
    const bool perLine = state.range(1) != 0;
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
BENCHMARK(DyuvRoundTripPsnr)->Apply([](auto* b) { OverSizes(b, {"perLine"}, {{0}, {1}}); })->Iterations(1);

// One whole partial update as dyucut does it: the background states of every cut line, then the
// cut lines with their transitions.
void DyuvCut384x240(benchmark::State& state) {
    const Photograph& back = bench::ScreenPhotograph(768);
    const Photograph cut = Cut();
    const Coded background = Encode(back, true);
    const DyuvCutPlace place{128, 160, static_cast<long long>(cut.width), static_cast<long long>(cut.height)};
    std::vector<std::uint8_t> out((cut.width + 8) * cut.height);
    std::vector<DyuvCutStates> states;
    for (auto _ : state) {
        ComputeDyuvCutStates(background.dyuv, DyuvLineSize(back.width), back.width, back.height, background.starts,
                             place, states);
        for (int r = 0; r < cut.height; ++r)
            EncodeDyuvCutLine(cut.rgb.data() + r * cut.width * 3, cut.width, states[r], false,
                              out.data() + r * (cut.width + 8));
        benchmark::DoNotOptimize(out.data());
    }
    bench::SetMegapixelRate(state, double(cut.width) * cut.height);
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
