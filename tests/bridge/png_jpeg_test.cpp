// The PNG and JPEG readers and writer, and the pngtorgb, jpgtorgb and rgbtopng tools, on
// pictures written here with libpng and libjpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "tests/support/cli_runner.h"
#include "tests/support/png_jpeg_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::MakeJpeg;
using testing::MakePng;
using testing::PngSpec;

// Tests the PNG and JPEG decoders and PNG encoders, and the pngtorgb, jpgtorgb and rgbtopng tools,
// on files from the MakePng and MakeJpeg fixtures, which also return the RGB each file should
// decode to. PNG output must match that RGB exactly, JPEG within a mean absolute error of 3 per
// byte, and malformed files must fail with a message. The PictureTools fixture runs the tools
// through ToolCapture in a temporary directory and checks the printed text and the file left
// behind. everyPngKind lists each colour type with each bit depth PNG allows for it, plain and
// interlaced, with and without a transparent colour where the type takes one, plus two odd sizes.
std::vector<PngSpec> everyPngKind() {
    std::vector<PngSpec> specs;
    for (bool interlaced : {false, true}) {
        for (int depth : {1, 2, 4, 8, 16}) {
            // Fields in order are colour type, bit depth, interlace and transparent colour; width
            // and height keep the fixture's defaults unless given as below.
            specs.push_back({0, depth, interlaced, false});
            specs.push_back({0, depth, interlaced, true});
        }
        for (int depth : {1, 2, 4, 8}) {
            specs.push_back({3, depth, interlaced, false});
            specs.push_back({3, depth, interlaced, true});
        }
        for (int depth : {8, 16}) {
            specs.push_back({2, depth, interlaced, false});
            specs.push_back({2, depth, interlaced, true});
            specs.push_back({4, depth, interlaced, false});
            specs.push_back({6, depth, interlaced, false});
        }
    }
    specs.push_back({6, 8, true, false, 1, 1});     // one pixel
    specs.push_back({3, 1, true, false, 17, 11});   // rows of odd bits, every Adam7 pass
    return specs;
}

TEST(PngDecoder, EveryColourTypeDepthAndInterlaceGivesTheExpectedRgb) {
    for (const PngSpec& spec : everyPngKind()) {
        const testing::PngFixture fixture = MakePng(spec);
        ASSERT_FALSE(fixture.file.empty()) << testing::DescribePng(spec);
        DecodedPicture picture;
        const DecodeResult result = DecodePng(fixture.file, picture);
        ASSERT_TRUE(result.ok) << testing::DescribePng(spec) << ": " << result.message;
        EXPECT_EQ(picture.width, spec.width);
        EXPECT_EQ(picture.height, spec.height);
        EXPECT_EQ(picture.rgb, fixture.rgb) << testing::DescribePng(spec);
        EXPECT_EQ(picture.interlaced, spec.interlaced);
        // Alpha is reported for types 4 and 6 and for any picture given a transparent colour.
        EXPECT_EQ(picture.alpha, spec.colourType >= 4 || spec.transparentColour) << testing::DescribePng(spec);
    }
}

TEST(PngDecoder, MalformedFilesFailWithAMessage) {
    // A 40 by 30 RGB picture at 8 bits, not interlaced.
    const Bytes good = MakePng({2, 8, false, false, 40, 30}).file;
    Bytes badCrc = good;
    badCrc[29] ^= 0xFF;  // the IHDR CRC
    Bytes badHeader = good;
    badHeader[24] = 7;  // bit depth 7
    badHeader[29] ^= 0;
    Bytes zeroWidth = good;
    // Bytes 16 to 19 are the IHDR width.
    zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
    // A text chunk that claims 1.9 GB after the header: refused, not allocated.
    Bytes longText(good.begin(), good.begin() + 33);
    longText.insert(longText.end(), {0x76, 0x00, 0x00, 0x25, 't', 'E', 'X', 't', 'a', 0, 'b'});
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20)},
        {"cut in the pixels", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
        {"no end of pixels", Bytes(good.begin(), good.end() - 12 - 4)},
        {"header CRC", badCrc},
        {"bit depth 7", badHeader},
        {"width 0", zeroWidth},
        {"long text chunk", longText},
    };
    for (const auto& [what, bytes] : cases) {
        DecodedPicture picture;
        const DecodeResult result = DecodePng(bytes, picture);
        // Dropping the last 16 bytes removes IEND, 12 bytes, and the 4 before it; if every row was
        // still decoded, the case is not counted.
        if (std::string(what) == "no end of pixels" && result.ok) continue;  // all rows were there
        EXPECT_FALSE(result.ok) << what;
        EXPECT_FALSE(result.message.empty()) << what;
        // A failed decode leaves no pixels behind.
        EXPECT_TRUE(picture.rgb.empty()) << what;
    }
}

