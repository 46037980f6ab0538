// LOADCLUT and STAMPIZE, and the stamp subcommand of the command line.
#include <gtest/gtest.h>

#include <cstring>

#include "pixmill/pixmill.h"
#include "pixmill/tools/clut/stamp.h"
#include "tests/support/cli_runner.h"
#include "tests/support/tool_capture.h"
#include "tests/tools/clut/clut_fixtures.h"

namespace pixmill {
namespace {

using namespace testing;

// The threadsafe style runs the child in a fresh process, so LOADCLUT has not run there. STAMPIZE
// then returns null, and the child exits with 0.
TEST(StampExports, NullBeforeLoadclut) {
    // A fresh process, so that no earlier test has called LOADCLUT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string src = dir.file("one.rgb");
    WriteRgb(src, 1, 1, {0, 0, 0});
    EXPECT_EXIT(std::exit(STAMPIZE(src.c_str()) == nullptr ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// LOADCLUT must succeed before STAMPIZE can return a buffer.
TEST(StampExports, StampOfAFileAndFailuresKeepTheBuffer) {
    ASSERT_EQ(LOADCLUT(), 0);
    TempDir dir;
    ToolCapture capture;

    // 96 x 70: pixel for pixel.
    Bytes rgb;
    for (int y = 0; y < kStampHeight; ++y)
        for (int x = 0; x < kStampWidth; ++x) {
            // Pixels on every third diagonal are white and the rest black. At 96 x 70 each maps
            // straight to its stamp cell.
            const bool white = (x + y) % 3 == 0;
            rgb.insert(rgb.end(), 3, white ? 255 : 0);
        }
    const std::string src = dir.file("full.rgb");
    WriteRgb(src, kStampWidth, kStampHeight, rgb);
    const std::uint8_t* stamp = STAMPIZE(src.c_str());
    ASSERT_NE(stamp, nullptr);
    for (int y = 0; y < kStampHeight; ++y)
        for (int x = 0; x < kStampWidth; ++x)
            ASSERT_EQ(stamp[y * kStampWidth + x], (x + y) % 3 == 0 ? 250 : 118) << x << "," << y;
    // A successful STAMPIZE prints nothing.
    EXPECT_EQ(capture.text(), "");

    const std::string one = dir.file("one.rgb");
    WriteRgb(one, 1, 1, {0, 0, 0});
    EXPECT_EQ(STAMPIZE(one.c_str()), stamp);  // the same library buffer every time
    // One black pixel is repeated over the whole stamp.
    for (std::size_t i = 0; i < kStampSize; ++i) ASSERT_EQ(stamp[i], 118);

    const std::string clut = dir.file("one.cl");
    ClutTable table{};
    table[0] = {1, 255, 255, 255};
    // A one-pixel CLUT8 image is a valid file but not RGB, which is what the Bad file format case
    // needs.
    ASSERT_EQ(ImageWriteClut8(clut.c_str(), 1, 1, table, Bytes{0, 0, 0, 0}), 0);
    struct Case {
        std::string file;
        const char* report;
    };
    const Case cases[] = {{dir.file("missing.rgb"), "Open error"}, {clut, "Bad file format"}};
    for (const Case& c : cases) {
        capture.clear();
        EXPECT_EQ(STAMPIZE(c.file.c_str()), nullptr);
        EXPECT_EQ(capture.text(), std::string("Something went wrong\n==> ") + c.report + "\n");
        // A failed call reports the error and returns null. The buffer keeps the previous stamp,
        // all 118.
        EXPECT_EQ(stamp[kStampSize - 1], 118);
    }
    const std::string empty = dir.file("empty.rgb");
    const std::uint8_t none[1] = {0};  // a non-null pointer: the C library wants one even for 0 bytes
    ASSERT_EQ(ImageWriteRgb888(empty.c_str(), 0, 0, std::span<const std::uint8_t>(none, 0)), 0);
    // A 0 x 0 picture gives null as well.
    EXPECT_EQ(STAMPIZE(empty.c_str()), nullptr);
}

// The command halves a 192 x 140 picture to the 96 x 70 stamp. It writes a type 4 image with the
// full stamp palette.
TEST(StampCommand, WritesAClut8ImageWithTheStampPalette) {
    TempDir dir;
    const std::string src = dir.file("pic.rgb");
    WriteRgb(src, 192, 140, Flat(192, 140, 255, 255, 255));
    const std::string dst = dir.file("pic.stamp");
    const CommandResult result = RunCli("stamp " + src + " " + dst);
    ASSERT_EQ(result.status, 0) << result.output;
    const ClutImage out = ReadClutImage(dst);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.type, 4);
    EXPECT_EQ(out.width, 96);
    EXPECT_EQ(out.height, 70);
    EXPECT_EQ(out.entries, 256);
    // Index 250, where white maps, holds the grey 235.
    EXPECT_EQ(out.clut[250], (ClutEntry{1, 235, 235, 235}));
    EXPECT_EQ(out.clut[0], (ClutEntry{1, 0, 0, 0}));
    EXPECT_EQ(out.data, Bytes(kStampSize, 250));

    const CommandResult shown = RunCli("cltorgb " + dst + " " + dir.file("shown.rgb"));
    // cltorgb can read the written stamp back.
    EXPECT_EQ(shown.status, 0) << shown.output;

    const CommandResult missing = RunCli("stamp " + dir.file("missing") + " " + dst);
    // A missing source gives status 1 and the error text; a missing destination gives status 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "Something went wrong\n==> Open error\n");
    EXPECT_EQ(RunCli("stamp " + src).status, 2);
}

}  // namespace
}  // namespace pixmill
