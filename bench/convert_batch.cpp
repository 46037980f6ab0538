// The batch conversion of the shell (what `pixmill convert` runs): 50 Targa pictures of the
// screen photograph to DYUV and to CLUT 7, in pictures (and megapixels) per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/support/screen_pictures.h"
#include "orbdesk/batch.h"
#include "pixmill/front/options.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 50;

class Batch {
public:
    explicit Batch(int width) : dir_(pixmill::bench::ScratchDirectory() / ("batch" + std::to_string(width))) {
        fs::create_directories(dir_ / "out");
        const pixmill::bench::Bytes picture =
            pixmill::bench::TargaFile(pixmill::bench::ScreenPhotograph(width), false);
        for (int i = 0; i < kPictures; ++i) {
            const std::string name = "picture" + std::to_string(i) + ".tga";
            pixmill::bench::WriteBytes(dir_ / name, picture);
            request_.names.push_back(name);
        }
        request_.inputDirectory = (dir_ / "").string();
        request_.outputDirectory = (dir_ / "out" / "").string();
        request_.outputPattern = "*.*";
    }
    ~Batch() { fs::remove_all(dir_); }

    bool run(int outputType, const char* extension) {
        pixmill::ResetGroup(pixmill::Options(), outputType);
        request_.outputType = outputType;
        request_.rememberedExtension = extension;
        return pixmill::RunBatch(request_).failed.empty();
    }

private:
    fs::path dir_;
    pixmill::BatchRequest request_;
};

void ConvertBatch(benchmark::State& state, int outputType, const char* extension) {
    const int width = int(state.range(0));
    Batch batch(width);
    for (auto _ : state)
        if (!batch.run(outputType, extension)) state.SkipWithError("a conversion failed");
    state.counters["pictures/s"] = benchmark::Counter(double(kPictures) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    pixmill::bench::SetMegapixelRate(state, double(kPictures) * width * pixmill::bench::ScreenHeight(width));
}

}  // namespace

BENCHMARK_CAPTURE(ConvertBatch, TargaToDyuv, 4, "D")
    ->Apply(pixmill::bench::OverScreenSizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // files are read and written: the wall clock is what a user waits for
    ->MinTime(2.0);
BENCHMARK_CAPTURE(ConvertBatch, TargaToClut7, 9, "CL7")
    ->Apply(pixmill::bench::OverScreenSizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // files are read and written: the wall clock is what a user waits for
    ->MinTime(2.0);
