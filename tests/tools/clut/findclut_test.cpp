// findclut through its export: option checks, design, trace, reserve, CLUT-only output.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/tool_capture.h"
#include "tests/tools/clut/clut_fixtures.h"

namespace pixmill {
namespace {

using namespace testing;

// Fixture: each test gets its own temporary directory for pictures and outputs, and a capture of
// everything the tools print.
class FindclutTest : public ::testing::Test {
protected:
    // Clears the capture first, so capture.text() holds only this call's output, then passes
    // options, source and destination as one argument string. An empty options string adds no
    // leading space. Returns the tool's status: 0 on success, -1 for the failures tested below.
    std::int16_t run(const std::string& options, const std::string& src, const std::string& dst) {
        capture.clear();
        return capture.run("findclut", (options.empty() ? "" : options + " ") + src + " " + dst);
    }
    // Writes an RGB picture of the given size into the temporary directory and returns its path,
    // ready to pass as a source.
    std::string Picture(const std::string& name, int width, int height, const Bytes& rgb) {
        const std::string path = dir.file(name);
        WriteRgb(path, width, height, rgb);
        return path;
    }
    // 16 x 16 well separated colours, 8 pixels each, in lines of 13 pixels (line ends 3).
    std::string ManyColours() {
        // Colour i has red (i % 16) * 16 + 8 and green (i / 16) * 16 + 8, so no two share both.
        // Its blue is i * 37 mod 256. Each colour fills 8 pixels, 2048 in all.
        Bytes rgb;
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 8; ++k) rgb.insert(rgb.end(), {std::uint8_t((i % 16) * 16 + 8), std::uint8_t((i / 16) * 16 + 8),
                                                               std::uint8_t((i * 37) % 256)});
        // 13 x 158 = 2054 pixels, so the last 6 pixels are left black by the zero fill.
        rgb.resize(3 * 13 * 158, 0);
        return Picture("many.rgb", 13, 158, rgb);
    }
    // Both fields live as long as one test. Outputs written by one run can therefore be read back
    // or fed to the next run.
    TempDir dir;
    ToolCapture capture;
};

// Default size asks for 256 entries. A one-colour picture yields only 1, which the tool reports
// but still writes.
TEST_F(FindclutTest, SingleColourPictureGivesOneEntry) {
    const std::string src = Picture("flat.rgb", 5, 2, Flat(5, 2, 12, 34, 56));
    const std::string dst = dir.file("flat.cl");
    ASSERT_EQ(run("", src, dst), 0) << capture.text();
    EXPECT_EQ(capture.text(),
              "reading rgb image...\nwidth = 5, height = 2\ncalculating clut (256 entries)...\n"
              "can't calculate more than 1 entries!\ntry a smaller resolution ( -r ) or a smaller"
              "discard value ( -d )\nsorting clut...\ninverting clut...\nconverting to clut image...\n"
              "writing clut image...\n");
    const ClutImage out = ReadClutImage(dst);
    ASSERT_TRUE(out.ok);
    // Type 5 is the form ImageType::CLUT7 writes; a single entry comes out that way without -8.
    EXPECT_EQ(out.type, 5);
    EXPECT_EQ(out.entries, 1);
    // The first field of a ClutEntry marks the entry present, followed by red, green and blue.
    EXPECT_EQ(out.clut[0], (ClutEntry{1, 12, 34, 56}));
    // Each line of 5 index bytes is padded to 8, so 2 lines give 16 bytes, all index 0.
    EXPECT_EQ(out.data, Bytes(16, 0));
}

// Each bad option returns -1 and prints the syntax line first and one complaint last. A clut size
// of 1 or 257 is refused, whether written with '=' or not. A reserve is refused when negative or
// when it equals the clut size, at the default 256 or at -c=16.
TEST_F(FindclutTest, OptionChecks) {
    const std::string src = Picture("flat.rgb", 2, 2, Flat(2, 2, 1, 2, 3));
    struct Case {
        const char* options;
        const char* complaint;
    };
    const Case cases[] = {
        {"-c=1", "findclut: bad clut size\n"},
        {"-c257", "findclut: bad clut size\n"},
        {"-h=129", "findclut: dithering coefficient must range from 0 to 128\n"},
        {"-z=256", "findclut: can't reserve that many entries\n"},
        {"-c=16 -z=16", "findclut: can't reserve that many entries\n"},
        {"-z=-1", "findclut: can't reserve that many entries\n"},
        {"-q", "findclut: unknown option 'q'\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.options, src, dir.file("out.cl")), -1) << c.options;
        // The usage text comes before the complaint, so the test checks both ends of the output.
        EXPECT_TRUE(capture.text().starts_with("Syntax:   findclut [<opts>] {<src888> [<opts>] <dstclut> [<opts>]}\n"));
        EXPECT_TRUE(capture.text().ends_with(c.complaint)) << c.options << "\n" << capture.text();
    }
    // -8 ends its group; flags share one.
    EXPECT_EQ(run("-8q -fot", src, dir.file("out.cl")), 0) << capture.text();
}

// One line of 10 pixels: five of (10, 20, 30), then five of (10, 220, 31).
TEST_F(FindclutTest, TwoEntriesAndTheTrace) {
    Bytes rgb = Flat(5, 1, 10, 20, 30);
    const Bytes second = Flat(5, 1, 10, 220, 31);
    rgb.insert(rgb.end(), second.begin(), second.end());
    const std::string src = Picture("two.rgb", 10, 1, rgb);
    const std::string dst = dir.file("two.cl");
    // Without -t nothing of the split is printed.
    ASSERT_EQ(run("-c=2", src, dst), 0);
    EXPECT_EQ(capture.text().find("split"), std::string::npos);  // the split line belongs to the trace
    ClutImage out = ReadClutImage(dst);
    EXPECT_EQ(out.entries, 2);
    EXPECT_EQ(out.clut[0], (ClutEntry{1, 10, 20, 30}));
    EXPECT_EQ(out.clut[1], (ClutEntry{1, 10, 220, 31}));
    // 10 indices, then 2 padding bytes that stay 0.
    EXPECT_EQ(out.data, (Bytes{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0}));

    // -t turns on the trace, -c2 sets the size without '=', and -8 forces type 4.
    ASSERT_EQ(run("-t -c2 -8", src, dst), 0);
    const std::string dashes(70, '-');
    // n=10 counts both colours. Green spans 20..220 with mean 120; each value lies 100 from the
    // mean, so vg = 10000 and variancemax*nb = 10000 * 10 = 100000. Blue's mean of 30.5 prints as
    // 30. Volume is 1 * 201 * 2 = 402. Green has the only large variance, so the box splits by
    // green.
    EXPECT_NE(capture.text().find(
                  "calculating clut (2 entries)...\n" + dashes + "\n" +
                  "->    0 n=    10 r= 10,  10 mr= 10 g= 20,220 mg=120 b= 30,  31 mb= 30 vr=    0"
                  " vg=10000 vb=    0 volume=     402 variancemax*nb=   100000 <-\n"
                  "volume total = 402\n" + dashes + "\nsplit 0, 1 by green\nsorting clut...\n"),
              std::string::npos)
        << capture.text();
    out = ReadClutImage(dst);
    // -8 in the second run is what makes the file type 4 rather than type 5.
    EXPECT_EQ(out.type, 4);
    EXPECT_EQ(out.entries, 2);
}

// 400 x 350 = 140000 points, half with red 0 and half with red 255. The mean 127.5 prints as 127;
// the variance 127.5^2 = 16256.25 prints as 16256. Multiplied by the count, 16256 * 140000 =
// 2275840000, which must print unwrapped. The volume is 256 * 1 * 1.
TEST_F(FindclutTest, TracePrintsTrueValuesOfBigPictures) {
    // 140000 points of red 0 and 255: variance 16256 times the count passes 2^31.
    Bytes rgb = Flat(400, 175, 0, 0, 0);
    const Bytes white = Flat(400, 175, 255, 0, 0);
    rgb.insert(rgb.end(), white.begin(), white.end());
    const std::string src = Picture("big.rgb", 400, 350, rgb);
    // -o keeps the run short: the trace appears before any inversion or mapping is done.
    ASSERT_EQ(run("-t -c=2 -o", src, dir.file("big.clut")), 0);
    EXPECT_NE(capture.text().find("n=140000 r=  0, 255 mr=127"), std::string::npos) << capture.text();
    EXPECT_NE(capture.text().find("vr=16256 vg=    0 vb=    0 volume=     256 variancemax*nb=2275840000 <-\n"),
              std::string::npos)
        << capture.text();
}

TEST_F(FindclutTest, ReserveShiftsTheClutAndEveryByte) {
    const std::string src = ManyColours();
    const std::string dst = dir.file("many.cl");
    // 16 reserved entries leave 256 - 16 = 240 to compute.
    ASSERT_EQ(run("-z=16 -r=0", src, dst), 0) << capture.text();
    EXPECT_NE(capture.text().find("calculating clut (240 entries)...\n"), std::string::npos);
    const ClutImage out = ReadClutImage(dst);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.type, 4);
    // The written palette still runs from index 0 over all 256 entries.
    EXPECT_EQ(out.entries, 256);
    EXPECT_EQ(out.firstEntry, 0);
    // The reserved entries come out present and black.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out.clut[i], (ClutEntry{1, 0, 0, 0})) << i;
    // Every byte, padding included, was raised by the reserve, so none stays below 16.
    for (std::uint8_t v : out.data) ASSERT_GE(v, 16);
    EXPECT_EQ(out.data[13], 16);  // a line end: 0 moved up with the rest
    // Sorted: ascending sums from entry 16 on.
    for (int i = 17; i < 256; ++i)
        EXPECT_LE(out.clut[i - 1].r + out.clut[i - 1].g + out.clut[i - 1].b, out.clut[i].r + out.clut[i].g + out.clut[i].b);
}

// -o writes only the palette. The run stops after sorting, without inverting the clut or
// converting the picture.
TEST_F(FindclutTest, ClutOnlyOutputFeedsRgbtocl) {
    const std::string src = ManyColours();
    const std::string clut = dir.file("design.clut");
    ASSERT_EQ(run("-o -c=100", src, clut), 0);
    EXPECT_EQ(capture.text().find("inverting clut"), std::string::npos);
    EXPECT_TRUE(capture.text().ends_with("sorting clut...\nwriting clut...\n"));
    const ClutImage out = ReadClutImage(clut);
    EXPECT_EQ(out.width, 0);
    EXPECT_EQ(out.height, 0);
    // Type 10 with width and height 0 carries the 100 entries and no pixel data.
    EXPECT_EQ(out.type, 10);  // a palette without data
    EXPECT_EQ(out.entries, 100);

    capture.clear();
    // rgbtocl loads that file through -c= and reports all 100 entries in use. It writes the mapped
    // picture as type 5.
    ASSERT_EQ(capture.run("rgbtocl", "-c=" + clut + " " + src + " " + dir.file("mapped.cl")), 0) << capture.text();
    EXPECT_NE(capture.text().find("size = 100, used = 100\n"), std::string::npos);
    EXPECT_EQ(ReadClutImage(dir.file("mapped.cl")).type, 5);
}

// Adding -f to -v leaves the output byte for byte the same. -f alone gives a different file, so
// the two flags do not combine.
TEST_F(FindclutTest, VarianceWithFastIsVarianceAlone) {
    const std::string src = ManyColours();
    ASSERT_EQ(run("-v -c=40", src, dir.file("v.cl")), 0);
    ASSERT_EQ(run("-fv -c=40", src, dir.file("vf.cl")), 0);
    ASSERT_EQ(run("-f -c=40", src, dir.file("f.cl")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("v.cl")), ReadFileBytes(dir.file("vf.cl")));
    EXPECT_NE(ReadFileBytes(dir.file("v.cl")), ReadFileBytes(dir.file("f.cl")));
}

TEST_F(FindclutTest, ResolutionIsAByteAndEmptyBoxesAreNeverKept) {
    const std::string src = ManyColours();
    ASSERT_EQ(run("-c=64", src, dir.file("default.cl")), 0);
    // Taken as a byte, 264 wraps to 8. The file equals the one from the default resolution.
    ASSERT_EQ(run("-c=64 -r=264", src, dir.file("264.cl")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("default.cl")), ReadFileBytes(dir.file("264.cl")));

    // Fast splits of a one-colour picture leave empty halves; a negative threshold keeps none.
    const std::string flat = Picture("flat.rgb", 4, 4, Flat(4, 4, 90, 80, 70));
    ASSERT_EQ(run("-f -d=-1 -c=4", flat, dir.file("flat.cl")), 0) << capture.text();
    const ClutImage out = ReadClutImage(dir.file("flat.cl"));
    // Four entries are asked for; only the one real colour survives.
    EXPECT_EQ(out.entries, 1);
    EXPECT_EQ(out.clut[0], (ClutEntry{1, 90, 80, 70}));
}

// A missing source fails with Open error before anything else runs.
TEST_F(FindclutTest, SourceFailures) {
    const std::string dst = dir.file("out.cl");
    EXPECT_EQ(run("", dir.file("missing.rgb"), dst), -1);
    EXPECT_TRUE(capture.text().starts_with("reading rgb image...\nSomething went wrong\n==> Open error\nfindclut\n"));
    const std::string flat = Picture("flat.rgb", 2, 2, Flat(2, 2, 1, 2, 3));
    ASSERT_EQ(run("", flat, dst), 0);
    // findclut's own CLUT output is not an RGB picture, so reading it as a source fails with Bad
    // file format.
    EXPECT_EQ(run("", dst, dir.file("again.cl")), -1);
    EXPECT_TRUE(capture.text().starts_with("reading rgb image...\nSomething went wrong\n==> Bad file format\n"));
}

}  // namespace
}  // namespace pixmill