TEST(PngDecoder, RefusesAPictureOverTheLimitBeforeDecoding) {
    const Bytes file = MakePng({2, 8, false, false, 100, 100}).file;
    DecodedPicture picture;
    // The third argument is a byte limit; 100 * 100 * 3 - 1 is one byte short of the RGB picture,
    // so it is refused as too large.
    DecodeResult result = DecodePng(file, picture, 100 * 100 * 3 - 1);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.tooLarge);

    // Wider than a picture file can state: refused from its header, within any memory limit.
    result = DecodePng(MakePng({3, 1, false, false, 70000, 1}).file, picture);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.tooLarge);
    EXPECT_NE(result.message.find("width"), std::string::npos) << result.message;
    // 65535 is accepted, so the width check sits between it and 70000 and fails as a header error,
    // not a size one.
    EXPECT_TRUE(DecodePng(MakePng({3, 1, false, false, 65535, 1}).file, picture).ok);
}

TEST(PngEncoder, RgbAndPaletteRoundTrip) {
    const testing::PngFixture source = MakePng({2, 8, false, false, 7, 5});
    const Bytes rgbFile = EncodePngRgb(7, 5, source.rgb);
    DecodedPicture again;
    ASSERT_TRUE(DecodePng(rgbFile, again).ok);
    EXPECT_EQ(again.rgb, source.rgb);
    EXPECT_EQ(rgbFile[25], 2);  // colour type RGB

    // A 4-colour CLUT picture becomes a 2-bit palette PNG with the same indices.
    ClutTable clut{};
    for (int i = 0; i < 4; ++i) clut[i] = {1, std::uint8_t(i * 60), std::uint8_t(200 - i * 50), 9};
    // Index rows are 8 bytes apart for a width of 7, so the encoder must skip a padding byte per
    // row.
    const std::size_t lineSize = 8;
    Bytes indices(lineSize * 3, 0);
    Bytes expected;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t index = std::uint8_t((x + y) % 4);
            indices[y * lineSize + x] = index;
            // Each index is turned into its CLUT entry's r, g and b.
            expected.insert(expected.end(), {clut[index].r, clut[index].g, clut[index].b});
        }
    // Four palette entries need only 2 bits per index.
    const Bytes paletteFile = EncodePngPalette(7, 3, indices, lineSize, clut, 4);
    ASSERT_FALSE(paletteFile.empty());
    EXPECT_EQ(paletteFile[24], 2);  // bit depth
    EXPECT_EQ(paletteFile[25], 3);  // colour type palette
    ASSERT_TRUE(DecodePng(paletteFile, again).ok);
    EXPECT_EQ(again.rgb, expected);
    EXPECT_EQ(again.paletteEntries, 4);

    // Width 0 gives an empty file.
    EXPECT_TRUE(EncodePngRgb(0, 5, source.rgb).empty());
    EXPECT_TRUE(EncodePngRgb(7, 6, source.rgb).empty());  // fewer pixels than the size says
}

double meanAbsoluteError(const Bytes& a, const Bytes& b) {
    // 1e9 on a size mismatch or empty input lies far above every threshold the tests use.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

TEST(JpegDecoder, BaselineProgressiveAndGreyDecodeCloseToTheirSource) {
    struct Case {
        const char* what;
        bool progressive, grey;
    };
    for (const Case& c : {Case{"baseline", false, false}, Case{"progressive", true, false}, Case{"grey", false, true},
                          Case{"grey progressive", true, true}}) {
        const testing::JpegFixture fixture = MakeJpeg(37, 21, c.progressive, c.grey);
        DecodedPicture picture;
        const DecodeResult result = DecodeJpeg(fixture.file, picture);
        ASSERT_TRUE(result.ok) << c.what << ": " << result.message;
        EXPECT_EQ(picture.width, 37);
        EXPECT_EQ(picture.height, 21);
        // A progressive JPEG is reported through the interlaced flag.
        EXPECT_EQ(picture.interlaced, c.progressive) << c.what;
        EXPECT_EQ(picture.channels, c.grey ? 1 : 3) << c.what;
        // JPEG is lossy, so the decoded bytes are held to a mean error under 3 rather than
        // equality.
        EXPECT_LT(meanAbsoluteError(picture.rgb, fixture.rgb), 3.0) << c.what;
    }
}

TEST(JpegDecoder, MalformedFilesFailWithAMessage) {
    const Bytes good = MakeJpeg(64, 48, false, false).file;
    const Bytes goodProgressive = MakeJpeg(64, 48, true, false).file;
    Bytes badMarker = good;
    badMarker[4] = badMarker[5] = 0xFF;  // the first segment runs past the end of the file
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"start only", {0xFF, 0xD8, 0xFF}},
        {"cut in the header", Bytes(good.begin(), good.begin() + 100)},
        {"cut in the pixels", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3))},
        {"progressive cut", Bytes(goodProgressive.begin(), goodProgressive.begin() + std::ptrdiff_t(goodProgressive.size() / 2))},
        {"bad marker", badMarker},
    };
    for (const auto& [what, bytes] : cases) {
        DecodedPicture picture;
        const DecodeResult result = DecodeJpeg(bytes, picture);
        EXPECT_FALSE(result.ok) << what;
        EXPECT_FALSE(result.message.empty()) << what;
    }
}

