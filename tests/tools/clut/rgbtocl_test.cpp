// rgbtocl through its export: CLUT choice, eliminations, dithering, the written palette.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/image/image_bytes.h"
#include "tests/support/tool_capture.h"
#include "tests/tools/clut/clut_fixtures.h"

namespace pixmill {
namespace {

using namespace testing;

// Fixture: every test maps the same 3 x 2 picture into dst.cl, with rgbtocl run from the temporary
// directory.
class RgbtoclTest : public ::testing::Test {
protected:
    // Each line of 3 pixels is written as 4 index bytes, so the output data is 8 bytes.
    void SetUp() override {
        source = dir.file("src.rgb");
        destination = dir.file("dst.cl");
        // black, white, red, then (4, 4, 4), the colour of entry 100, grey 70
        WriteRgb(source, 3, 2, {0, 0, 0, 255, 255, 255, 255, 0, 0, 4, 4, 4, 0, 127, 0, 70, 70, 70});
    }
    // Clears the capture so its text covers only this call. Source and destination follow the
    // options.
    std::int16_t run(const std::string& options) {
        capture.clear();
        return capture.run("rgbtocl", (options.empty() ? "" : options + " ") + source + " " + destination);
    }
    TempDir dir;
    ToolCapture capture;
    std::string source, destination;
};

// No -c option: the built-in palette is used, all 256 entries are usable, and the file is type 4.
TEST_F(RgbtoclTest, StandardClutGivesClut8WithEveryEntry) {
    ASSERT_EQ(run(""), 0) << capture.text();
    EXPECT_EQ(capture.text(),
              "using default clut...\nsize = 256, used = 256\ninverting clut...\nreading rgb image...\n"
              "width = 3, height = 2\nconverting to clut image...\nwriting clut image...\n");
    const ClutImage out = ReadClutImage(destination);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.type, 4);
    EXPECT_EQ(out.entries, 256);
    EXPECT_EQ(out.clut[0], (ClutEntry{1, 1, 1, 1}));
    EXPECT_EQ(out.clut[19], (ClutEntry{1, 255, 0, 190}));
    // Black maps to entry 0 and white to 224 (254 and 255 share their cells); line ends zero.
    EXPECT_EQ(out.data, (Bytes{0, 224, 4, 0, 225, 100, 232, 0}));
}

// -e5 and -e=5 remove one entry, and -e=5,7 removes 5..7, leaving 253. -e=5,300 removes 5..255,
// leaving 5. Two -e options add up: 1..3 with 2..4 covers 1..4, leaving 252. -e=300 and the
// reversed range -e=7,5 remove nothing. Text after the first number ("x7"), a bare -e, -e=-5 and a
// trailing comma each remove one entry.
TEST_F(RgbtoclTest, EliminationSyntaxAndUsedCount) {
    struct Case {
        const char* options;
        int used;
    };
    const Case cases[] = {
        {"-e5", 255},          {"-e=5", 255},     {"-e=5,7", 253},   {"-e=300", 256},
        {"-e=5,300", 5},       {"-e=7,5", 256},   {"-e=5x7", 255},   {"-e=1,3 -e=2,4", 252},
        {"-e", 255},           {"-e=-5", 255},    {"-e=0,", 255},    {"-e=254,255", 254},
    };
    for (const Case& c : cases) {
        // The status is not checked; only the reported used count matters here.
        run(c.options);
        EXPECT_NE(capture.text().find("size = 256, used = " + std::to_string(c.used) + "\n"), std::string::npos)
            << c.options << "\n" << capture.text();
    }
}

// Removing 0..255 leaves none. The call stops with -1 before writing any file.
TEST_F(RgbtoclTest, EveryEntryEliminatedEndsTheCall) {
    EXPECT_EQ(run("-e=0,255"), -1);
    EXPECT_EQ(capture.text().substr(0, capture.text().find("rgbtocl\n")),
              "using default clut...\nsize = 256, used = 0\nneed at least 1 clut entry!!\n");
    EXPECT_FALSE(std::filesystem::exists(destination));
}

// Only entries 0..127 remain, so the file is type 5 and no pixel index reaches 128. -8 then forces
// type 4 while keeping those 128 entries.
TEST_F(RgbtoclTest, UpperHalfEliminatedGivesClut7UnlessForced) {
    ASSERT_EQ(run("-e=128,255"), 0);
    ClutImage out = ReadClutImage(destination);
    EXPECT_EQ(out.type, 5);
    EXPECT_EQ(out.entries, 128);
    EXPECT_EQ(out.firstEntry, 0);
    for (std::uint8_t v : out.data) EXPECT_LT(v, 128);

    ASSERT_EQ(run("-e=128,255 -8"), 0);
    out = ReadClutImage(destination);
    EXPECT_EQ(out.type, 4);
    EXPECT_EQ(out.entries, 128);
    EXPECT_EQ(out.firstEntry, 0);
}

TEST_F(RgbtoclTest, WrittenPaletteCoversEveryUsableEntry) {
    // Entries 100..200 out of use: the palette still runs from 0 to 255, or pixels above the
    // gap would point past it.
    ASSERT_EQ(run("-e=100,200"), 0);
    ClutImage out = ReadClutImage(destination);
    EXPECT_EQ(out.type, 4);
    EXPECT_EQ(out.entries, 256);
    // Pixel 4 keeps the index it had with the full palette. Pixel 5's former index 100 lies inside
    // the gap, so it must move.
    EXPECT_EQ(out.data[4], 225);
    EXPECT_NE(out.data[5], 100);
    for (std::uint8_t v : out.data) EXPECT_TRUE(v < 100 || v > 200) << int(v);

    // Only entries 128..255 usable: 128 of them, but a CLUT7 file could not hold them.
    ASSERT_EQ(run("-e=0,127"), 0);
    EXPECT_NE(capture.text().find("size = 256, used = 128\n"), std::string::npos);
    out = ReadClutImage(destination);
    EXPECT_EQ(out.type, 4);
    // The written palette starts at the lowest usable entry, 128, and holds 128 entries.
    EXPECT_EQ(out.firstEntry, 128);
    EXPECT_EQ(out.entries, 128);
    // Indices 3 and 7 are line padding, so only the six picture pixels are checked.
    for (const int pixel : {0, 1, 2, 4, 5, 6}) EXPECT_GE(out.data[pixel], 128) << pixel;
}

// -h=128 changes pixel 4's index from 225 to 0. -h127, with no '=', leaves it at 225. 129 and -1
// are refused after the option list is printed.
TEST_F(RgbtoclTest, DitheringCoefficientReachesTheMapping) {
    ASSERT_EQ(run("-h=128"), 0);
    EXPECT_EQ(ReadClutImage(destination).data[4], 0);  // (4, 4, 4) lowered by the start error
    ASSERT_EQ(run("-h127"), 0);
    EXPECT_EQ(ReadClutImage(destination).data[4], 225);
    for (const char* bad : {"-h=129", "-h=-1"}) {
        EXPECT_EQ(run(bad), -1);
        EXPECT_NE(capture.text().find("Options:\n"), std::string::npos);
        EXPECT_TRUE(capture.text().ends_with("rgbtocl: dithering coefficient must range from 0 to 128\n")) << bad;
    }
}

// After -8, or after -h's digits, the rest of the group is not read as options. 'x' and 'q' pass
// there, while a group starting with 'x' is refused.
TEST_F(RgbtoclTest, EveryLetterEndsItsGroup) {
    EXPECT_EQ(run("-8x"), 0);
    EXPECT_EQ(ReadClutImage(destination).type, 4);
    EXPECT_EQ(run("-hq"), 0);  // no digits: coefficient 0
    EXPECT_EQ(run("-x"), -1);
    EXPECT_TRUE(capture.text().ends_with("rgbtocl: unknown option 'x'\n"));
}

TEST_F(RgbtoclTest, ClutFileSetsSizeAndAbsentEntries) {
    ClutTable table{};
    // Entries 0..15 are greys stepping by 16, from 0 up to 240; the rest stay absent.
    for (int i = 0; i < 16; ++i) table[i] = {1, std::uint8_t(i * 16), std::uint8_t(i * 16), std::uint8_t(i * 16)};
    const std::string clutFile = dir.file("grey.clut");
    ASSERT_EQ(ImageWriteClut(clutFile.c_str(), 0, 0, table, {}, 256, 8, 0, ImageType::CLUT7), 0);
    // The clut size comes from the file's 16 entries, not from its count argument of 256.
    ASSERT_EQ(run("-c=" + clutFile), 0) << capture.text();
    EXPECT_TRUE(capture.text().starts_with("loading clut...\nsize = 16, used = 16\ninverting clut...\n"));
    const ClutImage out = ReadClutImage(destination);
    EXPECT_EQ(out.type, 5);
    EXPECT_EQ(out.entries, 16);
    EXPECT_EQ(out.clut[15], (ClutEntry{1, 240, 240, 240}));
    EXPECT_FALSE(out.clut[16].present);
    // Every picture pixel maps into 0..15; grey 70 lands on entry 4, grey 64.
    EXPECT_EQ(out.data, (Bytes{0, 15, 0, 0, 0, 0, 4, 0}));
}

TEST_F(RgbtoclTest, ClutFileWhoseEntriesLieAboveItsCountHasNoUsableEntry) {
    // First index 16, 8 entries: the CLUT size is 8 and entries 0..7 are absent.
    FileBytes file;
    // The PLTE chunk is 4 + 24 bytes long. It holds a first index of 16, a count of 8, and 8
    // entries of 3 bytes, every byte 200.
    file.catForm().ihdr(0, 0, 0, 10, 8).id("PLTE").be32(4 + 24).be16(16).be16(8).fill(24, 200);
    const std::string clutFile = dir.file("high.clut");
    WriteFileBytes(clutFile, file.bytes);
    // -c followed directly by the path, without '='.
    EXPECT_EQ(run("-c" + clutFile), -1);
    EXPECT_TRUE(capture.text().starts_with("loading clut...\nsize = 8, used = 8\nneed at least 1 clut entry!!\nrgbtocl\n"))
        << capture.text();
    EXPECT_FALSE(std::filesystem::exists(destination));
}

TEST_F(RgbtoclTest, Failures) {
    // A missing clut file fails while loading, with Open error.
    EXPECT_EQ(run("-c=" + dir.file("missing")), -1);
    EXPECT_TRUE(capture.text().starts_with("loading clut...\nSomething went wrong\n==> Open error\nrgbtocl\n"));

    const std::string clutImage = dir.file("index.cl");
    ASSERT_EQ(run(""), 0);
    std::filesystem::rename(destination, clutImage);
    capture.clear();
    // A CLUT image given as the RGB source is refused with Bad file format.
    EXPECT_EQ(capture.run("rgbtocl", clutImage + " " + destination), -1);
    EXPECT_NE(capture.text().find("reading rgb image...\nSomething went wrong\n==> Bad file format\nrgbtocl\n"),
              std::string::npos);
    // -? is not an option. The full usage is printed, ending with the -8 line.
    EXPECT_EQ(run("-?"), -1);
    EXPECT_TRUE(capture.text().starts_with("Syntax:   rgbtocl [<opts>] {<src888> [<opts>] <dstclut> [<opts>]}\n"
                                           "Version:  %I% %G%  Kestrel\n"));
    EXPECT_TRUE(capture.text().ends_with("   -8         force writing of CLUT8 file\n"));
}

}  // namespace
}  // namespace pixmill
