// Targa reading and writing: the pixel loops over buffers, then tgatorgb on 24-bit files of the
// screen photographs, plain and run-length coded, beside netpbm's tgatoppm and ImageMagick's
// convert on the same files (external commands timed by the wall clock, our command line too).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/screen_pictures.h"
#include "pixmill/bridge/targa.h"
#include "pixmill/runtime/export_table.h"

namespace {

using pixmill::bench::Bytes;

// A shift-xor generator with a fixed seed gives the same bytes on every run, with no flat areas.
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
    // The height follows from the width; the input takes depth / 8 bytes a pixel, for example 384
    // * 280 * 16 / 8 = 215040 bytes.
    const auto kWidth = static_cast<unsigned>(state.range(0)), kHeight = unsigned(pixmill::bench::ScreenHeight(int(kWidth)));
    const auto depth = static_cast<unsigned>(state.range(1));
    const Bytes lines = Noise(std::size_t{kWidth} * kHeight * depth / 8);
    Bytes rgb(std::size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        pixmill::TargaPixelsToRgb888(lines, kWidth, kHeight, depth, rgb);
        benchmark::DoNotOptimize(rgb.data());
    }
    // The pixel count is computed in unsigned arithmetic and then converted to double.
    pixmill::bench::SetMegapixelRate(state, kWidth * kHeight);
}
BENCHMARK(TargaLinesToRgb888)->Apply([](auto* b) { pixmill::bench::OverScreenSizesAnd(b, {"depth"}, {{16, 24, 32}}); });

void Rgb888ToTargaLines(benchmark::State& state) {
    const auto kWidth = static_cast<unsigned>(state.range(0)), kHeight = unsigned(pixmill::bench::ScreenHeight(int(kWidth)));
    const auto depth = static_cast<unsigned>(state.range(1));
    const Bytes rgb = Noise(std::size_t{kWidth} * kHeight * 3);
    Bytes lines(std::size_t{kWidth} * kHeight * depth / 8);
    for (auto _ : state) {
        for (unsigned row = 0; row < kHeight; ++row) {
            const std::uint8_t* in = rgb.data() + std::size_t{row} * kWidth * 3;
            std::uint8_t* out = lines.data() + std::size_t{row} * kWidth * depth / 8;
            // Only depths 16 and 32 are registered, so anything other than 16 takes the 32-bit
            // path; each line starts at row * width * depth / 8.
            if (depth == 16) pixmill::Rgb888ToTarga16(in, kWidth, out);
            else pixmill::Rgb888ToTarga32(in, kWidth, out);
        }
        benchmark::DoNotOptimize(lines.data());
    }
    pixmill::bench::SetMegapixelRate(state, kWidth * kHeight);
}
BENCHMARK(Rgb888ToTargaLines)->Apply([](auto* b) { pixmill::bench::OverScreenSizesAnd(b, {"depth"}, {{16, 32}}); });

// Run-length data of a photograph-like picture: runs in flat areas, raw packets elsewhere.
Bytes RunLengthPicture(unsigned width, unsigned height) {
    Bytes packets;
    std::uint32_t x = 88172645u;
    for (unsigned row = 0; row < height; ++row) {
        unsigned left = width;
        while (left > 0) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            // A packet covers 1 to 32 pixels but never more than remain in the row, so packets
            // never cross rows and the total is exactly width * height pixels, which fills out
            // exactly.
            const unsigned count = std::min(left, 1 + (x >> 8) % 32);
            // The low bit picks a run packet or a raw packet with about even odds.
            if (x & 1) {
                packets.push_back(static_cast<std::uint8_t>(0x80 | (count - 1)));
                // A run packet is its header followed by one 3-byte pixel taken from the
                // generator's bits.
                packets.insert(packets.end(), {std::uint8_t(x >> 9), std::uint8_t(x >> 17), std::uint8_t(x >> 25)});
            } else {
                packets.push_back(static_cast<std::uint8_t>(count - 1));
                // A raw packet carries count * 3 bytes, each taken from x at a shift of i % 24.
                for (unsigned i = 0; i < count * 3; ++i) packets.push_back(static_cast<std::uint8_t>(x >> (i % 24)));
            }
            left -= count;
        }
    }
    return packets;
}