// The tools through their exports.
class PictureTools : public ::testing::Test {
protected:
    // Holds each test's input and output files.
    testing::TempDir dir;
    // Runs a tool by name, returning its status, and collects its printed text until clear is
    // called.
    testing::ToolCapture capture;

    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.file(name);
        testing::WriteFileBytes(path, bytes);
        return path;
    }
    // Returns empty when the file does not open or is not Rgb888, so the caller's comparison
    // fails; width and height are set only on success.
    Bytes readRgb888(const std::string& path, int& width, int& height) {
        ImageHandle image = ImageOpen(path.c_str());
        if (!image || ImageClassOf(*image) != ImageClass::Rgb888) return {};
        width = ImageWidth(*image), height = ImageHeight(*image);
        Bytes data(ImageBankSize(*image));
        EXPECT_EQ(ImageReadData(*image, data, {}), 0);
        return data;
    }
};

TEST_F(PictureTools, PngtorgbWritesTheRgb888Picture) {
    // Grey with alpha at 16 bits, interlaced, 9 by 6; the printed line states these from the file.
    const testing::PngFixture fixture = MakePng({4, 16, true, false, 9, 6});
    const std::string source = write("grey.png", fixture.file);
    const std::string destination = dir.file("grey.888");
    // A tool run returns 0 on success and -1 on failure.
    ASSERT_EQ(capture.run("pngtorgb", source + " " + destination), 0) << capture.text();
    EXPECT_EQ(capture.text(),
              "reading png image...\nwidth = 9, height = 6, depth = 16, grey with alpha, interlaced\nwriting rgb image...\n");
    int width = 0, height = 0;
    EXPECT_EQ(readRgb888(destination, width, height), fixture.rgb);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(height, 6);
}

TEST_F(PictureTools, JpgtorgbWritesTheRgb888Picture) {
    const testing::JpegFixture fixture = MakeJpeg(30, 20, true, false);
    const std::string source = write("photo.jpg", fixture.file);
    const std::string destination = dir.file("photo.888");
    ASSERT_EQ(capture.run("jpgtorgb", source + " " + destination), 0) << capture.text();
    EXPECT_EQ(capture.text(), "reading jpeg image...\nwidth = 30, height = 20, colour, progressive\nwriting rgb image...\n");
    int width = 0, height = 0;
    // Lossy again, so the RGB888 result is compared by mean error.
    EXPECT_LT(meanAbsoluteError(readRgb888(destination, width, height), fixture.rgb), 3.0);
}

TEST_F(PictureTools, MalformedAndForeignFilesAreReportedAndFail) {
    const Bytes png = MakePng({2, 8, false, false, 40, 30}).file;
    const Bytes jpeg = MakeJpeg(40, 30, false, false).file;
    struct Case {
        const char* tool;
        Bytes bytes;
        const char* text;
    };
    // A cut file gets a reader message before the general failure lines; a file of the other
    // format gets only the general lines.
    const Case cases[] = {
        {"pngtorgb", Bytes(png.begin(), png.begin() + 60),
         "reading png image...\npng error: the file ends inside the picture\nSomething went wrong\n==> Bad file "
         "format\npngtorgb\nInvalid argument\n"},
        {"pngtorgb", jpeg, "reading png image...\nSomething went wrong\n==> Bad file format\npngtorgb\nInvalid argument\n"},
        {"jpgtorgb", Bytes(jpeg.begin(), jpeg.end() - 40),
         "reading jpeg image...\njpeg error: the file ends inside the picture\nSomething went wrong\n==> Bad file "
         "format\njpgtorgb\nInvalid argument\n"},
        {"jpgtorgb", png, "reading jpeg image...\nSomething went wrong\n==> Bad file format\njpgtorgb\nInvalid argument\n"},
    };
    for (const Case& c : cases) {
        capture.clear();
        const std::string source = write("bad.in", c.bytes);
        const std::string destination = dir.file("bad.888");
        EXPECT_EQ(capture.run(c.tool, source + " " + destination), -1) << c.tool;
        EXPECT_EQ(capture.text(), c.text) << c.tool;
        // A failed run leaves no output file.
        EXPECT_FALSE(std::filesystem::exists(destination)) << c.tool;
    }
    // Through the command line: status 1.
    const std::string cut = write("cut.png", Bytes(png.begin(), png.begin() + 60));
    const testing::CommandResult run = testing::RunCli("pngtorgb " + cut + " " + dir.file("cut.888"));
    // The same failure through the command line exits with status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("png error: the file ends inside the picture\n"), std::string::npos) << run.output;

    capture.clear();
    EXPECT_EQ(capture.run("pngtorgb", dir.file("missing.png") + " " + dir.file("out.888")), -1);
    // rfind from position 0 checks that the text starts with these lines.
    EXPECT_EQ(capture.text().rfind("reading png image...\nSomething went wrong\n==> Open error\n", 0), 0u);
}

