// What every benchmark program measures on: the corpus photographs at the two screen sizes
// (384 x 280 and 768 x 560), their 256-colour versions for the colour-mapped codecs, the
// megapixel counter the performance table reads, and a scratch directory for whole-file runs.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pixmill::bench {

using Bytes = std::vector<std::uint8_t>;

// A benchmark over both screen sizes takes the width as its first argument, "width".
inline constexpr std::array<std::int64_t, 2> kScreenWidths = {384, 768};
int ScreenHeight(int width);  // 280 or 560
void OverScreenSizes(benchmark::internal::Benchmark* b);  // for Apply(): width 384, then 768
// Both widths with every combination of further arguments: names and values after "width".
void OverScreenSizesAnd(benchmark::internal::Benchmark* b, std::vector<std::string> names,
                        std::vector<std::vector<std::int64_t>> values);

// A file of the corpus (../shared/corpus beside the source tree).
std::string CorpusFile(const std::string& name);

struct Photograph {
    int width = 0, height = 0;
    Bytes rgb;           // R, G, B, top line first
    std::string source;  // the corpus file, or "generated"
};

// coffee-384x280.tga or astronaut-768x560.tga from the corpus; a generated picture with ramps,
// edges and grain where the corpus is missing. Read once per size.
const Photograph& ScreenPhotograph(int width);

struct MappedPicture {
    int width = 0, height = 0;
    std::array<std::uint8_t, 768> palette{};  // 3-3-2 levels
    Bytes pixels;                             // one index a pixel
};

// The screen photograph cut to the 256 colours of a 3-3-2 palette, so that the colour-mapped
// codecs see photographic statistics.
const MappedPicture& ScreenPicture332(int width);

// The "MP/s" counter of the performance table.
void SetMegapixelRate(benchmark::State& state, double pixelsPerIteration);

// A private directory for files handed to programs (in /dev/shm when there is one), removed when
// the benchmark program ends.
const std::filesystem::path& ScratchDirectory();
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
bool HaveProgram(const std::string& name);

// Our command line, and a whole command per iteration (through the shell) for the rows that
// time programs against programs: skipped when the program is missing or the command fails.
// Register such benchmarks with UseRealTime(): the time is spent in the child.
std::string PixmillProgram();
void RunCommand(benchmark::State& state, const std::string& program, const std::string& command);

// A 24-bit Targa file of the photograph, plain or run-length coded.
Bytes TargaFile(const Photograph& photograph, bool runLength);

}  // namespace pixmill::bench
