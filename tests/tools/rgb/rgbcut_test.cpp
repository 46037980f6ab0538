// rgbcut: its argument rules, the fit of the rectangle, and cuts of every picture of a CAT.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/cli_runner.h"
#include "tests/support/tool_capture.h"
#include "tests/tools/rgb/pictures.h"

namespace pixmill {
namespace {

using testing::Picture;

// Printed ahead of every argument complaint, and alone for -?.
constexpr const char* kUsage =
    "Function: Cut out part of an RGB888 image.\n"
    "Syntax:   rgbcut <x> <y> <width> <height> <src888> <dest888>\n"
    "Where:    X,Y is the screen coordinate for the top left corner of the image.\n"
    "Options:  no options.\n\n";

// Builds the expected cut on the test side: a copy keeping type, bits, IPAR, palette and header
// flag, with h lines of 3 * w bytes taken from column x of rows y onward. It checks no bounds, so
// callers pass rectangles inside p.
Picture Cut(const Picture& p, int x, int y, int w, int h) {
    Picture out = p;
    out.width = w;
    out.height = h;
    out.pixels.clear();
    for (int line = 0; line < h; ++line) {
        const auto* start = &p.pixels[(std::size_t(y + line) * p.width + x) * 3];
        out.pixels.insert(out.pixels.end(), start, start + 3 * w);
    }
    return out;
}

class RgbcutTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::ToolCapture capture;
    std::string source = dir.file("src.iff"), destination = dir.file("dst.iff");

    std::int16_t cut(const std::string& rectangle) { return capture.run("rgbcut", rectangle + " " + source + " " + destination); }
    // Reads every picture of the destination, failing the test when the file does not read as a
    // whole.
    std::vector<Picture> result() {
        std::vector<Picture> pictures;
        EXPECT_TRUE(testing::ReadPictures(destination, pictures));
        return pictures;
    }
};

// A 5 x 3 rectangle at (2, 1) fits both the 10 x 10 and the 7 x 5 picture, as 2 + 5 = 7 and 1 + 3
// = 4; the second picture's IPAR must come through unchanged.
TEST_F(RgbcutTest, CutsTheSameRectangleOutOfEveryPicture) {
    Picture first = testing::Rgb(10, 10, 1), second = testing::Rgb(7, 5, 2);
    second.ipar = {3, 4, 1, 1, 7, 5, 0, 0};
    testing::WritePictures(source, {first, second});
    ASSERT_EQ(cut("2 1 5 3"), 0) << capture.text();
    EXPECT_EQ(capture.text(), "Reading file...\nConverting...\nWriting file...\n"
                              "Reading file...\nConverting...\nWriting file...\n");
    EXPECT_EQ(result(), (std::vector<Picture>{Cut(first, 2, 1, 5, 3), Cut(second, 2, 1, 5, 3)}));
}

TEST_F(RgbcutTest, WholePictureAndOddSizes) {
    const Picture p = testing::Rgb(10, 10, 3);
    testing::WritePictures(source, {p});
    // The whole picture and a 1 x 1 cut at the far corner both fit exactly, as 0 + 10 and 9 + 1
    // equal the size 10.
    ASSERT_EQ(cut("0 0 10 10"), 0);
    EXPECT_EQ(result(), std::vector<Picture>{p});
    ASSERT_EQ(cut("9 9 1 1"), 0);  // 3 data bytes, padded in the file
    EXPECT_EQ(result(), std::vector<Picture>{Cut(p, 9, 9, 1, 1)});
}

TEST_F(RgbcutTest, CarriesAPaletteWithAZeroPadByte) {
    Picture p = testing::Rgb(4, 4);
    p.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    testing::WritePictures(source, {p});
    ASSERT_EQ(cut("1 1 2 2"), 0) << capture.text();
    EXPECT_EQ(result(), std::vector<Picture>{Cut(p, 1, 1, 2, 2)});
    const auto bytes = testing::ReadFileBytes(destination);
    // The PLTE chunk has length 14: a 16-bit start index 0, a 16-bit count 3, nine palette bytes
    // and one zero pad to make it even.
    const std::vector<std::uint8_t> plte = {'P', 'L', 'T', 'E', 0, 0, 0, 14, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), plte.begin(), plte.end()), bytes.end());
}