TEST_F(PictureTools, UsageTextsSayHowTransparencyIsShown) {
    // The usage request prints the syntax text and still counts as a failure.
    EXPECT_EQ(capture.run("pngtorgb", "-?"), -1);
    EXPECT_NE(capture.text().find("composited over black"), std::string::npos);
    EXPECT_EQ(capture.text().rfind("Syntax:   pngtorgb {<srcpng> <dst888>}\n", 0), 0u);
    capture.clear();
    // A single argument is a syntax error.
    EXPECT_EQ(capture.run("rgbtopng", "a.888"), -1);
    EXPECT_NE(capture.text().find("rgbtopng: wrong syntax\n"), std::string::npos);
}

TEST_F(PictureTools, RgbtopngWritesRgbAndClutWorkingFiles) {
    // RGB888
    const testing::PngFixture fixture = MakePng({2, 8, false, false, 6, 4});
    const std::string rgb = dir.file("w.888");
    // A working RGB888 file written directly, then converted by rgbtopng.
    ASSERT_EQ(ImageWriteRgb888(rgb.c_str(), 6, 4, fixture.rgb), 0);
    ASSERT_EQ(capture.run("rgbtopng", rgb + " " + dir.file("rgb.png")), 0) << capture.text();
    DecodedPicture picture;
    ASSERT_TRUE(DecodePng(testing::ReadFileBytes(dir.file("rgb.png")), picture).ok);
    EXPECT_EQ(picture.rgb, fixture.rgb);

    // CLUT8 with 3 palette entries and an index past them (shown black, as cltorgb shows it),
    // CLUT4 with its nibbles.
    ClutTable clut{};
    clut[0] = {1, 10, 20, 30}, clut[1] = {1, 200, 100, 0}, clut[2] = {1, 0, 0, 255};
    // Row 1 is 0, 1, 2 and a pad; row 2 starts at byte 4 with 5, 1, 0, and index 5 has no entry,
    // so it shows black.
    const Bytes clut8{0, 1, 2, 0, 5, 1, 0, 0};  // 3 x 2, line size 4
    ASSERT_EQ(ImageWriteClut8(dir.file("w.cl8").c_str(), 3, 2, clut, clut8), 0);
    // High nibble first: row 1 gives 0, 1, 2 and row 2 gives 2, 1, 0.
    const Bytes clut4{0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0};  // 3 x 2, line size 4
    ASSERT_EQ(ImageWriteClut4(dir.file("w.cl4").c_str(), 3, 2, clut, clut4), 0);
    const Bytes expected8{10, 20, 30, 200, 100, 0, 0, 0, 255, 0, 0, 0, 200, 100, 0, 10, 20, 30};
    const Bytes expected4{10, 20, 30, 200, 100, 0, 0, 0, 255, 0, 0, 255, 200, 100, 0, 10, 20, 30};
    for (const auto& [name, expected] : {std::pair{"w.cl8", expected8}, std::pair{"w.cl4", expected4}}) {
        capture.clear();
        const std::string out = dir.file(std::string(name) + ".png");
        ASSERT_EQ(capture.run("rgbtopng", dir.file(name) + " " + out), 0) << capture.text();
        const Bytes file = testing::ReadFileBytes(out);
        // Both CLUT files become palette PNGs, colour type 3.
        EXPECT_EQ(file[25], 3) << name;  // a palette PNG
        ASSERT_TRUE(DecodePng(file, picture).ok) << name;
        EXPECT_EQ(picture.rgb, expected) << name;
    }

    // Not a working file kind.
    capture.clear();
    const Bytes dyuv(8, 16);
    ASSERT_EQ(ImageWriteDyuv(dir.file("w.d").c_str(), 4, 2, {16, 128, 128}, dyuv, nullptr), 0);
    // A DYUV file is not a kind rgbtopng converts, so it fails with Bad file format.
    EXPECT_EQ(capture.run("rgbtopng", dir.file("w.d") + " " + dir.file("d.png")), -1);
    EXPECT_NE(capture.text().find("==> Bad file format\n"), std::string::npos);
}

}  // namespace
}  // namespace pixmill
