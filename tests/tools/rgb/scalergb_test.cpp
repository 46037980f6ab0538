// scalergb: exact area averaging, and the tool over multi-picture files.
#include <gtest/gtest.h>

#include <random>

#include "pixmill/tools/rgb/scale.h"
#include "tests/support/tool_capture.h"
#include "tests/tools/rgb/pictures.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Picture;

// Allocates the 3 * w * h output and runs ScaleRgb888 from an sw x sh picture into it.
Bytes Scale(const Bytes& source, int sw, int sh, int w, int h) {
    Bytes out(std::size_t(3) * w * h);
    ScaleRgb888(source, sw, sh, out, w, h);
    return out;
}

// The mean by plain overlap lengths: on an axis where a source pixel is w long and an output
// pixel W long, rounded to nearest with halves up.
Bytes Reference(const Bytes& source, int sw, int sh, int w, int h) {
    // Length of the intersection of [a0, a1) and [b0, b1), zero when they do not meet. Source
    // pixel y covers [y * h, (y + 1) * h) and output row r covers [r * sh, (r + 1) * sh), so both
    // share one scale; columns work the same way.
    auto overlap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    Bytes out(std::size_t(3) * w * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < 3; ++k) {
                std::int64_t sum = 0;
                for (int y = 0; y < sh; ++y) {
                    const std::int64_t oy = overlap(std::int64_t(y) * h, std::int64_t(y + 1) * h, std::int64_t(r) * sh,
                                                    std::int64_t(r + 1) * sh);
                    if (!oy) continue;
                    for (int x = 0; x < sw; ++x) {
                        const std::int64_t ox = overlap(std::int64_t(x) * w, std::int64_t(x + 1) * w,
                                                        std::int64_t(c) * sw, std::int64_t(c + 1) * sw);
                        sum += ox * oy * source[(std::size_t(y) * sw + x) * 3 + k];
                    }
                }
                const std::int64_t area = std::int64_t(sw) * sh;
                // Each output pixel covers sw * sh square units, and (2 * sum + area) / (2 * area)
                // is sum / area rounded with halves up. Scaling 0, 90, 180 from 3 to 2, output 0
                // overlaps 2 units of 0 and 1 of 90, so 90 / 3 = 30; output 1 gets (90 + 2 * 180)
                // / 3 = 150.
                out[(std::size_t(r) * w + c) * 3 + k] = std::uint8_t((2 * sum + area) / (2 * area));
            }
    return out;
}

TEST(ScaleRgb888, WorkedExamples) {
    // Two pixels into one average 10 and 11 to 10.5, which rounds up to 11, and likewise 21 and
    // 31. One pixel scaled to 3 x 3 is repeated nine times, and scaling to the same size leaves
    // the picture unchanged.
    EXPECT_EQ(Scale({10, 20, 30, 11, 21, 31}, 2, 1, 1, 1), (Bytes{11, 21, 31}));
    EXPECT_EQ(Scale({1, 2, 3}, 1, 1, 3, 3), (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(Scale({0, 0, 0, 90, 0, 0, 180, 0, 0}, 3, 1, 2, 1), (Bytes{30, 0, 0, 150, 0, 0}));
    const Bytes picture = testing::Rgb(13, 7).pixels;
    EXPECT_EQ(Scale(picture, 13, 7, 13, 7), picture);
}

TEST(ScaleRgb888, MatchesTheOverlapReferenceForAssortedSizes) {
    // The fixed seed 7 keeps the random sources the same from run to run; all 121 pairings of the
    // sizes are tried, covering up and down scaling and ratios that do not divide.
    std::mt19937 random(7);
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {3, 2}, {7, 5}, {12, 8}, {8, 12}, {16, 6}, {13, 13}, {31, 4}, {1, 9}, {24, 7}};
    for (const auto& [sw, w] : sizes)
        for (const auto& [sh, h] : sizes) {
            Bytes source(std::size_t(3) * sw * sh);
            for (auto& b : source) b = std::uint8_t(random());
            ASSERT_EQ(Scale(source, sw, sh, w, h), Reference(source, sw, sh, w, h)) << sw << "x" << sh << " -> " << w << "x" << h;
        }
}

TEST(ScaleRgb888, ExtremeSizesStayExact) {
    // Spans reach 4096 units here, totals 255 x 4096 x 4096: white must stay white.
    for (const auto& [sw, w] : {std::pair{2048, 1}, {2048, 2047}, {2047, 2048}, {1, 2048}, {2047, 3}}) {
        const Bytes white(std::size_t(3) * sw * 2, 255);
        // White must come out as 255 exactly; any loss in the sums or the rounding would give a
        // lower value.
        EXPECT_EQ(Scale(white, sw, 2, w, 1), Bytes(std::size_t(3) * w, 255)) << sw << " -> " << w;
        const ScaleAxis axis(sw, w);
        EXPECT_LE(axis.span(), 4096u);
        EXPECT_EQ(axis.span() % 2, 0u);
    }
    // The largest area, 4096 x 4096 units: totals of white come close to 2^32.
    const Bytes big(std::size_t(3) * 2048 * 2048, 255);
    EXPECT_EQ(Scale(big, 2048, 2048, 1, 1), (Bytes{255, 255, 255}));
    Bytes line(3 * 2047);
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = std::uint8_t(i * 13);
    // A varied 2047-pixel line into 3 has uneven overlaps, which the reference checks value by
    // value.
    EXPECT_EQ(Scale(line, 2047, 1, 3, 1), Reference(line, 2047, 1, 3, 1));
}

class ScalergbTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::ToolCapture capture;
    std::string source = dir.file("src.iff"), destination = dir.file("dst.iff");

    // Runs scalergb in-process with the new width and height, then source and destination.
    std::int16_t scale(const std::string& sizes) { return capture.run("scalergb", sizes + " " + source + " " + destination); }
};

