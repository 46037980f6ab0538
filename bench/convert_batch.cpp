// The batch conversion of the shell (what `pixmill convert` runs): 50 Targa pictures of
// 384 x 280 to DYUV and to CLUT 7, in pictures per second. The pictures are the corpus's
// coffee-384x280.tga when it is there, a generated photograph-like picture otherwise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "orbdesk/batch.h"
#include "pixmill/front/options.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 50;
constexpr int kWidth = 384, kHeight = 280;

// An uncompressed 24-bit Targa, bottom row first, of smooth colour fields and some texture.
std::vector<unsigned char> generatedTarga() {
    std::vector<unsigned char> file(18, 0);
    file[2] = 2;
    file[12] = kWidth & 0xFF, file[13] = kWidth >> 8, file[14] = kHeight & 0xFF, file[15] = kHeight >> 8, file[16] = 24;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double t = std::sin(x * 0.03) * std::cos(y * 0.05);
            file.push_back((unsigned char)(128 + 100 * t));           // blue
            file.push_back((unsigned char)((x * 255) / kWidth));       // green
            file.push_back((unsigned char)((y * 255) / kHeight ^ (x & 15)));  // red
        }
    return file;
}

class Batch {
public:
    Batch() : dir_(fs::temp_directory_path() / ("pixmill-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_ / "out");
        const fs::path corpus = fs::path(PIXMILL_CORPUS) / "coffee-384x280.tga";
        std::vector<unsigned char> picture;
        if (fs::exists(corpus)) {
            picture.resize(fs::file_size(corpus));
            std::FILE* f = std::fopen(corpus.c_str(), "rb");
            if (f) {
                picture.resize(std::fread(picture.data(), 1, picture.size(), f));
                std::fclose(f);
            }
        } else {
            picture = generatedTarga();
        }
        for (int i = 0; i < kPictures; ++i) {
            const std::string name = "picture" + std::to_string(i) + ".tga";
            std::FILE* f = std::fopen((dir_ / name).c_str(), "wb");
            std::fwrite(picture.data(), 1, picture.size(), f);
            std::fclose(f);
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
    Batch batch;
    for (auto _ : state)
        if (!batch.run(outputType, extension)) state.SkipWithError("a conversion failed");
    state.counters["pictures/s"] = benchmark::Counter(double(kPictures) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(ConvertBatch, TargaToDyuv, 4, "D")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(ConvertBatch, TargaToClut7, 9, "CL7")->Unit(benchmark::kMillisecond)->MinTime(2.0);
