// PNG and JPEG against ImageMagick: its pictures of every PNG colour type and depth, and its
// baseline, progressive and grey JPEGs, decode to what it decodes them to and convert into
// every output type; our PNG outputs open in it; previews of a photograph's DYUV and RL7
// codings stay close to the photograph.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "peekhdr/peekhdr.h"
#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/image/image.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::HaveProgram;
using testing::ReadFileBytes;
using testing::RunCli;
using testing::RunCommand;

struct Rgb {
    int width = 0, height = 0;
    Bytes data;
};

int peer(const std::string& command) { return RunCommand("(" + command + ") 2>/dev/null").status; }

// ImageMagick's own reading of a picture, transparency removed over black, as 8-bit RGB.
Rgb peerPixels(const std::string& path) {
    const std::string ppm = path + ".ppm";
    Rgb rgb;
    if (peer("convert '" + path + "' -background black -alpha remove -alpha off -depth 8 ppm:'" + ppm + "'") != 0)
        return rgb;
    const Bytes bytes = ReadFileBytes(ppm);
    std::size_t pos = 0;
    auto number = [&] {
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            ++pos;
        }
        int v = 0;
        while (pos < bytes.size() && std::isdigit(bytes[pos])) v = v * 10 + (bytes[pos++] - '0');
        return v;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return rgb;
    pos = 2;
    rgb.width = number();
    rgb.height = number();
    if (number() != 255) return {};
    ++pos;
    rgb.data.assign(bytes.begin() + std::ptrdiff_t(pos), bytes.end());
    if (rgb.data.size() != std::size_t(rgb.width) * rgb.height * 3) return {};
    return rgb;
}

Rgb ourPixels(const std::string& path) {
    Rgb rgb;
    ImageHandle image = ImageOpen(path.c_str());
    if (!image || ImageClassOf(*image) != ImageClass::Rgb888) return rgb;
    rgb.width = ImageWidth(*image), rgb.height = ImageHeight(*image);
    rgb.data.resize(ImageBankSize(*image));
    if (ImageReadData(*image, rgb.data, {}) < 0) rgb.data.clear();
    return rgb;
}

int largestDifference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return 9999;
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

double psnr(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += double(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
    const double mse = sum / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

const char* extensionOf(int type) {
    static const char* const extensions[] = {"",    "888", "8",   "555", "D",   "PDY", "TGA", "TGA", "CL8",
                                             "CL7", "CL4", "CL3", "RL7", "RL3", "GIF", "PCX", "LBM", "PNG"};
    return extensions[type];
}

// Converts all the inputs into every output type with one `pixmill convert` per type; every
// output must be identified as its type, and every PNG output must read in ImageMagick as the
// working file it came from.
void convertToEveryOutputType(const testing::TempDir& dir, const std::vector<std::string>& inputs) {
    // DYUV Overlay needs a background larger than the cut and its transition pixels.
    const std::string backgroundPng = dir.file("background.png");
    ASSERT_EQ(peer("convert -size 160x120 gradient:'#203040'-'#f0e0d0' PNG24:'" + backgroundPng + "'"), 0);
    const std::string background = dir.file("background.D");
    const testing::CommandResult made = RunCli("convert -t DYUV -o " + background + " " + backgroundPng);
    ASSERT_EQ(made.status, 0) << made.output;
    std::string list;
    for (const std::string& input : inputs) list += " " + input;
    for (int type = 1; type <= 17; ++type) {
        if (type == 11) continue;  // CLUT 3 has no route
        const fs::path out = dir.path() / ("out" + std::to_string(type));
        fs::create_directory(out);
        const testing::CommandResult run = RunCli("convert -t " + std::to_string(type) + " -o " + (out / "*.*").string() +
                                                  " --set ovlBackground=" + background +
                                                  " --set cutWidth=16 --set cutHeight=8" + list);
        EXPECT_EQ(run.status, 0) << "type " << type << "\n" << run.output;
        for (const std::string& input : inputs) {
            const fs::path output = out / (fs::path(input).stem().string() + "." + extensionOf(type));
            EXPECT_TRUE(IdentifyFile(output.c_str())) << "type " << type << " from " << input;
        }
    }
    // Our PNG outputs in ImageMagick: the same pixels as the RGB 888 output of the same input
    // (PNG inputs are copied as they stand, so only the others are compared).
    for (const std::string& input : inputs) {
        if (fs::path(input).extension() == ".png") continue;
        const std::string stem = fs::path(input).stem().string();
        const Rgb theirs = peerPixels((dir.path() / "out17" / (stem + ".PNG")).string());
        const Rgb ours = ourPixels((dir.path() / "out1" / (stem + ".888")).string());
        EXPECT_EQ(theirs.width, ours.width) << input;
        EXPECT_EQ(largestDifference(theirs.data, ours.data), 0) << input;
    }
}

class PngJpegInterop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    }
    testing::TempDir dir;

    // Our reading through the tool, beside ImageMagick's; the largest difference of a sample.
    int compareWithPeer(const std::string& tool, const std::string& path) {
        const std::string working = path + ".888";
        const testing::CommandResult run = RunCli(tool + " " + path + " " + working);
        EXPECT_EQ(run.status, 0) << path << "\n" << run.output;
        const Rgb ours = ourPixels(working), theirs = peerPixels(path);
        EXPECT_EQ(ours.width, theirs.width) << path;
        EXPECT_EQ(ours.height, theirs.height) << path;
        return largestDifference(ours.data, theirs.data);
    }
};

