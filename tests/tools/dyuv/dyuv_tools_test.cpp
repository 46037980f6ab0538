// The tools rgbtodyu, dyutorgb and dyucut on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/tools/dyuv/dyuv.h"
#include "pixmill/tools/dyuv/dyuv_cut.h"
#include "pixmill/tools/dyuv/dyuv_file.h"
#include "tests/image/image_bytes.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::FileBytes;

// A picture with smooth ramps and a little texture, like a photograph's detail.
Bytes Picture(int width, int height, int seed = 0) {
    // Red rises 5 per pixel and 3 per line, and green falls 2 per pixel with a small term modulo
    // 11. Blue alternates by 20 every 3 pixels. All values wrap through the byte casts.
    Bytes rgb(std::size_t(width) * height * 3);
    for (int line = 0; line < height; ++line)
        for (int i = 0; i < width; ++i) {
            std::uint8_t* p = &rgb[(std::size_t(line) * width + i) * 3];
            p[0] = std::uint8_t(i * 5 + line * 3 + seed);
            p[1] = std::uint8_t(200 - i * 2 + (line * 7 + i * 13 + seed) % 11);
            p[2] = std::uint8_t(60 + line * 9 + ((i / 3) % 2) * 20);
        }
    return rgb;
}

Bytes Uniform(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bytes rgb;
    // Repeats one colour width · height times, in row order.
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

void WriteRgb(const std::string& path, int width, int height, const Bytes& rgb) {
    // An ASSERT failing here returns only from this helper. The calling test goes on, with the
    // failure recorded.
    ASSERT_EQ(ImageWriteRgb888(path.c_str(), width, height, rgb), 0);
}

// The whole file of a DYUV picture with one start triple, as the writers lay it out.
Bytes DyuvFile(int width, int height, Yuv start, const Bytes& data) {
    // c is the data size plus a fixed overhead. Both container length fields are derived from it,
    // so they follow the data size.
    const std::uint32_t c = std::uint32_t(data.size()) + 30;
    FileBytes f;
    f.id("CAT ").be32(c + 16).id("IMAG").id("FORM").be32(c + 4).id("IMAG");
    // The header carries the width, the line size, the height and the single start triple. The
    // pixel data follows in an IDAT chunk.
    f.ihdr(width, int(DyuvLineSize(width)), height, 3, 8, 0, start.y, start.u, start.v).chunk("IDAT", data);
    return f.bytes;
}

Bytes DyuvEachFile(int width, int height, const std::vector<Yuv>& starts, const Bytes& data) {
    Bytes yuvs;
    for (const Yuv& s : starts) yuvs.insert(yuvs.end(), {s.y, s.u, s.v});
    // Each triple takes 3 bytes, so an odd line count gives an odd length, which is padded to
    // even. For example, 3 lines give 9 bytes plus one zero.
    if (yuvs.size() % 2) yuvs.push_back(0);
    const std::uint32_t c = std::uint32_t(data.size() + yuvs.size()) + 38;
    FileBytes f;
    f.id("CAT ").be32(c + 16).id("IMAG").id("FORM").be32(c + 4).id("IMAG");
    // This differs from DyuvFile by the header flag 1 and a YUVS chunk of line starts placed
    // before IDAT; the header has no start triple.
    f.ihdr(width, int(DyuvLineSize(width)), height, 3, 8, 1).chunk("YUVS", yuvs).chunk("IDAT", data);
    return f.bytes;
}

// The EXPECTs report failures without aborting, since this helper returns a value. If the open
// fails, an empty picture is returned.
DyuvPicture ReadDyuv(const std::string& path) {
    DyuvPicture picture;
    ImageHandle image = ImageOpen(path.c_str());
    EXPECT_TRUE(image);
    if (!image) return picture;
    // has_value() being false is success here; a present value marks a read error.
    EXPECT_FALSE(ReadDyuvPicture(*image, picture).has_value());
    return picture;
}

// width and height are written through the references only when the open succeeds. Callers that
// start them uninitialised depend on that.
Bytes ReadRgb(const std::string& path, int& width, int& height) {
    ImageHandle image = ImageOpen(path.c_str());
    EXPECT_TRUE(image);
    if (!image) return {};
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Rgb888);
    width = ImageWidth(*image);
    height = ImageHeight(*image);
    Bytes rgb(ImageBankSize(*image));
    EXPECT_EQ(ImageReadData(*image, rgb, {}), 0);
    return rgb;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every single space ends an argument, so a command must not begin with one.
std::string Join(std::initializer_list<std::string> parts) {
    // Empty parts are skipped, so an omitted option adds no leading or doubled space: Join({"",
    // "a", "b"}) gives "a b".
    std::string command;
    for (const std::string& part : parts)
        if (!part.empty()) command += (command.empty() ? "" : " ") + part;
    return command;
}

// ---------------------------------------------------------------- rgbtodyu

TEST(Rgbtodyu, WhiteLineFromTheDefaultStartByteForByte) {
    testing::TempDir dir;
    testing::ToolCapture capture;
    WriteRgb(dir.file("white.rgb"), 4, 1, Uniform(4, 1, 255, 255, 255));
    // run takes the tool name and one argument string and returns its status, here 0 on success.
    ASSERT_EQ(capture.run("rgbtodyu", dir.file("white.rgb") + " " + dir.file("white.dyu")), 0) << capture.text();
    EXPECT_EQ(capture.text(),
              "reading rgb image...\nWidth = 4, Height = 1\nconverting to dyuv...\nwriting dyuv image...\n");
    // Four white pixels from the default start must give exactly these four bytes. Dyutorgb's test
    // decodes the same bytes.
    EXPECT_EQ(testing::ReadFileBytes(dir.file("white.dyu")), DyuvFile(4, 1, kDefaultDyuvStart, {0x0B, 0x03, 0x01, 0x00}));
}

TEST(Rgbtodyu, PerLineUniformLinesCodeAsZeroWithOneStartPerLine) {
    // Height 3: nine start bytes and a zero pad byte; width 6: two padding bytes per line.
    testing::TempDir dir;
    testing::ToolCapture capture;
    Bytes rgb = Uniform(6, 1, 200, 20, 40);
    // Three uniform lines of different colours, one per line.
    for (const Bytes& line : {Uniform(6, 1, 0, 0, 0), Uniform(6, 1, 30, 140, 250)}) rgb.insert(rgb.end(), line.begin(), line.end());
    WriteRgb(dir.file("lines.rgb"), 6, 3, rgb);
    // The loop runs -l and then -lc, the second adding the CCIR formulas to per-line mode.
    for (const std::string ccir : {"", "c"}) {
        ASSERT_EQ(capture.run("rgbtodyu", "-l" + ccir + " " + dir.file("lines.rgb") + " " + dir.file("lines.dyu")), 0)
            << capture.text();
        const bool c = !ccir.empty();
        const std::vector<Yuv> starts = {RgbToYuv(200, 20, 40, c), RgbToYuv(0, 0, 0, c), RgbToYuv(30, 140, 250, c)};
        // Each line starts at its own colour and stays there, so all codes are zero. Three lines
        // of 8 bytes (6 pixels plus 2 padding) give 24 bytes.
        EXPECT_EQ(testing::ReadFileBytes(dir.file("lines.dyu")), DyuvEachFile(6, 3, starts, Bytes(24, 0))) << ccir;
    }
}

// Each case gives the command-line options, the expected global start triple, and whether per-line
// and CCIR coding are on.
TEST(Rgbtodyu, OptionsSetStartValuesAndModes) {
    const struct {
        std::string options;
        Yuv start;
        bool perLine, ccir;
    } cases[] = {
        {"", {16, 128, 128}, false, false},
        {"-y=300 -u=-1 -v7", {44, 255, 7}, false, false},  // low 8 bits
        {"-y", {0, 128, 128}, false, false},               // no digits give 0
        {"-y=20x -u 3", {20, 128, 128}, false, false},     // "3" alone is a file name: odd count below
        {"-c", {16, 128, 128}, false, true},               // -c alone keeps the global start
        {"-hn -c", {16, 128, 128}, false, true},
        {"-lhc", {16, 128, 128}, true, true},
        {"-h -n -l", {16, 128, 128}, true, false},
    };
    testing::TempDir dir;
    testing::ToolCapture capture;
    const Bytes rgb = Picture(10, 4);
    WriteRgb(dir.file("in.rgb"), 10, 4, rgb);
    for (const auto& c : cases) {
        const std::string command = Join({c.options, dir.file("in.rgb"), dir.file("out.dyu")});
        // Only the "-u 3" case contains " 3". It must fail with a syntax error, because the stray
        // "3" makes three file names.
        if (Contains(c.options, " 3")) {
            EXPECT_EQ(capture.run("rgbtodyu", command), -1);
            EXPECT_TRUE(Contains(capture.text(), "rgbtodyu: wrong syntax\n"));
            continue;
        }
        ASSERT_EQ(capture.run("rgbtodyu", command), 0) << c.options << capture.text();
        // The expected file is built with the library encoder under the case's start and modes, so
        // the tool must match the codec byte for byte.
        Bytes data(DyuvLineSize(10) * 4, 0);
        std::vector<Yuv> starts(4);
        ASSERT_TRUE(EncodeDyuvImage(rgb, 10, 4, c.ccir, c.perLine, c.start, data, starts));
        // In global mode the header carries c.start; in per-line mode the starts come from the
        // encoder.
        const Bytes want = c.perLine ? DyuvEachFile(10, 4, starts, data) : DyuvFile(10, 4, c.start, data);
        EXPECT_EQ(testing::ReadFileBytes(dir.file("out.dyu")), want) << c.options;
    }
}

TEST(Rgbtodyu, RefusesOddWidthsOtherKindsAndMissingFiles) {
    testing::TempDir dir;
    testing::ToolCapture capture;
    // A width of 5 is odd, so the tool must refuse it.
    WriteRgb(dir.file("odd.rgb"), 5, 2, Picture(5, 2));
    EXPECT_EQ(capture.run("rgbtodyu", dir.file("odd.rgb") + " " + dir.file("odd.dyu")), -1);
    EXPECT_FALSE(Contains(capture.text(), "Width = "));  // refused before the size line
    EXPECT_TRUE(Contains(capture.text(), "Width of the source Image must be Even\n"));
    // A refused conversion writes no output file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("odd.dyu")));

    capture.clear();
    // A DYUV file is not accepted as the RGB source and is reported as a bad format.
    testing::WriteFileBytes(dir.file("dyuv.img"), DyuvFile(4, 1, kDefaultDyuvStart, {0, 0, 0, 0}));
    EXPECT_EQ(capture.run("rgbtodyu", dir.file("dyuv.img") + " " + dir.file("x.dyu")), -1);
    EXPECT_TRUE(Contains(capture.text(), "Something went wrong\n==> Bad file format\nrgbtodyu\n"));

    capture.clear();
    EXPECT_EQ(capture.run("rgbtodyu", dir.file("none.rgb") + " " + dir.file("x.dyu")), -1);
    EXPECT_TRUE(Contains(capture.text(), "Something went wrong\n==> Open error\nrgbtodyu\n"));

    capture.clear();
    // An unknown option prints the usage, which contains the hint about -l, followed by the option
    // that was not recognised.
    EXPECT_EQ(capture.run("rgbtodyu", "-q"), -1);
    EXPECT_TRUE(Contains(capture.text(), "(this option implies the -l option)\n"));
    EXPECT_TRUE(Contains(capture.text(), "rgbtodyu: unknown option 'q'\n"));
}

TEST(Rgbtodyu, ShortPixelDataIsAReadError) {
    testing::TempDir dir;
    testing::ToolCapture capture;
    FileBytes f;
    // 23 bytes instead of 24 must be reported as a read error, not a bad format.
    f.catForm().ihdr(4, 12, 2, 1, 24).chunk("IDAT", Bytes(23, 9));  // 24 bytes needed
    testing::WriteFileBytes(dir.file("short.rgb"), f.bytes);
    EXPECT_EQ(capture.run("rgbtodyu", dir.file("short.rgb") + " " + dir.file("x.dyu")), -1);
    EXPECT_TRUE(Contains(capture.text(), "==> Read Error\n"));
}

// ---------------------------------------------------------------- dyutorgb

TEST(Dyutorgb, DecodesTheWorkedExample) {
    testing::TempDir dir;
    testing::ToolCapture capture;
    testing::WriteFileBytes(dir.file("in.dyu"), DyuvFile(4, 1, kDefaultDyuvStart, {0x0B, 0x03, 0x01, 0x00}));
    ASSERT_EQ(capture.run("dyutorgb", dir.file("in.dyu") + " " + dir.file("out.rgb")), 0) << capture.text();
    EXPECT_EQ(capture.text(), "reading dyuv image...\nwidth = 4, height = 1\nconverting to rgb...\nwriting rgb image...\n");
    int w = 0, h = 0;
    // The first pixel decodes to 245, 247, 245 rather than white. The codes reach full white only
    // from the third pixel on.
    EXPECT_EQ(ReadRgb(dir.file("out.rgb"), w, h), (Bytes{245, 247, 245, 254, 255, 254, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
}

TEST(Dyutorgb, OneTriplePerLineOrOneForAll) {
    testing::TempDir dir;
    testing::ToolCapture capture;
    const Bytes zero(8, 0);  // two lines of width 4
    const std::vector<Yuv> each = {{16, 128, 128}, {255, 128, 128}};
    testing::WriteFileBytes(dir.file("each.dyu"), DyuvEachFile(4, 2, each, zero));
    testing::WriteFileBytes(dir.file("one.dyu"), DyuvFile(4, 2, {255, 128, 128}, zero));
    testing::WriteFileBytes(dir.file("single.dyu"), DyuvEachFile(4, 1, {{255, 128, 128}}, Bytes(4, 0)));
    // One run takes three input and output pairs in turn.
    ASSERT_EQ(capture.run("dyutorgb", dir.file("each.dyu") + " " + dir.file("each.rgb") + " " + dir.file("one.dyu") +
                                          " " + dir.file("one.rgb") + " " + dir.file("single.dyu") + " " +
                                          dir.file("single.rgb")),
              0)
        << capture.text();
    int w, h;
    // Zero codes keep each line at its start. The start 16, 128, 128 decodes to 16, 18, 16, and
    // the start 255, 128, 128 to white.
    Bytes want = Uniform(4, 1, 16, 18, 16);
    const Bytes white = Uniform(4, 1, 255, 255, 255);
    want.insert(want.end(), white.begin(), white.end());
    EXPECT_EQ(ReadRgb(dir.file("each.rgb"), w, h), want);
    // With a single triple, both lines start from it and decode to white.
    EXPECT_EQ(ReadRgb(dir.file("one.rgb"), w, h), Uniform(4, 2, 255, 255, 255));
    // A per-line file of one line has a 3-byte YUVS chunk padded to 4.
    EXPECT_EQ(ReadRgb(dir.file("single.rgb"), w, h), white);
}

TEST(Dyutorgb, RefusesDataOrStartValuesThatDoNotCoverEveryLine) {
    const struct {
        const char* name;
        Bytes file;
        const char* report;
    } cases[] = {
        // 3 lines of 4 bytes need 12 data bytes.
        {"short data", [] { FileBytes f; f.catForm().ihdr(4, 4, 3, 3, 8).chunk("IDAT", Bytes(11, 0)); return f.bytes; }(),
         "==> Read Error\n"},
        // A data chunk that claims more than the file holds.
        {"cut file", [] { FileBytes f; f.catForm().ihdr(4, 4, 3, 3, 8).id("IDAT").be32(12).fill(8, 0); return f.bytes; }(),
         "==> Read Error\n"},
        // Start values for 2 of 3 lines, followed by the data chunk: its header is no start value.
        {"short starts", [] { FileBytes f; f.catForm().ihdr(4, 4, 3, 3, 8, 1).chunk("YUVS", Bytes(6, 16)).chunk("IDAT", Bytes(12, 0)); return f.bytes; }(),
         "==> Bad file format\n"},
        {"not dyuv", [] { FileBytes f; f.catForm().ihdr(4, 4, 1, 4, 8).chunk("IDAT", Bytes(4, 0)); return f.bytes; }(),
         "==> Bad file format\n"},
    };
    testing::TempDir dir;
    testing::ToolCapture capture;
    // Each bad file must end with status -1, print its report followed by the tool name, and leave
    // no output.
    for (const auto& c : cases) {
        capture.clear();
        testing::WriteFileBytes(dir.file("bad.dyu"), c.file);
        EXPECT_EQ(capture.run("dyutorgb", dir.file("bad.dyu") + " " + dir.file("out.rgb")), -1) << c.name;
        EXPECT_TRUE(Contains(capture.text(), std::string("Something went wrong\n") + c.report + "dyutorgb\n"))
            << c.name << ": " << capture.text();
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.rgb"))) << c.name;
    }

    capture.clear();
    // The data length is plausible, but a width of 3 is refused for being odd.
    testing::WriteFileBytes(dir.file("odd.dyu"), DyuvFile(3, 1, kDefaultDyuvStart, Bytes(4, 0)));
    EXPECT_EQ(capture.run("dyutorgb", dir.file("odd.dyu") + " " + dir.file("out.rgb")), -1);
    EXPECT_TRUE(Contains(capture.text(), "Width of the source Image must be Even\n"));
}

// Both modes are checked. The tools' round trip must equal the library's encode and decode
// exactly, and it must also stay near the source.
TEST(Dyutorgb, RoundTripThroughBothToolsIsTheCodecsAndStaysClose) {
    testing::TempDir dir;
    testing::ToolCapture capture;
    const Bytes rgb = Picture(64, 16, 3);
    WriteRgb(dir.file("in.rgb"), 64, 16, rgb);
    for (const bool perLine : {false, true}) {
        ASSERT_EQ(capture.run("rgbtodyu", Join({perLine ? "-l" : "", dir.file("in.rgb"), dir.file("mid.dyu")})), 0);
        ASSERT_EQ(capture.run("dyutorgb", dir.file("mid.dyu") + " " + dir.file("out.rgb")), 0);
        int w, h;
        const Bytes back = ReadRgb(dir.file("out.rgb"), w, h);

        Bytes data(DyuvLineSize(64) * 16), want(rgb.size());
        // One start per line in per-line mode, else a single one. Each begins at the default that
        // the tool uses without -y, -u or -v.
        std::vector<Yuv> starts(perLine ? 16 : 1, kDefaultDyuvStart);
        ASSERT_TRUE(EncodeDyuvImage(rgb, 64, 16, false, perLine, kDefaultDyuvStart, data, starts));
        ASSERT_TRUE(DecodeDyuvImage(data, DyuvLineSize(64), 64, 16, starts, want));
        ASSERT_EQ(back, want);

        // A coarse bound on the quality catches swapped components or lost lines; this picture
        // has sharp texture steps, so it stays well below what photographs reach.
        double squares = 0;
        for (std::size_t i = 0; i < rgb.size(); ++i) squares += (double(back[i]) - rgb[i]) * (double(back[i]) - rgb[i]);
        // This is the PSNR, 10·log10(255²·N / sum of squares). Above 20 dB means a mean squared
        // error below 650.25 per byte.
        EXPECT_GT(10 * std::log10(255.0 * 255.0 * rgb.size() / squares), 20.0) << perLine;
    }
}

// ---------------------------------------------------------------- dyucut

struct CutFixture {
    testing::TempDir dir;
    testing::ToolCapture capture;
    static constexpr int kBackWidth = 48, kBackHeight = 6;
    Bytes backRgb = Picture(kBackWidth, kBackHeight, 9);

    CutFixture() {
        WriteRgb(dir.file("back.rgb"), kBackWidth, kBackHeight, backRgb);
        EXPECT_EQ(capture.run("rgbtodyu", "-l " + dir.file("back.rgb") + " " + dir.file("back.dyu")), 0);
        EXPECT_EQ(capture.run("rgbtodyu", dir.file("back.rgb") + " " + dir.file("global.dyu")), 0);
        capture.clear();
    }
    std::string file(const std::string& name) const { return dir.file(name); }
};

TEST(Dyucut, SplicedIntoItsBackgroundLeavesEveryPixelAfterTheTransitionUnchanged) {
    CutFixture f;
    const int w = 16, h = 3, x = 10, y = 2;
    WriteRgb(f.file("cut.rgb"), w, h, Uniform(w, h, 250, 10, 200));  // far from the background
    for (const std::string back : {"back.dyu", "global.dyu"}) {
        f.capture.clear();
        // -y2 shows that a value is accepted without '=' here too.
        ASSERT_EQ(f.capture.run("dyucut", "-b=" + f.file(back) + " -x=10 -y2 " + f.file("cut.rgb") + " " + f.file("cut.dyu")), 0)
            << f.capture.text();
        EXPECT_EQ(f.capture.text(), "reading dyuv image...\nreading rgb image...\nWidth = 16, Height = 3\n"
                                    "converting to dyuv...\nwriting dyuv image...\n");
        const DyuvPicture background = ReadDyuv(f.file(back));
        const DyuvPicture cut = ReadDyuv(f.file("cut.dyu"));
        // The written width includes the 8 transition pixels. Each cut line carries its own start,
        // whatever kind of background was used.
        ASSERT_EQ(cut.width, std::size_t(w + 8));
        ASSERT_EQ(cut.height, std::size_t(h));
        ASSERT_TRUE(cut.perLineStarts);

        for (int r = 0; r < h; ++r) {
            const std::size_t line = std::size_t(y + r);
            const Yuv start = background.perLineStarts ? background.starts[line] : background.starts[0];
            const std::uint8_t* original = background.data.data() + line * background.lineSize;
            Bytes spliced(original, original + background.lineSize);
            // w + 8 bytes of each cut row, the codes and then the transition, replace the
            // background's bytes from x on.
            std::copy_n(cut.data.data() + r * cut.lineSize, w + 8, spliced.begin() + x);
            Bytes before(CutFixture::kBackWidth * 3), after(CutFixture::kBackWidth * 3);
            DecodeDyuvLine(original, CutFixture::kBackWidth, start, before.data());
            DecodeDyuvLine(spliced.data(), CutFixture::kBackWidth, start, after.data());
            EXPECT_TRUE(std::equal(after.begin() + (x + w + 8) * 3, after.end(), before.begin() + (x + w + 8) * 3)) << back << r;
            // The file's own start value for the line is where the background's decoder stands at x.
            Bytes alone(std::size_t(w) * 3);
            DecodeDyuvLine(cut.data.data() + r * cut.lineSize, w, cut.starts[r], alone.data());
            EXPECT_TRUE(std::equal(alone.begin(), alone.end(), after.begin() + x * 3)) << back << r;
        }
    }
}

// a, b and c differ in using -i and in the background's kind. -b is given without '=' for a.
TEST(Dyucut, WritesTheImageParametersAndOneStartWithDashI) {
    CutFixture f;
    WriteRgb(f.file("cut.rgb"), 8, 2, Picture(8, 2));
    ASSERT_EQ(f.capture.run("dyucut", "-b" + f.file("global.dyu") + " -x=4 -y=1 -i " + f.file("cut.rgb") + " " + f.file("a.dyu")), 0)
        << f.capture.text();
    ASSERT_EQ(f.capture.run("dyucut", "-i -b=" + f.file("back.dyu") + " -x=4 -y=1 " + f.file("cut.rgb") + " " + f.file("b.dyu")), 0);
    ASSERT_EQ(f.capture.run("dyucut", "-b=" + f.file("back.dyu") + " -x=4 -y=1 " + f.file("cut.rgb") + " " + f.file("c.dyu")), 0);

    // IPAR: x 4, y 1, aspect 1:1, width 8, height 2, then zeros; it follows IHDR.
    FileBytes ipar;
    ipar.id("IPAR").be32(22).be16(4).be16(1).be16(1).be16(1).be16(8).be16(2).be16(0).be16(0).fill(6, 0);
    for (const char* name : {"a.dyu", "b.dyu", "c.dyu"}) {
        const Bytes file = testing::ReadFileBytes(f.file(name));
        // IPAR is expected at byte 46, directly after the header. The size check keeps the
        // comparison inside the file.
        ASSERT_GE(file.size(), 46u + ipar.bytes.size());
        EXPECT_TRUE(std::equal(ipar.bytes.begin(), ipar.bytes.end(), file.begin() + 46)) << name;
        // std::begin("YUVS") + 4 leaves out the literal's terminating NUL. Only c.dyu, written
        // without -i, should hold a YUVS chunk.
        EXPECT_EQ(std::search(file.begin(), file.end(), std::begin("YUVS"), std::begin("YUVS") + 4) != file.end(),
                  std::string(name) == "c.dyu")
            << name;
    }
    // With -i the start is the background's own triple, or the usual one for per-line backgrounds.
    const DyuvPicture global = ReadDyuv(f.file("global.dyu"));
    EXPECT_EQ(ReadDyuv(f.file("a.dyu")).starts[0], global.starts[0]);
    EXPECT_EQ(ReadDyuv(f.file("b.dyu")).starts[0], kDefaultDyuvStart);
    // The pixel data is the same whichever way the starts are written.
    const DyuvPicture b = ReadDyuv(f.file("b.dyu")), c = ReadDyuv(f.file("c.dyu"));
    // 2 · 16 covers two lines of 8 cut codes and 8 transition codes each.
    EXPECT_TRUE(std::equal(b.data.data(), b.data.data() + 2 * 16, c.data.data()));
}

TEST(Dyucut, AtTheLeftEdgeLinesStartFromTheBackgroundsLineStarts) {
    CutFixture f;
    WriteRgb(f.file("cut.rgb"), 4, 3, Picture(4, 3));
    ASSERT_EQ(f.capture.run("dyucut", "-b=" + f.file("back.dyu") + " -y=3 " + f.file("cut.rgb") + " " + f.file("out.dyu")), 0)
        << f.capture.text();
    const DyuvPicture background = ReadDyuv(f.file("back.dyu"));
    const DyuvPicture out = ReadDyuv(f.file("out.dyu"));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(out.starts[r], background.starts[3 + r]);
}

TEST(Dyucut, ArgumentAndSizeChecks) {
    CutFixture f;
    WriteRgb(f.file("cut.rgb"), 8, 2, Picture(8, 2));
    WriteRgb(f.file("wide.rgb"), 6, 2, Picture(6, 2));
    WriteRgb(f.file("other.rgb"), 8, 3, Picture(8, 3));
    const std::string cut = f.file("cut.rgb"), out = f.file("out.dyu"), back = "-b=" + f.file("back.dyu");
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        {"-x=2 " + cut + " " + out, "dyucut: wrong syntax\n"},  // no background
        {back + " -x=2", "dyucut: no file specified\n"},
        {back + " " + cut, "dyucut: wrong syntax\n"},
        {back + " -x=3 nothing.rgb " + out, "Horizontal Offset Must be Even\ndyucut\n"},
        {back + " -z " + cut + " " + out, "dyucut: unknown option 'z'\n"},
        {back + " " + f.file("wide.rgb") + " " + out, "Width of the source Image must be a multiple of 4\ndyucut\n"},
        {back + " " + f.file("back.dyu") + " " + out, "Something went wrong\n==> Open error\ndyucut\n"},
        {"-b=" + f.file("cut.rgb") + " " + cut + " " + out, "reading dyuv image...\nSomething went wrong\n==> Bad file format\n"},
        {"-b=" + f.file("none.dyu") + " " + cut + " " + out, "reading dyuv image...\nSomething went wrong\n==> Open error\n"},
        // 48 pixels wide: x + 8 + 8 must stay within it.
        {back + " -x=34 " + cut + " " + out, "does not fit on the background of 48 x 6 pixels\n"},
        {back + " -y=5 " + cut + " " + out, "does not fit"},
        {back + " -x=-2 " + cut + " " + out, "does not fit"},
        {back + " " + cut + " " + out + " " + f.file("other.rgb") + " " + f.file("out2.dyu"),
         "Size of the source Image must be that of the first source (8 x 2)\ndyucut\n"},
    };
    for (const auto& c : cases) {
        f.capture.clear();
        // The output is removed first, so its absence afterwards shows that this command wrote
        // nothing.
        std::filesystem::remove(out);
        EXPECT_EQ(f.capture.run("dyucut", c.command), -1) << c.command;
        EXPECT_TRUE(Contains(f.capture.text(), c.message)) << c.command << "\n" << f.capture.text();
        // In the mismatch case the first pair was converted before the second was refused, so
        // out.dyu exists there.
        if (!Contains(c.message, "first source")) {
            EXPECT_FALSE(std::filesystem::exists(out)) << c.command;
        }
    }
    // x + w + 8 may reach the background's right edge exactly.
    f.capture.clear();
    EXPECT_EQ(f.capture.run("dyucut", back + " -x=32 -y=4 " + cut + " " + out), 0) << f.capture.text();
}

TEST(Dyucut, OnlyCAndHShareTheirGroup) {
    // -ci applies both; -ic ends at i, so it codes without the CCIR formulas.
    CutFixture f;
    WriteRgb(f.file("cut.rgb"), 8, 2, Picture(8, 2));
    const std::string rest = " -b=" + f.file("back.dyu") + " -x=2 " + f.file("cut.rgb") + " ";
    ASSERT_EQ(f.capture.run("dyucut", "-ci" + rest + f.file("ci.dyu")), 0);
    ASSERT_EQ(f.capture.run("dyucut", "-c -i" + rest + f.file("c_i.dyu")), 0);
    ASSERT_EQ(f.capture.run("dyucut", "-ic" + rest + f.file("ic.dyu")), 0);
    ASSERT_EQ(f.capture.run("dyucut", "-i" + rest + f.file("i.dyu")), 0);
    EXPECT_EQ(testing::ReadFileBytes(f.file("ci.dyu")), testing::ReadFileBytes(f.file("c_i.dyu")));
    EXPECT_EQ(testing::ReadFileBytes(f.file("ic.dyu")), testing::ReadFileBytes(f.file("i.dyu")));
    // -ic and -ci differ only in whether c was applied, so different bytes show that -c changes
    // the coding.
    EXPECT_NE(testing::ReadFileBytes(f.file("ic.dyu")), testing::ReadFileBytes(f.file("ci.dyu")));
}

// ---------------------------------------------------------------- the command line

TEST(DyuvCommandLine, ThreeToolsThroughThePixmillProgram) {
    testing::TempDir dir;
    WriteRgb(dir.file("in.rgb"), 24, 4, Picture(24, 4));
    // RunCli goes through the pixmill program, which reports failure as status 1. ToolCapture
    // returned -1 for failures.
    auto run = [&](const std::string& args) { return testing::RunCli(args); };
    auto a = run("rgbtodyu -l " + dir.file("in.rgb") + " " + dir.file("in.dyu"));
    EXPECT_EQ(a.status, 0) << a.output;
    auto b = run("dyutorgb " + dir.file("in.dyu") + " " + dir.file("back.rgb"));
    EXPECT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(b.output, "reading dyuv image...\nwidth = 24, height = 4\nconverting to rgb...\nwriting rgb image...\n");
    WriteRgb(dir.file("cut.rgb"), 4, 2, Picture(4, 2));
    auto c = run("dyucut -b=" + dir.file("in.dyu") + " -x=4 -y=1 " + dir.file("cut.rgb") + " " + dir.file("cut.dyu"));
    EXPECT_EQ(c.status, 0) << c.output;
    // The odd x = 3 is refused even though -x comes before -b.
    auto d = run("dyucut -x=3 -b=" + dir.file("in.dyu") + " " + dir.file("cut.rgb") + " " + dir.file("cut.dyu"));
    EXPECT_EQ(d.status, 1);
    EXPECT_TRUE(Contains(d.output, "Horizontal Offset Must be Even\n"));
}

}  // namespace
}  // namespace pixmill
