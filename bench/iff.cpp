// The IFF stream layer moving a picture: writing an RGB888 IMAG form (header and data in the
// 32000-byte portions) and reading it back, through an in-memory file.
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "pixmill/iff/iff.h"
#include "pixmill/iff/imag.h"

namespace {

using namespace pixmill;

constexpr int kWidth = 768;
constexpr int kHeight = 560;

ImagHeader Rgb888Header() {
    ImagHeader header;
    header.width = kWidth;
    header.lineSize = 3 * kWidth;
    header.height = kHeight;
    header.imageType = ImageType::RGB888;
    header.bitsPerPixel = 24;
    return header;
}

void WritePicture(int fd, const std::vector<std::uint8_t>& pixels) {
    ::lseek(fd, 0, SEEK_SET);
    IffContextPtr context = IffOpen(fd, kIffOutput, kIdImag);
    ImagWriteHeader(*context, Rgb888Header(), static_cast<std::uint32_t>(pixels.size()));
    IffWriteData(*context, pixels.data(), static_cast<std::uint32_t>(pixels.size()));
    IffEndChunk(*context);
    IffClose(context);
}

void IffWriteRgb888(benchmark::State& state) {
    const int fd = memfd_create("bench", 0);
    const std::vector<std::uint8_t> pixels(std::size_t{3} * kWidth * kHeight, 0x42);
    for (auto _ : state) WritePicture(fd, pixels);
    state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6,
                                                    benchmark::Counter::kIsRate);
    ::close(fd);
}
BENCHMARK(IffWriteRgb888)->Unit(benchmark::kMillisecond)->UseRealTime();

void IffReadRgb888(benchmark::State& state) {
    const int fd = memfd_create("bench", 0);
    std::vector<std::uint8_t> pixels(std::size_t{3} * kWidth * kHeight, 0x42);
    WritePicture(fd, pixels);
    ImagHeader header;
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        IffContextPtr context = IffOpen(fd, kIffInput, kIdImag);
        IffNextForm(*context);
        const std::int64_t size = ImagReadHeader(*context, &header);
        benchmark::DoNotOptimize(IffReadData(*context, pixels.data(), static_cast<std::uint32_t>(size)));
        IffClose(context);
    }
    state.counters["Mpixel/s"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight / 1e6,
                                                    benchmark::Counter::kIsRate);
    ::close(fd);
}
BENCHMARK(IffReadRgb888)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
