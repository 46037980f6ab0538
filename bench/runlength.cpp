// RL7 and RL3 coding and decoding on a 768 x 560 photograph reduced to 7 (and 3) bits of
// colour index. The photograph is the corpus's 768 x 560 Targa when it is there; otherwise a
// generated picture with smooth shading, edges and grain stands in for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "pixmill/tools/runlength/rl3_codec.h"
#include "pixmill/tools/runlength/rl7_codec.h"

namespace {

constexpr int kWidth = 768;
constexpr int kHeight = 560;

struct Picture {
    std::vector<std::uint8_t> rgb;  // kWidth * kHeight * 3, top line first
    bool fromCorpus = false;
};

Picture LoadPicture() {
    Picture picture;
    std::ifstream in(PIXMILL_CORPUS "/astronaut-768x560.tga", std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() >= 18 + static_cast<std::size_t>(kWidth) * kHeight * 3 && file[2] == 2 && file[16] == 24 &&
        (file[12] | file[13] << 8) == kWidth && (file[14] | file[15] << 8) == kHeight) {
        const std::size_t base = 18 + file[0];
        const bool topFirst = file[17] & 0x20;
        picture.rgb.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y) {
            const int row = topFirst ? y : kHeight - 1 - y;
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* bgr = &file[base + (static_cast<std::size_t>(row) * kWidth + x) * 3];
                std::uint8_t* out = &picture.rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
                out[0] = bgr[2];
                out[1] = bgr[1];
                out[2] = bgr[0];
            }
        }
        picture.fromCorpus = true;
        return picture;
    }
    picture.rgb.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 28) - 8;
            const double d = std::hypot(x - 300.0, y - 260.0);
            const bool disc = d < 170;
            std::uint8_t* out = &picture.rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            const int base = disc ? 200 - static_cast<int>(d / 2) : 40 + y / 5;
            out[0] = static_cast<std::uint8_t>(std::clamp(base + grain, 0, 255));
            out[1] = static_cast<std::uint8_t>(std::clamp((disc ? 120 : 90 + x / 12) + grain, 0, 255));
            out[2] = static_cast<std::uint8_t>(std::clamp((disc ? 60 : 160 - y / 6) + grain, 0, 255));
        }
    return picture;
}

const Picture& ThePicture() {
    static const Picture picture = LoadPicture();
    return picture;
}

// CLUT7: a 5 x 5 x 5 colour cube (125 entries), nearest level, no dithering.
std::vector<std::uint8_t> Clut7Image() {
    const auto& rgb = ThePicture().rgb;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const int r = (rgb[i * 3] * 4 + 127) / 255, g = (rgb[i * 3 + 1] * 4 + 127) / 255, b = (rgb[i * 3 + 2] * 4 + 127) / 255;
        image[i] = static_cast<std::uint8_t>(r * 25 + g * 5 + b);
    }
    return image;
}

// CLUT4 with 8 entries: one bit per primary, two pixels per byte; line size 384.
std::vector<std::uint8_t> Clut4Image() {
    const auto& rgb = ThePicture().rgb;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(kWidth / 2) * kHeight);
    for (std::size_t i = 0; i < image.size(); ++i) {
        std::uint8_t pair = 0;
        for (int k = 0; k < 2; ++k) {
            const std::uint8_t* p = &rgb[(i * 2 + k) * 3];
            const int index = (p[0] >= 128) << 2 | (p[1] >= 128) << 1 | (p[2] >= 128);
            pair = static_cast<std::uint8_t>(pair << 4 | index);
        }
        image[i] = pair;
    }
    return image;
}

void Report(benchmark::State& state, std::size_t coded) {
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.counters["coded_bytes"] = static_cast<double>(coded);
    state.SetLabel(ThePicture().fromCorpus ? "corpus photograph" : "generated picture");
}

void Rl7Code(benchmark::State& state) {
    const auto image = Clut7Image();
    std::vector<std::uint8_t> out(pixmill::Rl7CodedBound(kWidth, kHeight, false));
    pixmill::Rl7CodeResult r;
    for (auto _ : state) {
        r = pixmill::Rl7CodeImage(image.data(), kWidth, kHeight, kWidth, false, 255, out);
        benchmark::DoNotOptimize(r);
    }
    Report(state, r.size);
}
BENCHMARK(Rl7Code);

void Rl7Decode(benchmark::State& state) {
    const auto image = Clut7Image();
    std::vector<std::uint8_t> coded(pixmill::Rl7CodedBound(kWidth, kHeight, false));
    coded.resize(pixmill::Rl7CodeImage(image.data(), kWidth, kHeight, kWidth, false, 255, coded).size);
    std::vector<std::uint8_t> out(image.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(pixmill::Rl7DecodeImage(coded, kWidth, kHeight, kWidth, out));
        benchmark::ClobberMemory();
    }
    Report(state, coded.size());
}
BENCHMARK(Rl7Decode);

void Rl3Code(benchmark::State& state) {
    const auto image = Clut4Image();
    std::vector<std::uint8_t> out(pixmill::Rl3CodedBound(kWidth / 2, kHeight));
    pixmill::Rl3CodeResult r;
    for (auto _ : state) {
        r = pixmill::Rl3CodeImage(image.data(), kWidth / 2, kHeight, out);
        benchmark::DoNotOptimize(r);
    }
    Report(state, r.size);
}
BENCHMARK(Rl3Code);

void Rl3Decode(benchmark::State& state) {
    const auto image = Clut4Image();
    std::vector<std::uint8_t> coded(pixmill::Rl3CodedBound(kWidth / 2, kHeight));
    coded.resize(pixmill::Rl3CodeImage(image.data(), kWidth / 2, kHeight, coded).size);
    std::vector<std::uint8_t> out(image.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(pixmill::Rl3DecodeImage(coded, kWidth / 2, kHeight, out));
        benchmark::ClobberMemory();
    }
    Report(state, coded.size());
}
BENCHMARK(Rl3Decode);

}  // namespace
