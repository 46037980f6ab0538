// The RGB tools against real pictures and a real peer: RGB888 -> RGB555 -> RGB888 through the
// pixmill program stays within the 5-bit quantisation, and scalergb's halving agrees with
// ImageMagick's box filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pixels are row-major, three bytes per pixel in R, G, B order, 3 × width × height bytes in all.
struct Rgb888 {
    int width = 0, height = 0;
    Bytes pixels;
};

// A picture with smooth gradients, sharp edges and every value of each component.
Rgb888 Generated(int width, int height) {
    Rgb888 p{width, height, Bytes(std::size_t(3) * width * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = &p.pixels[(std::size_t(y) * width + x) * 3];
            // Red runs from 0 at the left edge to 255 at the right; for width 97, x = 96 gives 96
            // × 255 / 96 = 255.
            px[0] = std::uint8_t(x * 255 / (width - 1));
            px[1] = std::uint8_t(y * 255 / (height - 1));
            // Blue is the low byte of 7x + 13y, inverted on alternate 16 × 16 squares, which gives
            // hard edges; e.g. x = 16, y = 0 gives 112 ^ 0xFF = 143.
            px[2] = std::uint8_t((x * 7 + y * 13) ^ ((x / 16 + y / 16) % 2 ? 0xFF : 0));
        }
    return p;
}

// An uncompressed 24-bit Targa from the corpus, rows top first; empty when it is not there.
Rgb888 CorpusTarga(const std::string& name) {
    const std::string path = std::string(PIXMILL_CORPUS) + "/" + name;
    if (!std::filesystem::exists(path)) return {};
    const Bytes file = testing::ReadFileBytes(path);
    // Only Targa image type 2 (uncompressed true colour) with 24 bits per pixel is accepted;
    // anything else, or a header under 18 bytes, yields an empty picture.
    if (file.size() < 18 || file[2] != 2 || file[16] != 24) return {};
    Rgb888 p;
    p.width = file[12] | file[13] << 8;
    p.height = file[14] | file[15] << 8;
    // Pixel data starts after the 18-byte header and the image ID, whose length is header byte 0.
    const std::size_t start = 18 + file[0];
    // A file too short for all its pixels is refused rather than read past its end.
    if (file.size() < start + std::size_t(3) * p.width * p.height) return {};
    // Bit 5 of the descriptor byte marks the first row as the top; otherwise rows are stored
    // bottom first and are flipped here.
    const bool topFirst = file[17] & 0x20;
    p.pixels.resize(std::size_t(3) * p.width * p.height);
    for (int y = 0; y < p.height; ++y) {
        const int row = topFirst ? y : p.height - 1 - y;
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* bgr = &file[start + (std::size_t(row) * p.width + x) * 3];
            std::uint8_t* rgb = &p.pixels[(std::size_t(y) * p.width + x) * 3];
            // Targa stores each pixel as B, G, R; the bytes are swapped into R, G, B.
            rgb[0] = bgr[2], rgb[1] = bgr[1], rgb[2] = bgr[0];
        }
    }
    return p;
}

// Gives an empty vector when the file does not open as RGB 888 or its data cannot be read; callers
// then fail their size checks.
Bytes ReadRgb888(const std::string& name, int& width, int& height) {
    ImageHandle image = ImageOpen(name.c_str());
    if (!image || ImageClassOf(*image) != ImageClass::Rgb888) return {};
    width = ImageWidth(*image), height = ImageHeight(*image);
    Bytes pixels(ImageBankSize(*image));
    if (ImageReadData(*image, pixels, {}) < 0) return {};
    return pixels;
}

