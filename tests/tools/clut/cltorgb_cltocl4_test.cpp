// cltorgb and cltocl4 through their exports.
#include <gtest/gtest.h>

#include "tests/support/tool_capture.h"
#include "tests/tools/clut/clut_fixtures.h"

namespace pixmill {
namespace {

using namespace testing;

// Each run clears the captured text first, so a test's assertions see only the output of the last
// call.
class ClutConvertTest : public ::testing::Test {
protected:
    std::string ClutPicture(const std::string& name, int width, int height, const Bytes& indices, int entries = 16) {
        ClutTable table{};
        // Only the first `entries` slots are filled. Entry i gets (i, 2i, 255 - i), so index 15
        // reads back as (15, 30, 240) and indices past the filled ones are absent.
        for (int i = 0; i < entries; ++i) table[i] = {1, std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(255 - i)};
        const std::string path = dir.file(name);
        EXPECT_EQ(ImageWriteClut8(path.c_str(), width, height, table, indices), 0);
        return path;
    }
    std::int16_t run(const std::string& tool, const std::string& src, const std::string& dst) {
        capture.clear();
        return capture.run(tool, src + " " + dst);
    }
    TempDir dir;
    ToolCapture capture;
};

TEST_F(ClutConvertTest, CltorgbExpandsThroughTheClutAbsentEntriesBlack) {
    // Width 3 pads each line to 4 indices, so the 9s are padding. Indices 16 and 200 lie past the
    // 16 filled entries and come out black, as the third and fourth pixels of the expected RGB
    // show.
    const std::string src = ClutPicture("a.cl8", 3, 2, {0, 15, 16, 9, 200, 1, 2, 9});
    const std::string dst = dir.file("a.rgb");
    ASSERT_EQ(run("cltorgb", src, dst), 0) << capture.text();
    EXPECT_EQ(capture.text(),
              "reading clut image...\nwidth = 3, height = 2, clut size = 16\nconverting to rgb image...\n"
              "writing rgb image...\n");
    ImageHandle out = ImageOpen(dst.c_str());
    ASSERT_TRUE(out);
    ASSERT_EQ(ImageClassOf(*out), ImageClass::Rgb888);
    Bytes rgb(ImageBankSize(*out));
    ASSERT_EQ(ImageReadData(*out, rgb, {}), 0);
    EXPECT_EQ(rgb, (Bytes{0, 0, 255, 15, 30, 240, 0, 0, 0, 0, 0, 0, 1, 2, 254, 2, 4, 253}));
}

TEST_F(ClutConvertTest, CltorgbFailures) {
    const std::string src = ClutPicture("a.cl8", 2, 1, {1, 2, 0, 0});
    // The source is read before the target is created, so the size line appears before the create
    // error.
    EXPECT_EQ(run("cltorgb", src, dir.file("no/such/dir/x.rgb")), -1);
    EXPECT_TRUE(capture.text().starts_with("reading clut image...\nwidth = 2, height = 1, clut size = 16\n"
                                           "Something went wrong\n==> Can not create file\ncltorgb\n"))
        << capture.text();
    const std::string rgb = dir.file("a.rgb");
    ASSERT_EQ(run("cltorgb", src, rgb), 0);
    // Feeding an RGB file back in is refused as a bad format before any size line is printed.
    EXPECT_EQ(run("cltorgb", rgb, dir.file("b.rgb")), -1);
    EXPECT_TRUE(capture.text().starts_with("reading clut image...\nSomething went wrong\n==> Bad file format\ncltorgb\n"));
    EXPECT_EQ(run("cltorgb", dir.file("missing"), dir.file("b.rgb")), -1);
    EXPECT_TRUE(capture.text().starts_with("reading clut image...\nSomething went wrong\n==> Open error\n"));
}

TEST_F(ClutConvertTest, Cltocl4PacksPairsAndWarnsOnce) {
    struct Case {
        int width;
        Bytes indices;
        Bytes packed;
        bool warning;
    };
    // The second case has two lines, each with an index above 15. They pack to their low nibble
    // (17 as 1, 18 as 2), and the warning still appears only once.
    const Case cases[] = {
        {3, {1, 2, 3, 0}, {0x12, 0x30, 0, 0}, false},
        {3, {17, 2, 3, 0, 1, 2, 18, 0}, {0x12, 0x30, 0, 0, 0x12, 0x20, 0, 0}, true},
        {6, {1, 2, 3, 4, 5, 6, 0, 0}, {0x12, 0x34, 0x56, 0x00}, false},
    };
    for (const Case& c : cases) {
        // The CLUT8 line size is the width rounded up to a multiple of 4, so 8 indices at width 3
        // make 2 lines.
        const int height = int(c.indices.size()) / int((c.width + 3) & ~3);
        // 40 entries are written so the source CLUT is longer than 16. The check below shows that
        // only 16 reach the output.
        const std::string src = ClutPicture("c.cl8", c.width, height, c.indices, 40);
        const std::string dst = dir.file("c.cl4");
        ASSERT_EQ(run("cltocl4", src, dst), 0) << capture.text();
        const std::string warning = "warning: found illegal values ( > 16 )\n";
        EXPECT_EQ(capture.text(), "reading clut image...\nwidth = " + std::to_string(c.width) + ", height = " +
                                      std::to_string(height) + ", clut size = 40\nconverting to clut4 image...\n" +
                                      (c.warning ? warning : "") + "writing clut4 image ...\n");
        const ClutImage out = ReadClutImage(dst);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.type, 6);
        EXPECT_EQ(out.entries, 16);  // at most the first 16 entries are written
        EXPECT_EQ(out.data, c.packed) << c.width;
    }
}

TEST_F(ClutConvertTest, Cltocl4ReportsBare) {
    EXPECT_EQ(run("cltocl4", dir.file("missing"), dir.file("x.cl4")), -1);
    // Unlike cltorgb, cltocl4 prints its errors without the "Something went wrong" prefix.
    EXPECT_TRUE(capture.text().starts_with("reading clut image...\nOpen error\ncltocl4\n")) << capture.text();
    const std::string rgb = dir.file("a.rgb");
    WriteRgb(rgb, 1, 1, {1, 2, 3});
    EXPECT_EQ(run("cltocl4", rgb, dir.file("x.cl4")), -1);
    EXPECT_TRUE(capture.text().starts_with("reading clut image...\nBad file format\ncltocl4\n"));
    // "-?" prints only the syntax text and still returns -1.
    EXPECT_EQ(run("cltocl4", "-?", ""), -1);
    EXPECT_EQ(capture.text(), "Syntax:   cltocl4 {<srcclut> <dstclut4>}\nVersion:  %I% %G%  Kestrel\n"
                              "Function: Convert images from CLUT to CLUT4 format\n"
                              "          Source images must use only the 16 first clut entries\n");
}

}  // namespace
}  // namespace pixmill