TEST_F(PngJpegInterop, ImageMagickPngsOfEveryColourTypeAndDepth) {
    // A colour picture with a soft alpha ramp: gradients across, a hard edge, a checker.
    const std::string source = dir.file("source.png");
    ASSERT_EQ(peer("convert -size 64x37 gradient:'#e02010'-'#10a0f0' -fill '#40c040' -draw 'rectangle 20,5 40,30' "
                   "\\( -size 64x37 gradient:white-'#202020' \\) -alpha off -compose copy_opacity -composite "
                   "PNG32:'" + source + "'"),
              0);
    struct Variant {
        const char* name;
        const char* options;
        const char* prefix;  // ImageMagick's PNG flavour, or none
        int tolerance;       // alpha over black is rounded once by us and once by ImageMagick
    };
    const Variant variants[] = {
        {"grey1", "-alpha off -colorspace gray -normalize -define png:color-type=0 -define png:bit-depth=1", "", 0},
        {"grey2", "-alpha off -colorspace gray -normalize -define png:color-type=0 -define png:bit-depth=2", "", 0},
        {"grey4", "-alpha off -colorspace gray -normalize -define png:color-type=0 -define png:bit-depth=4", "", 0},
        {"grey8", "-alpha off -colorspace gray -normalize -define png:color-type=0 -define png:bit-depth=8", "", 0},
        // 16-bit samples are rounded to 8 bits by both sides, not always alike.
        {"grey16", "-alpha off -colorspace gray -normalize -depth 16 -define png:color-type=0 -define png:bit-depth=16", "", 1},
        {"palette", "-alpha off -colors 50", "PNG8:", 0},
        {"palette-trns", "-colors 50", "PNG8:", 1},
        {"rgb8", "-alpha off", "PNG24:", 0},
        {"rgb16", "-alpha off -depth 16", "PNG48:", 0},
        {"greyalpha8", "-colorspace gray -define png:color-type=4 -define png:bit-depth=8", "", 1},
        {"greyalpha16", "-colorspace gray -depth 16 -define png:color-type=4 -define png:bit-depth=16", "", 1},
        {"rgba8", "", "PNG32:", 1},
        {"rgba16", "-depth 16", "PNG64:", 1},
        {"rgb8-interlaced", "-alpha off -interlace PNG", "PNG24:", 0},
        {"rgba8-interlaced", "-interlace PNG", "PNG32:", 1},
        {"palette-interlaced", "-alpha off -colors 16 -interlace PNG", "PNG8:", 0},
    };
    std::vector<std::string> inputs;
    for (const Variant& v : variants) {
        const std::string path = dir.file(std::string(v.name) + ".png");
        ASSERT_EQ(peer("convert '" + source + "' " + v.options + " " + v.prefix + "'" + path + "'"), 0) << v.name;
        const Bytes file = ReadFileBytes(path);
        ASSERT_GT(file.size(), 26u) << v.name;
        EXPECT_LE(compareWithPeer("pngtorgb", path), v.tolerance)
            << v.name << " (colour type " << int(file[25]) << ", depth " << int(file[24]) << ")";
        inputs.push_back(path);
    }
    convertToEveryOutputType(dir, inputs);
}

