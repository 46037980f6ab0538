// Targa reading and writing: the pixel loops over buffers, then tgatorgb on the corpus's
// 768 × 560 24-bit file and its run-length file, beside netpbm's tgatoppm and ImageMagick's
// convert on the same files (external commands timed by the wall clock, our command line too).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tempfiles.h"
#include "pixmill/bridge/targa.h"
#include "pixmill/runtime/export_table.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kWidth = 768, kHeight = 560;

Bytes ReadAll(const std::string& name) {
    Bytes bytes;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

void SetMegapixels(benchmark::State& state, double pixelsPerIteration) {
    state.counters["MP/s"] =
        benchmark::Counter(pixelsPerIteration * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

Bytes Noise(std::size_t size) {
    Bytes bytes(size);
    std::uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

// ---- pixel loops

void TargaLinesToRgb888(benchmark::State& state) {
    const auto depth = static_cast<unsigned>(state.range(0));
    const Bytes lines = Noise(std::size_t{kWidth} * kHeight * depth / 8);
    Bytes rgb(std::size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        pixmill::TargaPixelsToRgb888(lines, kWidth, kHeight, depth, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    SetMegapixels(state, kWidth * kHeight);
}
BENCHMARK(TargaLinesToRgb888)->Arg(16)->Arg(24)->Arg(32);

void Rgb888ToTargaLines(benchmark::State& state) {
    const auto depth = static_cast<unsigned>(state.range(0));
    const Bytes rgb = Noise(std::size_t{kWidth} * kHeight * 3);
    Bytes lines(std::size_t{kWidth} * kHeight * depth / 8);
    for (auto _ : state) {
        for (unsigned row = 0; row < kHeight; ++row) {
            const std::uint8_t* in = rgb.data() + std::size_t{row} * kWidth * 3;
            std::uint8_t* out = lines.data() + std::size_t{row} * kWidth * depth / 8;
            if (depth == 16) pixmill::Rgb888ToTarga16(in, kWidth, out);
            else pixmill::Rgb888ToTarga32(in, kWidth, out);
        }
        benchmark::DoNotOptimize(lines.data());
    }
    SetMegapixels(state, kWidth * kHeight);
}
BENCHMARK(Rgb888ToTargaLines)->Arg(16)->Arg(32);

// Run-length data of a photograph-like picture: runs in flat areas, raw packets elsewhere.
Bytes RunLengthPicture(unsigned width, unsigned height) {
    Bytes packets;
    std::uint32_t x = 88172645u;
    for (unsigned row = 0; row < height; ++row) {
        unsigned left = width;
        while (left > 0) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            const unsigned count = std::min(left, 1 + (x >> 8) % 32);
            if (x & 1) {
                packets.push_back(static_cast<std::uint8_t>(0x80 | (count - 1)));
                packets.insert(packets.end(), {std::uint8_t(x >> 9), std::uint8_t(x >> 17), std::uint8_t(x >> 25)});
            } else {
                packets.push_back(static_cast<std::uint8_t>(count - 1));
                for (unsigned i = 0; i < count * 3; ++i) packets.push_back(static_cast<std::uint8_t>(x >> (i % 24)));
            }
            left -= count;
        }
    }
    return packets;
}

void ExpandRunLength(benchmark::State& state) {
    const Bytes packets = RunLengthPicture(kWidth, kHeight);
    Bytes out(std::size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        if (!pixmill::ExpandTargaRle(packets, 3, out)) state.SkipWithError("expansion failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetMegapixels(state, kWidth * kHeight);
}
BENCHMARK(ExpandRunLength);

// ---- whole files

std::string Corpus(const char* name) { return std::string(PIXMILL_CORPUS) + "/" + name; }

// Pixels of a Targa file, from its header.
double TargaPixels(const std::string& name) {
    const Bytes bytes = ReadAll(name);
    if (bytes.size() < pixmill::kTargaHeaderSize) return 0;
    const pixmill::TargaHeader h = pixmill::ParseTargaHeader(bytes);
    return double(h.width) * h.height;
}

bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string CommandLineProgram() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "pixmill").string();
}

// tgatorgb in this process: file in, RGB888 image file out.
void TgatorgbInProcess(benchmark::State& state, const char* file) {
    const std::string source = Corpus(file);
    if (!std::filesystem::exists(source)) {
        state.SkipWithError("corpus file missing");
        return;
    }
    const std::string destination = platform::PrivateTempDirectory() + "/bench.rgb";
    const pixmill::ExportEntry* tool = pixmill::FindTool("tgatorgb");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(destination);  // a fresh file, as the peers' /dev/null output is
        std::string command = source + " " + destination;
        state.ResumeTiming();
        if (pixmill::CallTool(*tool, command.data()) != 0) state.SkipWithError("tgatorgb failed");
    }
    std::filesystem::remove(destination);
    SetMegapixels(state, TargaPixels(source));
}

// An external command per iteration, timed by the wall clock.
void External(benchmark::State& state, const std::string& program, const std::string& command, const std::string& file) {
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("corpus file missing");
        return;
    }
    if (!HaveProgram(program.c_str())) {
        state.SkipWithError((program + " not installed").c_str());
        return;
    }
    const std::string destination = platform::PrivateTempDirectory() + "/bench.out";
    for (auto _ : state) {
        std::filesystem::remove(destination);
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const auto stop = std::chrono::steady_clock::now();
        if (status != 0) state.SkipWithError((command + " failed").c_str());
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    std::filesystem::remove(destination);
    SetMegapixels(state, TargaPixels(file));
}

void PixmillCommand(benchmark::State& state, const char* file) {
    const std::string source = Corpus(file);
    const std::string program = CommandLineProgram();
    External(state, program, program + " tgatorgb " + source + " " + platform::PrivateTempDirectory() + "/bench.out >/dev/null",
             source);
}

void Tgatoppm(benchmark::State& state, const char* file) {
    const std::string source = Corpus(file);
    External(state, "tgatoppm", "tgatoppm " + source + " >/dev/null 2>&1", source);
}

void ImageMagick(benchmark::State& state, const char* file) {
    const std::string source = Corpus(file);
    External(state, "convert", "convert " + source + " ppm:/dev/null", source);
}

BENCHMARK_CAPTURE(TgatorgbInProcess, plain24_768x560, "astronaut-768x560.tga")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmillCommand, plain24_768x560, "astronaut-768x560.tga")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tgatoppm, plain24_768x560, "astronaut-768x560.tga")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImageMagick, plain24_768x560, "astronaut-768x560.tga")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TgatorgbInProcess, rle24, "astronaut-rle.tga")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PixmillCommand, rle24, "astronaut-rle.tga")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tgatoppm, rle24, "astronaut-rle.tga")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImageMagick, rle24, "astronaut-rle.tga")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
