// RL7 and RL3 coding and decoding of the screen photographs reduced to 7 (and 3) bits of
// colour index.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/screen_pictures.h"
#include "pixmill/tools/runlength/rl3_codec.h"
#include "pixmill/tools/runlength/rl7_codec.h"

namespace {

using pixmill::bench::Bytes;
using pixmill::bench::Photograph;

// CLUT7: a 5 x 5 x 5 colour cube (125 entries), nearest level, no dithering.
Bytes Clut7Image(const Photograph& p) {
    // Each channel is rounded to the nearest of 5 levels, 0 to 4, and combined as r * 25 + g * 5 +
    // b, so the index lies in 0..124 and fits in 7 bits. For example, a channel of 200 gives (800
    // + 127) / 255 = 3, and white (255, 255, 255) gives 4 * 25 + 4 * 5 + 4 = 124.
    Bytes image(std::size_t(p.width) * p.height);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::uint8_t* rgb = &p.rgb[i * 3];
        const int r = (rgb[0] * 4 + 127) / 255, g = (rgb[1] * 4 + 127) / 255, b = (rgb[2] * 4 + 127) / 255;
        image[i] = std::uint8_t(r * 25 + g * 5 + b);
    }
    return image;
}

// CLUT4 with 8 entries: one bit per primary, two pixels per byte.
Bytes Clut4Image(const Photograph& p) {
    // Each output byte holds two pixels, so a row takes width / 2 bytes, and byte i takes RGB
    // pixels 2i and 2i + 1.
    Bytes image(std::size_t(p.width / 2) * p.height);
    for (std::size_t i = 0; i < image.size(); ++i) {
        std::uint8_t pair = 0;
        for (int k = 0; k < 2; ++k) {
            const std::uint8_t* rgb = &p.rgb[(i * 2 + k) * 3];
            // The earlier pixel is shifted into the high nibble by the second pass, with red in
            // bit 2, green in bit 1 and blue in bit 0 of each nibble. For example, white followed
            // by black gives 0x70.
            pair = std::uint8_t(pair << 4 | (rgb[0] >= 128) << 2 | (rgb[1] >= 128) << 1 | (rgb[2] >= 128));
        }
        image[i] = pair;
    }
    return image;
}

const Photograph& PhotographOf(const benchmark::State& state) {
    return pixmill::bench::ScreenPhotograph(int(state.range(0)));
}

// Called after the timed loop: it sets the MP/s rate from the photograph's size, records the coded
// size as "coded_bytes", and labels the row with the corpus file name or "generated".
void Report(benchmark::State& state, std::size_t coded) {
    const Photograph& p = PhotographOf(state);
    pixmill::bench::SetMegapixelRate(state, double(p.width) * p.height);
    state.counters["coded_bytes"] = double(coded);
    state.SetLabel(p.source);
}

void Rl7Code(benchmark::State& state) {
    const Photograph& p = PhotographOf(state);
    const Bytes image = Clut7Image(p);
    // The output is sized once by the coder's bound, so the timed loop allocates nothing.
    Bytes out(pixmill::Rl7CodedBound(p.width, p.height, false));
    pixmill::Rl7CodeResult r;
    for (auto _ : state) {
        r = pixmill::Rl7CodeImage(image.data(), p.width, p.height, p.width, false, 255, out);
        benchmark::DoNotOptimize(r);
    }
    Report(state, r.size);
}
BENCHMARK(Rl7Code)->Apply(pixmill::bench::OverScreenSizes);

void Rl7Decode(benchmark::State& state) {
    const Photograph& p = PhotographOf(state);
    const Bytes image = Clut7Image(p);
    Bytes coded(pixmill::Rl7CodedBound(p.width, p.height, false));
    // The image is coded once, outside the timing, and the buffer is cut to the coded size so the
    // decoder is given exactly the coded bytes.
    coded.resize(pixmill::Rl7CodeImage(image.data(), p.width, p.height, p.width, false, 255, coded).size);
    Bytes out(image.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(pixmill::Rl7DecodeImage(coded, p.width, p.height, p.width, out));
        // ClobberMemory makes the writes into out count as observable, so the decode cannot be
        // dropped as dead work.
        benchmark::ClobberMemory();
    }
    Report(state, coded.size());
}
BENCHMARK(Rl7Decode)->Apply(pixmill::bench::OverScreenSizes);

void Rl3Code(benchmark::State& state) {
    const Photograph& p = PhotographOf(state);
    const Bytes image = Clut4Image(p);
    // The RL3 coder works on the packed bytes, so it is given width / 2 as its width.
    Bytes out(pixmill::Rl3CodedBound(p.width / 2, p.height));
    pixmill::Rl3CodeResult r;
    for (auto _ : state) {
        r = pixmill::Rl3CodeImage(image.data(), p.width / 2, p.height, out);
        benchmark::DoNotOptimize(r);
    }
    Report(state, r.size);
}
BENCHMARK(Rl3Code)->Apply(pixmill::bench::OverScreenSizes);

void Rl3Decode(benchmark::State& state) {
    const Photograph& p = PhotographOf(state);
    const Bytes image = Clut4Image(p);
    Bytes coded(pixmill::Rl3CodedBound(p.width / 2, p.height));
    // As in Rl3Code, the packed image is coded once up front and the buffer is trimmed to the
    // coded length.
    coded.resize(pixmill::Rl3CodeImage(image.data(), p.width / 2, p.height, coded).size);
    Bytes out(image.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(pixmill::Rl3DecodeImage(coded, p.width / 2, p.height, out));
        benchmark::ClobberMemory();
    }
    Report(state, coded.size());
}
BENCHMARK(Rl3Decode)->Apply(pixmill::bench::OverScreenSizes);

}  // namespace
