// PCX and ILBM reading and writing of a 768 x 560 picture of 256 colours. In process: our
// codecs over buffers. Beside netpbm: the pcxtoppm and ilbmtoppm commands timed whole, next to
// our own command line doing the same job (rud_ad to RGB888), so both pay for a process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixmill/bridge/ilbm_codec.h"
#include "pixmill/bridge/pcx_codec.h"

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

pixmill::rudad::BitmapHeader ilbmHeader() {
    pixmill::rudad::BitmapHeader h;
    h.width = kWidth;
    h.height = kHeight;
    h.planes = 8;
    return h;
}

const Bytes& pcxFile() {
    static const Bytes file = pixmill::rudad::WritePcx(kWidth, kHeight, 256, picture().palette, picture().pixels.data());
    return file;
}
const Bytes& ilbmFile() {
    static const Bytes file = pixmill::rudad::WriteIlbm(ilbmHeader(), picture().palette, picture().pixels.data());
    return file;
}

void countPixels(benchmark::State& state) {
    state.counters["Mpx/s"] =
        benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void PixmillPcxDecode(benchmark::State& state) {
    pixmill::rudad::ReadEvents events;
    for (auto _ : state) {
        pixmill::rudad::PcxPicture pic;
        pixmill::rudad::ReadPcx(pcxFile(), pic, events);
        benchmark::DoNotOptimize(pic.pixels.data());
    }
    countPixels(state);
}
BENCHMARK(PixmillPcxDecode)->Unit(benchmark::kMillisecond);

void PixmillPcxEncode(benchmark::State& state) {
    for (auto _ : state) {
        Bytes file = pixmill::rudad::WritePcx(kWidth, kHeight, 256, picture().palette, picture().pixels.data());
        benchmark::DoNotOptimize(file.data());
    }
    countPixels(state);
}
BENCHMARK(PixmillPcxEncode)->Unit(benchmark::kMillisecond);

void PixmillIlbmDecode(benchmark::State& state) {
    pixmill::rudad::ReadEvents events;
    for (auto _ : state) {
        pixmill::rudad::IlbmPicture pic;
        pixmill::rudad::ReadIlbm(ilbmFile(), pic, events);
        benchmark::DoNotOptimize(pic.pixels.data());
    }
    countPixels(state);
}
BENCHMARK(PixmillIlbmDecode)->Unit(benchmark::kMillisecond);

void PixmillIlbmEncode(benchmark::State& state) {
    for (auto _ : state) {
        Bytes file = pixmill::rudad::WriteIlbm(ilbmHeader(), picture().palette, picture().pixels.data());
        benchmark::DoNotOptimize(file.data());
    }
    countPixels(state);
}
BENCHMARK(PixmillIlbmEncode)->Unit(benchmark::kMillisecond);

// The files on disk for the commands, in a private directory.
const std::filesystem::path& workDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pixmill-bench.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        const std::filesystem::path d = pattern;
        std::ofstream(d / "pic.pcx", std::ios::binary)
            .write(reinterpret_cast<const char*>(pcxFile().data()), std::streamsize(pcxFile().size()));
        std::ofstream(d / "pic.lbm", std::ios::binary)
            .write(reinterpret_cast<const char*>(ilbmFile().data()), std::streamsize(ilbmFile().size()));
        std::atexit([] { std::filesystem::remove_all(workDir()); });
        return d;
    }();
    return dir;
}

void runCommand(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    countPixels(state);
}

const std::string kPixmill = PIXMILL_CLI;

void NetpbmPcxtoppmCommand(benchmark::State& state) {
    runCommand(state, "pcxtoppm " + (workDir() / "pic.pcx").string() + " > " + (workDir() / "pic.ppm").string() + " 2>/dev/null");
}
BENCHMARK(NetpbmPcxtoppmCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void PixmillPcxToRgbCommand(benchmark::State& state) {
    runCommand(state, kPixmill + " rud_ad pcx rgb888 " + (workDir() / "pic.pcx").string() + " > /dev/null");
}
BENCHMARK(PixmillPcxToRgbCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void NetpbmIlbmtoppmCommand(benchmark::State& state) {
    runCommand(state, "ilbmtoppm " + (workDir() / "pic.lbm").string() + " > " + (workDir() / "pic.ppm").string() + " 2>/dev/null");
}
BENCHMARK(NetpbmIlbmtoppmCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void PixmillIlbmToRgbCommand(benchmark::State& state) {
    runCommand(state, kPixmill + " rud_ad lbm rgb888 " + (workDir() / "pic.lbm").string() + " > /dev/null");
}
BENCHMARK(PixmillIlbmToRgbCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
