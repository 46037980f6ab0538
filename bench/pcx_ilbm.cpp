// PCX and ILBM reading and writing of the screen photographs cut to 256 colours. In process:
// our codecs over buffers. Beside netpbm: the pcxtoppm and ilbmtoppm commands timed whole, next
// to our own command line doing the same job (rud_ad to RGB888), so both pay for a process.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/screen_pictures.h"
#include "pixmill/bridge/ilbm_codec.h"
#include "pixmill/bridge/pcx_codec.h"

namespace {

using pixmill::bench::Bytes;
using pixmill::bench::MappedPicture;

const MappedPicture& pictureOf(const benchmark::State& state) {
    return pixmill::bench::ScreenPicture332(int(state.range(0)));
}

Bytes pcxFile(const MappedPicture& p) {
    return pixmill::rudad::WritePcx(std::uint16_t(p.width), std::uint16_t(p.height), 256, p.palette, p.pixels.data());
}

Bytes ilbmFile(const MappedPicture& p) {
    pixmill::rudad::BitmapHeader h;
    h.width = std::uint16_t(p.width);
    h.height = std::uint16_t(p.height);
    h.planes = 8;
    return pixmill::rudad::WriteIlbm(h, p.palette, p.pixels.data());
}

void countPixels(benchmark::State& state) {
    const MappedPicture& p = pictureOf(state);
    pixmill::bench::SetMegapixelRate(state, double(p.width) * p.height);
}

template <typename Picture, typename Read>
void decode(benchmark::State& state, const Bytes& file, Read read) {
    pixmill::rudad::ReadEvents events;
    for (auto _ : state) {
        Picture pic;
        read(file, pic, events);
        benchmark::DoNotOptimize(pic.pixels.data());
    }
    countPixels(state);
}

template <typename Write>
void encode(benchmark::State& state, Write write) {
    for (auto _ : state) {
        Bytes file = write(pictureOf(state));
        benchmark::DoNotOptimize(file.data());
    }
    countPixels(state);
}

void PixmillPcxDecode(benchmark::State& state) {
    decode<pixmill::rudad::PcxPicture>(state, pcxFile(pictureOf(state)),
                                       [](const Bytes& f, auto& pic, auto& events) { pixmill::rudad::ReadPcx(f, pic, events); });
}
void PixmillPcxEncode(benchmark::State& state) { encode(state, pcxFile); }
void PixmillIlbmDecode(benchmark::State& state) {
    decode<pixmill::rudad::IlbmPicture>(state, ilbmFile(pictureOf(state)),
                                        [](const Bytes& f, auto& pic, auto& events) { pixmill::rudad::ReadIlbm(f, pic, events); });
}
void PixmillIlbmEncode(benchmark::State& state) { encode(state, ilbmFile); }
BENCHMARK(PixmillPcxDecode)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmillPcxEncode)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmillIlbmDecode)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmillIlbmEncode)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);

// The picture of the benchmark's size as a file of the kind, in the scratch directory.
std::string fileFor(const benchmark::State& state, const char* extension) {
    const MappedPicture& p = pictureOf(state);
    const auto path = pixmill::bench::ScratchDirectory() / ("pic" + std::to_string(p.width) + "." + extension);
    pixmill::bench::WriteBytes(path, std::string(extension) == "pcx" ? pcxFile(p) : ilbmFile(p));
    return path.string();
}

// The peers' output file. Ours (rud_ad) writes its RGB888 file beside the input: every command
// writes a file of the picture into the same directory.
std::string outputFor(const benchmark::State& state) {
    return (pixmill::bench::ScratchDirectory() / ("pic" + std::to_string(state.range(0)) + ".ppm")).string();
}

void runCommand(benchmark::State& state, const std::string& program, const std::string& command) {
    pixmill::bench::RunCommand(state, program, command);
    countPixels(state);
}

const std::string kPixmill = pixmill::bench::PixmillProgram();

void NetpbmPcxtoppmCommand(benchmark::State& state) {
    runCommand(state, "pcxtoppm", "pcxtoppm " + fileFor(state, "pcx") + " > " + outputFor(state) + " 2>/dev/null");
}
void PixmillPcxToRgbCommand(benchmark::State& state) {
    runCommand(state, kPixmill, kPixmill + " rud_ad pcx rgb888 " + fileFor(state, "pcx") + " > /dev/null");
}
void NetpbmIlbmtoppmCommand(benchmark::State& state) {
    runCommand(state, "ilbmtoppm", "ilbmtoppm " + fileFor(state, "lbm") + " > " + outputFor(state) + " 2>/dev/null");
}
void PixmillIlbmToRgbCommand(benchmark::State& state) {
    runCommand(state, kPixmill, kPixmill + " rud_ad lbm rgb888 " + fileFor(state, "lbm") + " > /dev/null");
}
BENCHMARK(NetpbmPcxtoppmCommand)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PixmillPcxToRgbCommand)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NetpbmIlbmtoppmCommand)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PixmillIlbmToRgbCommand)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
