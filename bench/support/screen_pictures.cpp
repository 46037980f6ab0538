/*
 * Supplies the inputs of every benchmark. It reads a corpus Targa of the exact screen size, or
 * makes a deterministic picture when that fails, and caches it per width under a lock; the 3-3-2
 * palette version is built from that cached photograph and cached the same way. It also provides
 * the width argument lists, the MP/s counter, a scratch directory deleted at exit, and shell
 * helpers that check for and time external programs. TargaFile writes plain or run-length 24-bit
 * Targa files that the whole-file benchmarks hand to programs.
 */
#include "bench/support/screen_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include <unistd.h>

namespace pixmill::bench {
namespace {

// An uncompressed 24-bit Targa of exactly the size; an empty picture for anything else.
Photograph readTarga(const std::string& path, int width, int height) {
    Photograph picture;
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t pixels = std::size_t(width) * height;
    // Byte 2 must be type 2 (uncompressed true colour) and byte 16 must be 24 bits. Bytes 12 to 15
    // hold the little-endian width and height, and byte 0 is the length of the ID field to skip.
    // The file must hold the header, the ID field and every pixel, or the empty picture is
    // returned.
    if (file.size() < 18 || file[2] != 2 || file[16] != 24 || (file[12] | file[13] << 8) != width ||
        (file[14] | file[15] << 8) != height || file.size() < 18 + file[0] + pixels * 3)
        return picture;
    const std::uint8_t* data = file.data() + 18 + file[0];
    // Bit 5 of the descriptor marks rows stored top first; otherwise file row 0 is the bottom
    // line, so picture row y reads file row height - 1 - y.
    const bool topFirst = file[17] & 0x20;
    picture.rgb.resize(pixels * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* bgr = data + std::size_t(topFirst ? y : height - 1 - y) * width * 3;
        std::uint8_t* rgb = &picture.rgb[std::size_t(y) * width * 3];
        for (int x = 0; x < width; ++x, bgr += 3, rgb += 3) {
            // Targa stores B, G, R; the bytes are swapped into the R, G, B order of Photograph.
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    }
    picture.width = width;
    picture.height = height;
    // Only the file name is kept. With no '/' in the path, rfind gives npos and npos + 1 wraps to
    // 0, which keeps the whole path.
    picture.source = path.substr(path.rfind('/') + 1);
    return picture;
}

Photograph generated(int width, int height) {
    Photograph picture{width, height, Bytes(std::size_t(width) * height * 3), "generated"};
    // The fixed seed makes the picture identical on every run. The grain takes the top 4 bits,
    // 0..15, minus 8, so it ranges from -8 to 7.
    std::uint32_t noise = 12345;
    const auto clamp = [](int v) { return std::uint8_t(std::clamp(v, 0, 255)); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int(noise >> 28) - 8;
            const double fx = double(x) / width, fy = double(y) / height;
            // A flat disc centred at (0.4, 0.45) with radius 0.25 in coordinates scaled by the
            // picture size gives hard edges against the red and green ramps around it.
            const bool disc = std::hypot(fx - 0.4, fy - 0.45) < 0.25;
            std::uint8_t* p = &picture.rgb[(std::size_t(y) * width + x) * 3];
            p[0] = clamp((disc ? 200 : int(255 * fx)) + grain);
            p[1] = clamp((disc ? 120 : int(255 * fy)) + grain);
            // Before grain, blue is 128 plus 100 times a product of sine and cosine, which keeps
            // it within 28..228.
            p[2] = clamp(int(128 + 100 * std::sin(fx * 20) * std::cos(fy * 13)) + grain);
        }
    return picture;
}

template <typename T, typename Make>
const T& cachedPerWidth(int width, Make make) {
    // The lock and map are static per instantiation, and each lambda is its own type, so
    // ScreenPicture332's builder can call ScreenPhotograph while holding its lock without taking
    // the same mutex twice.
    static std::mutex lock;
    static std::map<int, T> cache;
    const std::lock_guard<std::mutex> hold(lock);
    auto found = cache.find(width);
    // make runs only on a miss, under the lock, so each width is built once. Map nodes do not move
    // on insert, so the returned references stay valid for the rest of the program.
    if (found == cache.end()) found = cache.emplace(width, make()).first;
    return found->second;
}

}  // namespace

std::string CorpusFile(const std::string& name) { return std::string(PIXMILL_CORPUS) + "/" + name; }

// 384 gives 280 and 768 gives 560; other widths truncate, for example 100 * 280 / 384 = 72.
int ScreenHeight(int width) { return width * 280 / 384; }

void OverScreenSizes(benchmark::internal::Benchmark* b) {
    b->ArgName("width");
    for (const std::int64_t width : kScreenWidths) b->Arg(width);
}

void OverScreenSizesAnd(benchmark::internal::Benchmark* b, std::vector<std::string> names,
                        std::vector<std::vector<std::int64_t>> values) {
    names.insert(names.begin(), "width");
    // Width is put in front, so it is always range(0). ArgsProduct registers every combination, so
    // 2 widths and 3 modes make 6 rows.
    values.insert(values.begin(), std::vector<std::int64_t>(kScreenWidths.begin(), kScreenWidths.end()));
    b->ArgNames(names);
    b->ArgsProduct(values);
}

const Photograph& ScreenPhotograph(int width) {
    return cachedPerWidth<Photograph>(width, [width] {
        const int height = ScreenHeight(width);
        // Any width other than 384 names the 768 x 560 file; readTarga rejects a size mismatch,
        // and the generated picture is used instead.
        const char* name = width == 384 ? "coffee-384x280.tga" : "astronaut-768x560.tga";
        Photograph p = readTarga(CorpusFile(name), width, height);
        return p.rgb.empty() ? generated(width, height) : p;
    });
}

const MappedPicture& ScreenPicture332(int width) {
    return cachedPerWidth<MappedPicture>(width, [width] {
        const Photograph& photo = ScreenPhotograph(width);
        MappedPicture p;
        p.width = photo.width;
        p.height = photo.height;
        for (int i = 0; i < 256; ++i) {
            // Red takes bits 7 to 5, green bits 4 to 2 and blue bits 1 to 0, each scaled to
            // 0..255; for example, index 255 gives (255, 255, 255).
            p.palette[i * 3] = std::uint8_t((i >> 5) * 255 / 7);
            p.palette[i * 3 + 1] = std::uint8_t(((i >> 2) & 7) * 255 / 7);
            p.palette[i * 3 + 2] = std::uint8_t((i & 3) * 255 / 3);
        }
        p.pixels.resize(std::size_t(p.width) * p.height);
        for (std::size_t i = 0; i < p.pixels.size(); ++i) {
            const std::uint8_t* rgb = &photo.rgb[i * 3];
            // The top 3 bits of red, the top 3 of green moved to bits 4 to 2, and the top 2 of
            // blue, matching the palette layout. For example, (255, 128, 64) gives 0xE0 | 0x10 | 1
            // = 0xF1.
            p.pixels[i] = std::uint8_t((rgb[0] & 0xE0) | (rgb[1] & 0xE0) >> 3 | rgb[2] >> 6);
        }
        return p;
    });
}

void SetMegapixelRate(benchmark::State& state, double pixelsPerIteration) {
    // The counter is pixels times iterations in millions, and kIsRate divides it by elapsed time
    // to give megapixels per second.
    state.counters["MP/s"] =
        benchmark::Counter(pixelsPerIteration * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

const std::filesystem::path& ScratchDirectory() {
    // A function-local static is initialised once, thread-safely, on the first call.
    static const std::filesystem::path directory = [] {
        // In memory where the system has a RAM file system: the command rows then compare the
        // programs, not how the disk takes a freshly truncated file.
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                ? std::filesystem::path("/dev/shm")
                : std::filesystem::temp_directory_path();
        std::string pattern = (base / "pixmill-bench.XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place; the program aborts on failure, since the
        // whole-file rows need the directory.
        if (!mkdtemp(pattern.data())) std::abort();
        // The directory and everything written into it are removed when the program exits.
        std::atexit([] { std::filesystem::remove_all(ScratchDirectory()); });
        return std::filesystem::path(pattern);
    }();
    return directory;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before any command reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool HaveProgram(const std::string& name) {
    // The shell's command -v exits with status 0 only when it finds the name.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string PixmillProgram() { return PIXMILL_CLI; }

// A missing program skips the row before timing starts; the first failing command skips it and
// ends the loop.
void RunCommand(benchmark::State& state, const std::string& program, const std::string& command) {
    if (!HaveProgram(program)) {
        state.SkipWithError((program + " not installed").c_str());
        return;
    }
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
}

Bytes TargaFile(const Photograph& photograph, bool runLength) {
    const int width = photograph.width, height = photograph.height;
    // The 18-byte header has no ID field and no colour map, type 10 (run-length true colour) or 2
    // (plain), little-endian dimensions, 24 bits per pixel and descriptor 0.
    Bytes file = {0, 0, std::uint8_t(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height), std::uint8_t(height >> 8),
                  24, 0};  // bottom line first, as every Targa reader takes it
    const auto pixel = [&](std::size_t i) {
        const std::uint8_t* rgb = &photograph.rgb[i * 3];
        return std::array<std::uint8_t, 3>{rgb[2], rgb[1], rgb[0]};
    };
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t line = std::size_t(y) * width;
        for (int x = 0; x < width;) {
            // Runs of equal pixels as run packets, everything else as raw packets of up to 128.
            int run = 1;
            while (runLength && x + run < width && run < 128 && pixel(line + x + run) == pixel(line + x)) ++run;
            if (runLength && run > 1) {
                // For example, a run of 5 is written as 0x84 followed by one B, G, R pixel.
                file.push_back(std::uint8_t(0x80 | (run - 1)));
                for (std::uint8_t b : pixel(line + x)) file.push_back(b);
                x += run;
                continue;
            }
            int raw = 1;
            // A raw packet grows up to 128 pixels but stops before two equal neighbours, so a run
            // packet can start there.
            while (x + raw < width && raw < 128 &&
                   !(runLength && x + raw + 1 < width && pixel(line + x + raw) == pixel(line + x + raw + 1)))
                ++raw;
            // A plain file has no packet headers: the whole line is written as raw pixels.
            if (!runLength) raw = width - x;
            if (runLength) file.push_back(std::uint8_t(raw - 1));
            for (int i = 0; i < raw; ++i)
                for (std::uint8_t b : pixel(line + x + i)) file.push_back(b);
            x += raw;
        }
    }
    return file;
}

}  // namespace pixmill::bench
