// The IFF stream layer moving a screen picture: writing an RGB888 IMAG form (header and data in
// the 32000-byte portions) and reading it back, through an in-memory file.
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "bench/support/screen_pictures.h"
#include "pixmill/iff/iff.h"
#include "pixmill/iff/imag.h"

namespace {

using namespace pixmill;

// An RGB888 header with 3 * width bytes per line and no padding. The height comes from
// ScreenHeight.
ImagHeader Rgb888Header(int width) {
    ImagHeader header;
    header.width = std::uint16_t(width);
    header.lineSize = std::uint16_t(3 * width);
    header.height = std::uint16_t(bench::ScreenHeight(width));
    header.imageType = ImageType::RGB888;
    header.bitsPerPixel = 24;
    return header;
}

// Seeking to 0 makes each call overwrite the same region of the file. Open, header, data, end of
// chunk and close run in that order. The header is given the data size that IffWriteData then
// writes.
void WritePicture(int fd, int width, const std::vector<std::uint8_t>& pixels) {
    ::lseek(fd, 0, SEEK_SET);
    IffContextPtr context = IffOpen(fd, kIffOutput, kIdImag);
    ImagWriteHeader(*context, Rgb888Header(width), static_cast<std::uint32_t>(pixels.size()));
    IffWriteData(*context, pixels.data(), static_cast<std::uint32_t>(pixels.size()));
    IffEndChunk(*context);
    IffClose(context);
}

void IffWriteRgb888(benchmark::State& state) {
    const bench::Photograph& p = bench::ScreenPhotograph(int(state.range(0)));
    // An anonymous in-memory file, so the timing excludes the disk.
    const int fd = memfd_create("bench", 0);
    for (auto _ : state) WritePicture(fd, p.width, p.rgb);
    bench::SetMegapixelRate(state, double(p.width) * p.height);
    ::close(fd);
}
BENCHMARK(IffWriteRgb888)->Apply(bench::OverScreenSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

void IffReadRgb888(benchmark::State& state) {
    const bench::Photograph& p = bench::ScreenPhotograph(int(state.range(0)));
    const int fd = memfd_create("bench", 0);
    // The form is written once before the loop, and every iteration reads that same form back.
    WritePicture(fd, p.width, p.rgb);
    std::vector<std::uint8_t> pixels(p.rgb.size());
    ImagHeader header;
    for (auto _ : state) {
        ::lseek(fd, 0, SEEK_SET);
        IffContextPtr context = IffOpen(fd, kIffInput, kIdImag);
        // Moves to the form before its header is read.
        IffNextForm(*context);
        const std::int64_t size = ImagReadHeader(*context, &header);
        // Reads exactly the data size returned by ImagReadHeader into the buffer sized to the
        // photograph.
        benchmark::DoNotOptimize(IffReadData(*context, pixels.data(), static_cast<std::uint32_t>(size)));
        IffClose(context);
    }
    bench::SetMegapixelRate(state, double(p.width) * p.height);
    ::close(fd);
}
BENCHMARK(IffReadRgb888)->Apply(bench::OverScreenSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