void ExpandRunLength(benchmark::State& state) {
    const auto kWidth = static_cast<unsigned>(state.range(0)), kHeight = unsigned(pixmill::bench::ScreenHeight(int(kWidth)));
    const Bytes packets = RunLengthPicture(kWidth, kHeight);
    Bytes out(std::size_t{kWidth} * kHeight * 3);
    for (auto _ : state) {
        // Pixels are 3 bytes; a false return skips the row.
        if (!pixmill::ExpandTargaRle(packets, 3, out)) state.SkipWithError("expansion failed");
        benchmark::DoNotOptimize(out.data());
    }
    pixmill::bench::SetMegapixelRate(state, kWidth * kHeight);
}
BENCHMARK(ExpandRunLength)->Apply(pixmill::bench::OverScreenSizes);

// ---- whole files

// The screen photograph of the benchmark's width as a Targa file (range 1: run-length coded).
std::string TargaFileFor(const benchmark::State& state) {
    const pixmill::bench::Photograph& photo = pixmill::bench::ScreenPhotograph(int(state.range(0)));
    // The file name is keyed by width and coding, and it is written only when it does not exist
    // yet, so every row with the same pair shares one file in this process's scratch directory.
    const bool runLength = state.range(1) != 0;
    const auto path = pixmill::bench::ScratchDirectory() /
                      ("photo" + std::to_string(photo.width) + (runLength ? "-rle" : "") + ".tga");
    if (!std::filesystem::exists(path)) pixmill::bench::WriteBytes(path, pixmill::bench::TargaFile(photo, runLength));
    return path.string();
}

double PixelsOf(const benchmark::State& state) {
    const int width = int(state.range(0));
    return double(width) * pixmill::bench::ScreenHeight(width);
}

// Every run writes its result into a file of the scratch directory.
std::string OutputFile(const char* extension) { return (pixmill::bench::ScratchDirectory() / "out").string() + extension; }

// tgatorgb in this process: file in, RGB888 image file out.
void TgatorgbInProcess(benchmark::State& state) {
    const std::string source = TargaFileFor(state);
    const std::string destination = OutputFile(".888");
    const pixmill::ExportEntry* tool = pixmill::FindTool("tgatorgb");
    for (auto _ : state) {
        // The command is rebuilt on each iteration because CallTool is given a writable buffer.
        std::string command = source + " " + destination;
        if (pixmill::CallTool(*tool, command.data()) != 0) state.SkipWithError("tgatorgb failed");
    }
    pixmill::bench::SetMegapixelRate(state, PixelsOf(state));
}

void External(benchmark::State& state, const std::string& program, const std::string& command) {
    pixmill::bench::RunCommand(state, program, command);
    pixmill::bench::SetMegapixelRate(state, PixelsOf(state));
}

void PixmillCommand(benchmark::State& state) {
    const std::string program = pixmill::bench::PixmillProgram();
    // The same conversion run through the command-line program adds process start-up, for
    // comparison with TgatorgbInProcess; stdout is discarded.
    External(state, program, program + " tgatorgb " + TargaFileFor(state) + " " + OutputFile(".888") + " >/dev/null");
}

void Tgatoppm(benchmark::State& state) {
    // tgatoppm writes the PPM to standard output, so it is redirected to the output file.
    External(state, "tgatoppm", "tgatoppm " + TargaFileFor(state) + " > " + OutputFile(".ppm") + " 2>/dev/null");
}

void ImageMagick(benchmark::State& state) {
    External(state, "convert", "convert " + TargaFileFor(state) + " " + OutputFile(".ppm"));
}

void OverSizesAndCodings(benchmark::internal::Benchmark* b) {
    pixmill::bench::OverScreenSizesAnd(b, {"rle"}, {{0, 1}});
    // All four benchmarks use wall-clock time, so the external rows count the time spent in their
    // child processes.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(TgatorgbInProcess)->Apply(OverSizesAndCodings);
BENCHMARK(PixmillCommand)->Apply(OverSizesAndCodings);
BENCHMARK(Tgatoppm)->Apply(OverSizesAndCodings);
BENCHMARK(ImageMagick)->Apply(OverSizesAndCodings);

}  // namespace
