// GIF decoding and encoding of a 768 x 560 picture of 256 colours, beside giflib in the same
// run. The picture is the corpus photograph cut to 3-3-2 colours (a synthetic one when the
// corpus is not at hand), so the LZW coder sees photographic statistics.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "pixmill/bridge/gif_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 768, kHeight = 560;

struct Picture {
    std::array<std::uint8_t, 768> palette{};
    Bytes pixels;
};

const Picture& picture() {
    static const Picture pic = [] {
        Picture p;
        for (int i = 0; i < 256; ++i) {
            p.palette[i * 3] = std::uint8_t((i >> 5) * 255 / 7);
            p.palette[i * 3 + 1] = std::uint8_t(((i >> 2) & 7) * 255 / 7);
            p.palette[i * 3 + 2] = std::uint8_t((i & 3) * 255 / 3);
        }
        p.pixels.resize(std::size_t(kWidth) * kHeight);
        std::ifstream in(PIXMILL_CORPUS "/astronaut-768x560.tga", std::ios::binary);
        Bytes tga{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (tga.size() >= 18 + p.pixels.size() * 3 && tga[2] == 2 && tga[16] == 24) {
            const std::size_t start = 18 + tga[0];
            for (std::size_t i = 0; i < p.pixels.size(); ++i) {
                const std::uint8_t* bgr = &tga[start + i * 3];
                p.pixels[i] = std::uint8_t((bgr[2] & 0xE0) | (bgr[1] & 0xE0) >> 3 | bgr[0] >> 6);
            }
        } else {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    p.pixels[std::size_t(y) * kWidth + x] = std::uint8_t((x / 3 + y / 5 + (x * y % 7)) & 0xFF);
        }
        return p;
    }();
    return pic;
}

const Bytes& gifFile() {
    static const Bytes file =
        pixmill::rudad::WriteGif(kWidth, kHeight, 256, picture().palette, picture().pixels.data());
    return file;
}

void countPixels(benchmark::State& state) {
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(gifFile().size());
}

void PixmillGifDecode(benchmark::State& state) {
    const Bytes& file = gifFile();
    pixmill::rudad::ReadEvents events;
    for (auto _ : state) {
        pixmill::rudad::GifPicture pic;
        pixmill::rudad::ReadGif(file, pic, events);
        benchmark::DoNotOptimize(pic.pixels.data());
    }
    countPixels(state);
}
BENCHMARK(PixmillGifDecode)->Unit(benchmark::kMillisecond);

void PixmillGifEncode(benchmark::State& state) {
    for (auto _ : state) {
        Bytes file = pixmill::rudad::WriteGif(kWidth, kHeight, 256, picture().palette, picture().pixels.data());
        benchmark::DoNotOptimize(file.data());
    }
    countPixels(state);
}
BENCHMARK(PixmillGifEncode)->Unit(benchmark::kMillisecond);

struct MemoryReader {
    const Bytes* bytes;
    std::size_t pos;
};

int readFromMemory(GifFileType* gif, GifByteType* to, int n) {
    auto* in = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t count = std::min<std::size_t>(std::size_t(n), in->bytes->size() - in->pos);
    std::memcpy(to, in->bytes->data() + in->pos, count);
    in->pos += count;
    return int(count);
}

int writeToMemory(GifFileType* gif, const GifByteType* from, int n) {
    static_cast<Bytes*>(gif->UserData)->insert(static_cast<Bytes*>(gif->UserData)->end(), from, from + n);
    return n;
}

void GiflibDecode(benchmark::State& state) {
    const Bytes& file = gifFile();
    for (auto _ : state) {
        MemoryReader reader{&file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib could not read the file");
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    countPixels(state);
}
BENCHMARK(GiflibDecode)->Unit(benchmark::kMillisecond);

void GiflibEncode(benchmark::State& state) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {picture().palette[i * 3], picture().palette[i * 3 + 1], picture().palette[i * 3 + 2]};
    for (auto _ : state) {
        Bytes out;
        int error = 0;
        GifFileType* gif = EGifOpen(&out, writeToMemory, &error);
        ColorMapObject* map = GifMakeMapObject(256, colours);
        EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
        EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
        for (int y = 0; y < kHeight; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(picture().pixels.data() + std::size_t(y) * kWidth), kWidth);
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        benchmark::DoNotOptimize(out.data());
    }
    countPixels(state);
}
BENCHMARK(GiflibEncode)->Unit(benchmark::kMillisecond);

}  // namespace
