// GIF decoding and encoding of the screen photographs cut to 256 colours, beside giflib in the
// same run.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <map>
#include <vector>

#include "bench/support/screen_pictures.h"
#include "pixmill/bridge/gif_codec.h"

namespace {

using pixmill::bench::Bytes;
using pixmill::bench::MappedPicture;

// The 256-colour form of the screen photograph at the benchmark's width.
const MappedPicture& pictureOf(const benchmark::State& state) {
    return pixmill::bench::ScreenPicture332(int(state.range(0)));
}

// Encodes the GIF for a picture on first use and caches it by the picture object's address. All
// four GIF benchmarks on that object then read the same file.
const Bytes& gifFile(const MappedPicture& p) {
    static std::map<const MappedPicture*, Bytes> files;
    auto found = files.find(&p);
    if (found == files.end())
        found = files.emplace(&p, pixmill::rudad::WriteGif(std::uint16_t(p.width), std::uint16_t(p.height), 256,
                                                           p.palette, p.pixels.data())).first;
    return found->second;
}

// Besides the megapixel rate, reports the size of our encoder's file. The giflib rows show that
// same size, not the size of giflib's own output.
void countPixels(benchmark::State& state) {
    const MappedPicture& p = pictureOf(state);
    pixmill::bench::SetMegapixelRate(state, double(p.width) * p.height);
    state.counters["bytes"] = double(gifFile(p).size());
}

// A fresh GifPicture in every iteration keeps its allocation inside the timing. The events object
// is reused across iterations.
void PixmillGifDecode(benchmark::State& state) {
    const Bytes& file = gifFile(pictureOf(state));
    pixmill::rudad::ReadEvents events;
    for (auto _ : state) {
        pixmill::rudad::GifPicture pic;
        pixmill::rudad::ReadGif(file, pic, events);
        benchmark::DoNotOptimize(pic.pixels.data());
    }
    countPixels(state);
}
BENCHMARK(PixmillGifDecode)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);

void PixmillGifEncode(benchmark::State& state) {
    const MappedPicture& p = pictureOf(state);
    for (auto _ : state) {
        Bytes file = pixmill::rudad::WriteGif(std::uint16_t(p.width), std::uint16_t(p.height), 256, p.palette, p.pixels.data());
        benchmark::DoNotOptimize(file.data());
    }
    countPixels(state);
}
BENCHMARK(PixmillGifEncode)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);

// Read state for giflib: the source file and the offset of the next unread byte.
struct MemoryReader {
    const Bytes* bytes;
    std::size_t pos;
};

// Copies at most n bytes, clamped to what remains, and advances pos. At the end of the file it
// copies and returns 0.
int readFromMemory(GifFileType* gif, GifByteType* to, int n) {
    auto* in = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t count = std::min<std::size_t>(std::size_t(n), in->bytes->size() - in->pos);
    std::memcpy(to, in->bytes->data() + in->pos, count);
    in->pos += count;
    return int(count);
}

// Appends all n bytes to the Bytes object given to EGifOpen and reports n as written.
int writeToMemory(GifFileType* gif, const GifByteType* from, int n) {
    static_cast<Bytes*>(gif->UserData)->insert(static_cast<Bytes*>(gif->UserData)->end(), from, from + n);
    return n;
}

void GiflibDecode(benchmark::State& state) {
    const Bytes& file = gifFile(pictureOf(state));
    for (auto _ : state) {
        // The reader restarts at offset 0 in each iteration, because DGifSlurp consumes the
        // stream.
        MemoryReader reader{&file, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
        if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib could not read the file");
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
    countPixels(state);
}
BENCHMARK(GiflibDecode)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);

void GiflibEncode(benchmark::State& state) {
    const MappedPicture& p = pictureOf(state);
    GifColorType colours[256];
    // Unpacks the palette, which holds three bytes per entry in R, G, B order, into giflib's
    // colour type.
    for (int i = 0; i < 256; ++i) colours[i] = {p.palette[i * 3], p.palette[i * 3 + 1], p.palette[i * 3 + 2]};
    for (auto _ : state) {
        Bytes out;
        int error = 0;
        GifFileType* gif = EGifOpen(&out, writeToMemory, &error);
        // The colour map is made in each iteration, so its cost is timed. It is freed only after
        // EGifCloseFile has written the file.
        ColorMapObject* map = GifMakeMapObject(256, colours);
        // Colour resolution 8, background index 0, with the global map.
        EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
        // A single image at the origin, not interlaced, with no local colour map.
        EGifPutImageDesc(gif, 0, 0, p.width, p.height, false, nullptr);
        for (int y = 0; y < p.height; ++y)
            EGifPutLine(gif, const_cast<GifPixelType*>(p.pixels.data() + std::size_t(y) * p.width), p.width);
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        benchmark::DoNotOptimize(out.data());
    }
    countPixels(state);
}
BENCHMARK(GiflibEncode)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);

}  // namespace