TEST_F(ScalergbTest, ScalesEveryPictureOfTheFile) {
    Picture first = testing::Rgb(6, 4, 1), second = testing::Rgb(9, 3, 2);
    second.ipar = {1, 2, 1, 1, 9, 3, 0, 0};
    testing::WritePictures(source, {first, second});
    ASSERT_EQ(scale("3 5"), 0) << capture.text();
    // Unlike rgbcut, Reading file appears once while Converting and Writing file repeat for each
    // picture; both pictures go to 3 x 5 whatever their own sizes.
    EXPECT_EQ(capture.text(), "Reading file...\nConverting...\nWriting file...\nConverting...\nWriting file...\n");
    std::vector<Picture> pictures;
    ASSERT_TRUE(testing::ReadPictures(destination, pictures));
    ASSERT_EQ(pictures.size(), 2u);
    Picture want = first;
    want.width = 3, want.height = 5, want.pixels = Reference(first.pixels, 6, 4, 3, 5);
    EXPECT_EQ(pictures[0], want);
    want = second;
    want.width = 3, want.height = 5, want.pixels = Reference(second.pixels, 9, 3, 3, 5);
    EXPECT_EQ(pictures[1], want);  // IPAR carried along
}

TEST_F(ScalergbTest, ArgumentsAndBounds) {
    const std::string usage =
        "Syntax: scalergb newwidth newheight [<iff888.orig> <iff888.scaled>]\n"
        "Version:  %I% %G%  Kestrel\n"
        "Maximum oldwidth = 2048, Maximum newwidth = 2048, Maximum oldheight=2048, Maximum newheight=2048\n";
    const std::string bounds = "Error, Width or Height arguement out of bounds ( 2048, 2048).\n";
    struct Case {
        std::string command;
        std::int16_t status;
        std::string text;
    } cases[] = {
        {"1 2 3", 0, usage},
        {"", 0, usage},
        {"0 10 a b", -1, bounds},
        {"2049 10 a b", -1, bounds},
        {"10 -1 a b", -1, bounds},
        {"10 10", -1, usage + "scalergb: no file specified\n"},
        {"0 10", -1, bounds},
        {"10 10 " + dir.file("none") + " " + dir.file("out"), -1,
         "Can't open " + dir.file("none") + " or " + dir.file("out") + "\n"},
    };
    // Three arguments or none print the usage with status 0. Sizes are checked before the files:
    // 0, 2049 and -1 fail the bound, and 0 10 without files gives the bound error rather than the
    // missing-file one. Failing to open names both files.
    for (const Case& c : cases) {
        capture.clear();
        EXPECT_EQ(capture.run("scalergb", c.command), c.status) << c.command;
        EXPECT_EQ(capture.text(), c.text) << c.command;
    }
}

TEST_F(ScalergbTest, RefusesSourcesItCannotScale) {
    const std::string bounds = "Error, Width or Height arguement out of bounds ( 2048, 2048).\n";
    Picture wide = testing::Rgb(2049, 1);
    Picture empty;
    empty.width = 0, empty.height = 5;
    Picture clut = testing::Rgb(2, 2);
    clut.type = 4;
    Picture headless = testing::Rgb(2, 2);
    headless.withHeader = false;
    Picture shortData = testing::Rgb(4, 4);
    shortData.pixels.resize(46);
    // Each source breaks one rule: width 2049 or 0 fails the bound, type 4 fails the RGB888 check,
    // a second FORM without IHDR fails only after the first picture is scaled and written, and 46
    // of 48 data bytes fail the data read.
    struct Case {
        const char* what;
        std::vector<Picture> pictures;
        std::string text;
    } cases[] = {
        {"wider than 2048", {wide}, "Reading file...\n" + bounds},
        {"width 0", {empty}, "Reading file...\n" + bounds},
        {"CLUT picture", {clut}, "Reading file...\nMust be an RGB888 image.\n"},
        {"FORM without IHDR", {testing::Rgb(2, 2), headless},
         "Reading file...\nConverting...\nWriting file...\nError reading IMAG header.\n"},
        {"short IDAT", {shortData}, "Reading file...\nError reading IMAG data.\n"},
    };
    for (const Case& c : cases) {
        testing::WritePictures(source, c.pictures);
        capture.clear();
        EXPECT_EQ(scale("2 2"), -1) << c.what;
        EXPECT_EQ(capture.text(), c.text) << c.what;
    }
}

}  // namespace
}  // namespace pixmill