// A non-empty options string must end in a space, because it is joined straight onto the source
// path.
void RoundTripWithinSeven(const Rgb888& picture, const std::string& options) {
    testing::TempDir dir;
    const std::string source = dir.file("in.rgb"), r555 = dir.file("mid.555"), back = dir.file("back.rgb");
    ASSERT_EQ(ImageWriteRgb888(source.c_str(), picture.width, picture.height, picture.pixels), 0);
    const auto there = testing::RunCli("rgbto555 " + options + source + " " + r555);
    ASSERT_EQ(there.status, 0) << there.output;
    const auto again = testing::RunCli("555torgb " + options + r555 + " " + back);
    ASSERT_EQ(again.status, 0) << again.output;
    int width = 0, height = 0;
    const Bytes restored = ReadRgb888(back, width, height);
    ASSERT_EQ(width, picture.width);
    ASSERT_EQ(height, picture.height);
    ASSERT_EQ(restored.size(), picture.pixels.size());
    int worst = 0;
    // The bytes are promoted to int before subtracting, so a difference such as 3 − 250 is −247,
    // not a wrapped value.
    for (std::size_t i = 0; i < restored.size(); ++i) worst = std::max(worst, std::abs(restored[i] - picture.pixels[i]));
    // Seven is the most a component can lose when its three low bits are dropped (binary 111), the
    // quantisation 5-bit storage allows.
    EXPECT_LE(worst, 7);
}

TEST(Rgb555Interop, GeneratedPictureSurvivesTheRoundTrip) {
    RoundTripWithinSeven(Generated(97, 61), "");
    RoundTripWithinSeven(Generated(97, 61), "-h ");  // the blue exchange undone on the way back
}

TEST(Rgb555Interop, CorpusPhotographSurvivesTheRoundTrip) {
    const Rgb888 photo = CorpusTarga("astronaut-768x560.tga");
    if (photo.pixels.empty()) GTEST_SKIP() << "corpus photograph not available";
    RoundTripWithinSeven(photo, "");
}

// Returns false if the file cannot be opened, if the raster is written short, or if closing fails;
// the header is P6 with maxval 255.
bool WritePpm(const std::string& name, const Rgb888& p) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
    const bool ok = std::fwrite(p.pixels.data(), 1, p.pixels.size(), f) == p.pixels.size();
    return std::fclose(f) == 0 && ok;
}

// The spaces in the format skip any whitespace between fields, but "#" comment lines in the header
// are not handled; on any mismatch the pixels stay empty.
Rgb888 ReadPpm(const std::string& name) {
    Rgb888 p;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return p;
    int maxval = 0;
    // fgetc consumes the single whitespace byte after maxval, so the raster is read from its first
    // byte.
    if (std::fscanf(f, "P6 %d %d %d", &p.width, &p.height, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF) {
        p.pixels.resize(std::size_t(3) * p.width * p.height);
        if (std::fread(p.pixels.data(), 1, p.pixels.size(), f) != p.pixels.size()) p.pixels.clear();
    }
    std::fclose(f);
    return p;
}

TEST(ScalergbInterop, HalvingAgreesWithImageMagickBoxFilter) {
    if (!testing::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick convert not installed";
    Rgb888 picture = CorpusTarga("astronaut-768x560.tga");
    // Without the corpus photograph a generated picture of the same 768 × 560 size is used, so
    // halving still gives 384 × 280.
    if (picture.pixels.empty()) picture = Generated(768, 560);
    testing::TempDir dir;
    const std::string ppm = dir.file("in.ppm"), theirs = dir.file("theirs.ppm");
    const std::string source = dir.file("in.rgb"), ours = dir.file("ours.rgb");
    ASSERT_TRUE(WritePpm(ppm, picture));
    ASSERT_EQ(ImageWriteRgb888(source.c_str(), picture.width, picture.height, picture.pixels), 0);
    // The "!" makes ImageMagick produce exactly 384 × 280 rather than keep the aspect ratio.
    const auto peer = testing::RunCommand("convert " + ppm + " -filter box -resize 384x280! " + theirs);
    ASSERT_EQ(peer.status, 0) << peer.output;
    const auto run = testing::RunCli("scalergb 384 280 " + source + " " + ours);
    ASSERT_EQ(run.status, 0) << run.output;

    const Rgb888 reference = ReadPpm(theirs);
    ASSERT_EQ(reference.width, 384);
    ASSERT_EQ(reference.height, 280);
    int width = 0, height = 0;
    const Bytes scaled = ReadRgb888(ours, width, height);
    // The widths and heights returned are not checked, so equal byte counts stand in for equal
    // dimensions.
    ASSERT_EQ(scaled.size(), reference.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < scaled.size(); ++i) worst = std::max(worst, std::abs(scaled[i] - reference.pixels[i]));
    EXPECT_LE(worst, 1);  // both average the same 2 x 2 pixels; only the rounding may differ
}

}  // namespace
}  // namespace pixmill