TEST_F(PngJpegInterop, ImageMagickJpegsBaselineProgressiveAndGrey) {
    const std::string source = dir.file("source.ppm");
    ASSERT_EQ(peer("convert -size 80x60 gradient:'#f0c020'-'#2040a0' -fill '#c03030' -draw 'circle 40,30 55,30' ppm:'" +
                   source + "'"),
              0);
    const std::pair<const char*, const char*> variants[] = {
        {"baseline", "-quality 90"},
        {"progressive", "-quality 90 -interlace JPEG"},
        {"grey", "-colorspace gray -quality 90"},
        {"grey-progressive", "-colorspace gray -quality 80 -interlace JPEG"},
        {"cmyk", "-colorspace CMYK -quality 90"},  // Adobe's inverted CMYK
    };
    std::vector<std::string> inputs;
    for (const auto& [name, options] : variants) {
        const std::string path = dir.file(std::string(name) + ".jpg");
        ASSERT_EQ(peer("convert '" + source + "' " + options + " '" + path + "'"), 0) << name;
        // The same library decodes both sides; upsampling choices may differ a little.
        EXPECT_LE(compareWithPeer("jpgtorgb", path), 3) << name;
        inputs.push_back(path);
    }
    // A GIF among them: its PNG output is a palette PNG, which ImageMagick must read alike.
    const std::string gif = dir.file("palette.gif");
    ASSERT_EQ(peer("convert '" + source + "' -colors 64 '" + gif + "'"), 0);
    inputs.push_back(gif);
    convertToEveryOutputType(dir, inputs);
    const Bytes png = ReadFileBytes((dir.path() / "out17" / "palette.PNG").string());
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 3);  // colour type: palette
}

const std::string kCorpus = PIXMILL_CORPUS;

TEST_F(PngJpegInterop, CorpusPngsReadAsImageMagickReadsThem) {
    if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    std::vector<std::string> inputs;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        if (entry.path().extension() != ".png") continue;
        const std::string copy = dir.file(entry.path().filename().string());
        fs::copy_file(entry.path(), copy);
        EXPECT_EQ(compareWithPeer("pngtorgb", copy), 0) << copy;
        // A smaller copy for the conversions: the colour designs of full photographs take long.
        const std::string small = dir.file("small-" + entry.path().filename().string());
        ASSERT_EQ(peer("convert '" + copy + "' -resize 96x96 '" + small + "'"), 0);
        inputs.push_back(small);
    }
    if (inputs.empty()) GTEST_SKIP() << "no PNG in the corpus";
    convertToEveryOutputType(dir, inputs);
}

// A photograph coded as DYUV and as RL7, previewed: what a player would show stays close to
// the photograph.
TEST_F(PngJpegInterop, PreviewsOfDyuvAndRl7StayCloseToThePhotograph) {
    const std::string photo = kCorpus + "/coffee-384x280.tga";
    if (!fs::exists(photo)) GTEST_SKIP() << "no corpus photograph at " << photo;
    const std::string source = dir.file("photo.888");
    ASSERT_EQ(RunCli("convert -t 1 -o " + source + " " + photo).status, 0);
    const Rgb original = ourPixels(source);
    ASSERT_EQ(original.width, 384);
    struct Case {
        const char* type;
        const char* name;
        double floor;
    };
    for (const Case& c : {Case{"DYUV", "photo.D", 28.0}, Case{"RL7", "photo.RL7", 22.0}}) {
        ASSERT_EQ(RunCli(std::string("convert -t ") + c.type + " -o " + dir.file(c.name) + " " + source).status, 0);
        const testing::CommandResult run = RunCli("preview -o " + dir.path().string() + " " + dir.file(c.name));
        ASSERT_EQ(run.status, 0) << run.output;
        DecodedPicture preview;
        ASSERT_TRUE(DecodePng(ReadFileBytes(dir.file(std::string(c.name) + ".png")), preview).ok) << c.name;
        ASSERT_EQ(preview.width, original.width) << c.name;
        ASSERT_EQ(preview.height, original.height) << c.name;
        const double quality = psnr(preview.rgb, original.data);
        std::printf("[ preview ] %s: PSNR %.2f dB\n", c.name, quality);
        EXPECT_GT(quality, c.floor) << c.name;
    }
}

}  // namespace
}  // namespace pixmill