TEST_F(RgbcutTest, RefusesRectanglesOutsideThePicture) {
    testing::WritePictures(source, {testing::Rgb(10, 10)});
    // Each case breaks the fit one way: corner plus size past 10, corners far out, a zero width or
    // height, a sum past the 32-bit limit, or a number too large for 32 bits; all get the same
    // message.
    for (const char* rectangle : {"1 0 10 10", "0 1 10 10", "32767 0 1 1", "0 32767 1 1", "0 0 0 5", "0 0 5 0",
                                  "2147483647 0 1 1", "5 0 2147483647 1", "99999999999 0 1 1"}) {
        capture.clear();
        EXPECT_EQ(cut(rectangle), -1) << rectangle;
        EXPECT_EQ(capture.text(), "Cut size too large.\n") << rectangle;
    }
}

TEST_F(RgbcutTest, OnlyRgb888PicturesEachWithItsOwnHeader) {
    Picture clut = testing::Rgb(4, 4);
    clut.type = 4;
    clut.bits = 8;
    testing::WritePictures(source, {testing::Rgb(4, 4), clut});
    // The first picture is cut and written before the CLUT one is refused, which the message
    // following Writing file shows.
    EXPECT_EQ(cut("0 0 2 2"), -1);
    EXPECT_NE(capture.text().find("Writing file...\nMust be an RGB888 image.\n"), std::string::npos) << capture.text();

    // The second FORM has no IHDR: it must not borrow the first picture's size.
    Picture headless = testing::Rgb(4, 4);
    headless.withHeader = false;
    testing::WritePictures(source, {testing::Rgb(4, 4), headless});
    capture.clear();
    EXPECT_EQ(cut("0 0 2 2"), -1);
    EXPECT_NE(capture.text().find("Error reading IMAG header.\n"), std::string::npos) << capture.text();

    Picture shortData = testing::Rgb(4, 4);
    // Only 40 of the 48 data bytes a 4 x 4 picture needs, so the failure comes before anything is
    // converted.
    shortData.pixels.resize(40);
    testing::WritePictures(source, {shortData});
    capture.clear();
    EXPECT_EQ(cut("0 0 2 2"), -1);
    EXPECT_EQ(capture.text(), "Reading file...\nError reading IMAG data.\n");
}

TEST_F(RgbcutTest, ArgumentRules) {
    struct Case {
        std::string command;
        std::int16_t status;
        std::string text;
    } cases[] = {
        {"1 2 3 4 a", -1, std::string(kUsage) + "too few arguments\n"},
        {"1 2 3 4 a b c", -1, std::string(kUsage) + "'c' illegal argument\n"},
        {"1 2 3 4 a b -?", 0, kUsage},
        {"-1 0 5 5 a b", -1, std::string(kUsage) + "'1' illegal option\n"},  // no negative corner to give
        {"-x 1 2 3 4 a b", -1, std::string(kUsage) + "'x' illegal option\n"},
        {"- 0 0 1 1 " + dir.file("none") + " b", -1, "can't open '" + dir.file("none") + "' for read\n"},
    };
    // A run needs exactly four numbers and two files, and -? prints the usage with status 0 even
    // with all of them given. A lone - is not refused as an option: that run gets as far as
    // opening the source.
    for (const Case& c : cases) {
        capture.clear();
        EXPECT_EQ(capture.run("rgbcut", c.command), c.status) << c.command;
        EXPECT_EQ(capture.text(), c.text) << c.command;
    }
}

TEST_F(RgbcutTest, ThroughTheCommandLine) {
    testing::WritePictures(source, {testing::Rgb(6, 4)});
    // Runs through RunCli instead of the in-process capture.
    const auto run = testing::RunCli("rgbcut 1 1 2 2 " + source + " " + destination);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(result(), std::vector<Picture>{Cut(testing::Rgb(6, 4), 1, 1, 2, 2)});
}

}  // namespace
}  // namespace pixmill
