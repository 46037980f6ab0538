// tgatorgb, rgbtotga, visttocl and cltovist through their exports, on files made here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pixmill/bridge/targa.h"
#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::ToolCapture;
using testing::WriteFileBytes;

// Describes one Targa file field by field for MakeTarga. The defaults are a 2 × 2, 24-bit, type 2
// image with no ID and no colour map. pixels starts empty, so each test fills it with width ×
// height × depth / 8 bytes, or with fewer when it wants a file that ends early.
struct TargaFixture {
    std::uint8_t type = 2;
    std::uint16_t width = 2, height = 2;
    std::uint8_t depth = 24;
    std::uint8_t descriptor = 0;
    Bytes id;
    std::uint8_t mapType = 0;
    std::uint16_t mapFirst = 0, mapLength = 0;
    std::uint8_t mapEntrySize = 0;
    Bytes map;
    Bytes pixels;
};

// Lays the file out as header, ID, colour map and pixels, in that order, copying each part as
// given. Nothing checks that map or pixels match mapLength, mapEntrySize or width × height, which
// is what lets the malformed cases build files that stop short.
Bytes MakeTarga(const TargaFixture& s) {
    TargaHeader h;
    h.idLength = static_cast<std::uint8_t>(s.id.size());
    h.colourMapType = s.mapType;
    h.imageType = s.type;
    h.mapFirst = s.mapFirst;
    h.mapLength = s.mapLength;
    h.mapEntrySize = s.mapEntrySize;
    h.width = s.width;
    h.height = s.height;
    h.depth = s.depth;
    h.descriptor = s.descriptor;
    const auto header = EncodeTargaHeader(h);
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), s.id.begin(), s.id.end());
    file.insert(file.end(), s.map.begin(), s.map.end());
    file.insert(file.end(), s.pixels.begin(), s.pixels.end());
    return file;
}

// Holds everything ReadPicture learns from a written image. clutCount stays -1 when the class is
// neither Clut7 nor Clut8. data holds ImageBankSize bytes, rows top first with lineSize bytes
// each, padding included, as the visttocl row test shows.
struct Picture {
    int width = 0, height = 0;
    ImageClass imageClass = ImageClass::None;
    std::int32_t lineSize = 0;
    Bytes data;
    ClutTable clut{};
    int clutCount = -1;
};

// On an open failure it records a non-fatal failure and returns the empty Picture, so the caller's
// comparisons fail with the reason already logged instead of the test stopping here.
Picture ReadPicture(const std::string& name) {
    Picture p;
    ImageHandle image = ImageOpen(name.c_str());
    if (!image) {
        ADD_FAILURE() << "cannot open " << name;
        return p;
    }
    p.width = ImageWidth(*image);
    p.height = ImageHeight(*image);
    p.imageClass = ImageClassOf(*image);
    p.lineSize = ImageLineSize(*image);
    // data is sized from ImageBankSize before the read so that ImageReadData can fill it in place.
    p.data.resize(ImageBankSize(*image));
    EXPECT_EQ(ImageReadData(*image, p.data, {}), 0);
    // The palette is read only for the two clut classes, and ImageReadClut's result becomes
    // clutCount, which the visttocl tests compare with the map length.
    if (p.imageClass == ImageClass::Clut7 || p.imageClass == ImageClass::Clut8) p.clutCount = ImageReadClut(*image, p.clut);
    ImageClose(std::move(image));
    return p;
}

// This is the two-line report every tool prints on failure. On the paths that end through
// ToolPerror, the tool's name and an error text follow it, which is why those cases compare only a
// prefix.
std::string ReportText(const char* reason) { return std::string("Something went wrong\n==> ") + reason + "\n"; }

// ---- tgatorgb

TEST(Tgatorgb, ReadsTwentyFourBitsBottomRowFirstPastIdAndSixteenBitMap) {
    TempDir dir;
    TargaFixture s;
    // The five ID bytes sit between the header and the map, so the tool has to step over idLength
    // bytes before it reaches the map.
    s.id = {'h', 'e', 'l', 'l', 'o'};
    // A map of three 16-bit entries takes 6 bytes; it is stepped over, not used.
    s.mapType = 1;
    s.mapLength = 3;
    s.mapEntrySize = 16;
    s.map = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // File order is bottom row first and each pixel is B, G, R: bottom (1, 2, 3) (4, 5, 6), then
    // top (7, 8, 9) (10, 11, 12). The top-first RGB output therefore starts 9, 8, 7, 12, 11, 10
    // and ends 3, 2, 1, 6, 5, 4.
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    WriteFileBytes(dir.file("in.tga"), MakeTarga(s));
    ToolCapture capture;
    ASSERT_EQ(capture.run("tgatorgb", dir.file("in.tga") + " " + dir.file("out.rgb")), 0) << capture.text();
    // The progress text is compared exactly, including the missing space in "height =2".
    EXPECT_EQ(capture.text(), "reading inputfile...\nwidth = 2, height =2, depth = 24\nconverting...\n");
    const Picture p = ReadPicture(dir.file("out.rgb"));
    EXPECT_EQ(p.imageClass, ImageClass::Rgb888);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.data, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

// Each case is a two-pixel column. At 16 bits the little-endian word 0x0421 holds 5-bit red, green
// and blue of 1 each and comes out 8, 8, 8, while 0x7FFF gives 255s. The second case shows the top
// bit (0x8000) does not reach the colour, and 0x7C00 is pure red. At 32 bits B, G, R, A becomes R,
// G, B with the fourth byte dropped, and descriptor 0x28 gives the same row order as 8. Type 100
// is read like type 2.
TEST(Tgatorgb, SixteenAndThirtyTwoBitVariants) {
    struct Case {
        std::uint8_t type, depth, descriptor;
        Bytes pixels;  // 1 × 2: bottom pixel first
        Bytes expected;
    } cases[] = {
        {2, 16, 0, {0x21, 0x04, 0xFF, 0x7F}, {255, 255, 255, 8, 8, 8}},
        {2, 16, 1, {0x00, 0x80, 0x00, 0x7C}, {255, 0, 0, 0, 0, 0}},
        {2, 32, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 6, 5, 3, 2, 1}},
        {2, 32, 0x28, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 6, 5, 3, 2, 1}},
        {100, 24, 0, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        TargaFixture s;
        s.type = c.type;
        s.width = 1;
        s.depth = c.depth;
        s.descriptor = c.descriptor;
        s.pixels = c.pixels;
        WriteFileBytes(dir.file("in.tga"), MakeTarga(s));
        ToolCapture capture;
        ASSERT_EQ(capture.run("tgatorgb", dir.file("in.tga") + " " + dir.file("out.rgb")), 0) << capture.text();
        // The streamed type, depth and descriptor name the failing case, since all cases share one
        // file name.
        EXPECT_EQ(ReadPicture(dir.file("out.rgb")).data, c.expected)
            << int(c.type) << " " << int(c.depth) << " " << int(c.descriptor);
    }
}

TEST(Tgatorgb, PlainFilesLargerThanOneReadAreReadWhole) {
    TempDir dir;
    TargaFixture s;
    s.width = 2000;
    s.height = 301;  // 4000 bytes a line: several blocks, the last one partly filled
    s.depth = 16;
    // 2000 × 301 × 2 comes to 1,204,000 bytes of pixel data.
    s.pixels.resize(std::size_t{s.width} * s.height * 2);
    // Adding i / 4000, the line number, shifts the byte pattern from one line to the next. A line
    // that was dropped, repeated or read out of order would therefore change the output.
    for (std::size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 4000);
    WriteFileBytes(dir.file("in.tga"), MakeTarga(s));
    ToolCapture capture;
    ASSERT_EQ(capture.run("tgatorgb", dir.file("in.tga") + " " + dir.file("out.rgb")), 0) << capture.text();
    Bytes expected(std::size_t{s.width} * s.height * 3);
    // The expected bytes come from the library's own TargaPixelsToRgb888. This case therefore
    // checks that the tool reads the whole file, while the colour conversion itself is pinned down
    // by the cases above.
    ASSERT_TRUE(TargaPixelsToRgb888(s.pixels, s.width, s.height, 16, expected));
    EXPECT_EQ(ReadPicture(dir.file("out.rgb")).data, expected);
}

TEST(Tgatorgb, ExpandsRunLengthInMemory) {
    TempDir dir;
    TargaFixture s;
    // 0x83 has the run bit set and a count of 3 + 1, so B, G, R 10, 20, 30 (output 30, 20, 10)
    // fills the three bottom pixels and the first top one. 0x02 is a raw packet of 2 + 1 pixels:
    // 1, 2, 3 and 4, 5, 6 fill the top row, and 7, 8, 9 are left over.
    s.type = 10;
    s.width = 3;
    s.height = 2;
    // Bottom row: a 0x83 run (four pixels) that reaches past the row into the top row; then a
    // raw packet of three pixels of which only two fit.
    s.pixels = {0x83, 10, 20, 30, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    WriteFileBytes(dir.file("in.tga"), MakeTarga(s));
    const auto cwdBefore = std::filesystem::current_path();
    // Running inside the temporary directory with relative names means a work file named temp.cg
    // would be created here, where the check below can see it.
    std::filesystem::current_path(dir.path());
    ToolCapture capture;
    const int status = capture.run("tgatorgb", "in.tga out.rgb");
    const bool fixedName = std::filesystem::exists(dir.file("temp.cg"));
    // The directory is restored before the ASSERT, because a failing ASSERT returns at once and
    // would leave later tests running in this temporary directory.
    std::filesystem::current_path(cwdBefore);
    ASSERT_EQ(status, 0) << capture.text();
    EXPECT_FALSE(fixedName);
    // The extra "CSAVE file" line is what marks the run-length path in the output.
    EXPECT_EQ(capture.text(),
              "reading inputfile...\nwidth = 3, height =2, depth = 24\n"
              "CSAVE file - expanding run length data...\nconverting...\n");
    // The output is top row first: the run colour, then 3, 2, 1 and 6, 5, 4, followed by three
    // run-colour pixels for the bottom row.
    EXPECT_EQ(ReadPicture(dir.file("out.rgb")).data,
              (Bytes{30, 20, 10, 3, 2, 1, 6, 5, 4, 30, 20, 10, 30, 20, 10, 30, 20, 10}));
}

// One failing input together with the exact text expected. With perror false, the whole capture
// must equal expected.
struct MalformedCase {
    const char* what;
    Bytes file;
    std::string expected;  // the whole text before the tool's name line
    bool perror = true;    // ends through ToolPerror (name and error text follow)
};

TEST(Tgatorgb, MalformedFilesGiveTheirMessagesAndFail) {
    const std::string reading = "reading inputfile...\n";
    const std::string size24 = "width = 2, height =2, depth = 24\n";
    const std::string converting = "converting...\n";
    auto targa = [](auto edit) {
        TargaFixture s;
        s.pixels = Bytes(12, 1);
        edit(s);
        return MakeTarga(s);
    };
    auto cut = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // The file is cut at 17 bytes, one short of the 18-byte header. The expected text shows width,
    // height and depth are printed before the missing last byte turns into a Read Error.
    const Bytes seventeen = cut(targa([](TargaFixture&) {}), 17);
    // Only the first three bytes are present, with type 1. The type is refused as Bad file format
    // before any size is printed, while the empty case fails with Read Error because not even the
    // type is there.
    const Bytes typeOnly = cut(targa([](TargaFixture& s) { s.type = 1; }), 3);
    // In "map past the end", 4000 entries of 24 bits claim 12,000 map bytes and none follow. In
    // "huge plain", 65535 × 65535 × 3 bytes are claimed against 12 present. Both print
    // "converting..." and then fail with Read Error. The run-length cases end with the "Can't
    // expand" line instead of going through ToolPerror. In "runs ending early", 0x81 gives two
    // pixels and 0x00 starts a one-pixel raw packet with no bytes behind it, leaving the 2 × 2
    // image short.
    const MalformedCase cases[] = {
        {"empty", {}, reading + ReportText("Read Error")},
        {"grey type", typeOnly, reading + ReportText("Bad file format")},
        {"cut in the header", seventeen, reading + size24 + ReportText("Read Error")},
        {"depth 8", targa([](TargaFixture& s) { s.depth = 8; }), reading + "width = 2, height =2, depth = 8\n" + ReportText("Bad file format")},
        {"top-left 24-bit", targa([](TargaFixture& s) { s.descriptor = 0x20; }), reading + size24 + ReportText("Bad file format")},
        {"colour-mapped", targa([](TargaFixture& s) { s.type = 1; }), reading + ReportText("Bad file format")},
        {"short pixels", targa([](TargaFixture& s) { s.pixels.resize(11); }), reading + size24 + converting + ReportText("Read Error")},
        {"ID past the end", cut(targa([](TargaFixture& s) { s.id = Bytes(200, 0); }), 30),
         reading + size24 + converting + ReportText("Read Error")},
        {"map past the end", targa([](TargaFixture& s) { s.mapType = 1; s.mapLength = 4000; s.mapEntrySize = 24; }),
         reading + size24 + converting + ReportText("Read Error")},
        {"huge plain", targa([](TargaFixture& s) { s.width = s.height = 65535; }),
         reading + "width = 65535, height =65535, depth = 24\n" + converting + ReportText("Read Error")},
        {"huge run-length", targa([](TargaFixture& s) { s.type = 10; s.width = s.height = 65535; s.depth = 32; }),
         reading + "width = 65535, height =65535, depth = 32\nCSAVE file - expanding run length data...\n"
                   "Can't expand rl data, error number 0\n", false},
        {"runs ending early", targa([](TargaFixture& s) { s.type = 10; s.pixels = {0x81, 1, 2, 3, 0x00}; }),
         reading + size24 + "CSAVE file - expanding run length data...\nCan't expand rl data, error number 0\n", false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WriteFileBytes(dir.file("bad.tga"), c.file);
        // Removing the output first ensures the existence check below reflects this case alone,
        // not a file left by an earlier one.
        std::filesystem::remove(dir.file("out.rgb"));
        ToolCapture capture;
        EXPECT_EQ(capture.run("tgatorgb", dir.file("bad.tga") + " " + dir.file("out.rgb")), -1) << c.what;
        // For ToolPerror cases, the tool's name line is part of the expected prefix, and only the
        // error text after it is left uncompared.
        const std::string expected = c.perror ? c.expected + "tgatorgb\n" : c.expected;
        if (c.perror) EXPECT_EQ(capture.text().substr(0, expected.size()), expected) << c.what;
        else EXPECT_EQ(capture.text(), expected) << c.what;
        // A failed conversion must leave no output file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.rgb"))) << c.what;
    }
}

TEST(Tgatorgb, MissingSourceIsAnOpenError) {
    TempDir dir;
    ToolCapture capture;
    EXPECT_EQ(capture.run("tgatorgb", dir.file("none.tga") + " " + dir.file("out.rgb")), -1);
    // 57 is the length of the three expected lines (21 + 21 + 15 characters); the error text after
    // them is not compared.
    EXPECT_EQ(capture.text().substr(0, 57), "reading inputfile...\nSomething went wrong\n==> Open error\n");
}

// ---- rgbtotga

void WriteRgb(const std::string& name, int width, int height, const Bytes& pixels) {
    // Writes an Rgb888 image with rows top first and three bytes R, G, B per pixel, which is how
    // the expectations in these tests read it.
    ASSERT_EQ(ImageWriteRgb888(name.c_str(), width, height, pixels), 0);
}

TEST(Rgbtotga, WritesSixteenAndThirtyTwoBitFilesBottomRowFirst) {
    TempDir dir;
    // 1 × 2: top (255, 128, 7), bottom (0, 0, 255).
    WriteRgb(dir.file("in.rgb"), 1, 2, {255, 128, 7, 0, 0, 255});
    // These are the 18 header bytes: type 2 at offset 2, no ID or map, width 1 and height 2 as
    // little-endian words at offsets 12 and 14, depth 16 at offset 16, and descriptor 0.
    const Bytes header16 = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 16, 0};
    Bytes expected16 = header16;
    // The bottom pixel (0, 0, 255) keeps five bits per channel as 0x001F, stored 1F 00. The top
    // pixel (255, 128, 7) gives red 31, green 16 and blue 0, that is 0x7E00, stored 00 7E.
    expected16.insert(expected16.end(), {0x1F, 0x00, 0x00, 0x7E});
    Bytes expected32 = header16;
    // Offset 16 is the depth byte, the only header difference between the two files.
    expected32[16] = 32;
    // 32-bit pixels are B, G, R plus a fourth byte written as 0, bottom pixel first.
    expected32.insert(expected32.end(), {0xFF, 0, 0, 0, 0x07, 0x80, 0xFF, 0x00});

    ToolCapture capture;
    ASSERT_EQ(capture.run("rgbtotga", dir.file("in.rgb") + " " + dir.file("out.tga")), 0) << capture.text();
    // This size line ends with a space before the line feed, unlike the one tgatorgb prints.
    EXPECT_EQ(capture.text(), "reading rgb interlaced image...\nwriting vista image...\nwidth = 1, height =2, depth = 16 \n");
    EXPECT_EQ(ReadFileBytes(dir.file("out.tga")), expected16);

    ASSERT_EQ(capture.run("rgbtotga", "-d=32 " + dir.file("in.rgb") + " " + dir.file("out.tga")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("out.tga")), expected32);
    // The "-d32" form works as well as "-d=32", and the option may also stand between the source
    // and the destination.
    ASSERT_EQ(capture.run("rgbtotga", dir.file("in.rgb") + " -d32 " + dir.file("out.tga")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("out.tga")), expected32);
    // Every call starts from 16 bits.
    ASSERT_EQ(capture.run("rgbtotga", dir.file("in.rgb") + " " + dir.file("out.tga")), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("out.tga")), expected16);
}

TEST(Rgbtotga, RefusesOtherDepthsBeforeWriting) {
    TempDir dir;
    WriteRgb(dir.file("in.rgb"), 1, 1, {1, 2, 3});
    // "-d24", "-d" and "-d=8" all fail the same way: the usage text, then a message naming the
    // option letter rather than its value, with no output written.
    for (const char* option : {"-d24", "-d", "-d=8"}) {
        ToolCapture capture;
        EXPECT_EQ(capture.run("rgbtotga", std::string(option) + " " + dir.file("in.rgb") + " " + dir.file("out.tga")), -1);
        EXPECT_EQ(capture.text(),
                  "Syntax:   rgbtotga {<dst888> <srctarga>}\nVersion:  %I% %G%  Kestrel\n"
                  "Function: Convert rgb888 images to targa format\nOptions:\n"
                  "    -d[=]n   number of bits per pixel = 16 or 32 (default 16)\n"
                  "rgbtotga: unvalid depth 'd'\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tga")));
    }
}

TEST(Rgbtotga, PixelDataCutShortIsAReadError) {
    TempDir dir;
    // 4 × 4 × 3 = 48 pixel bytes. Dropping the last 10 bytes still lets the file open, so the
    // shortfall shows up as a Read Error.
    WriteRgb(dir.file("in.rgb"), 4, 4, Bytes(48, 9));
    Bytes file = ReadFileBytes(dir.file("in.rgb"));
    file.resize(file.size() - 10);
    WriteFileBytes(dir.file("in.rgb"), file);
    ToolCapture capture;
    EXPECT_EQ(capture.run("rgbtotga", dir.file("in.rgb") + " " + dir.file("out.tga")), -1);
    EXPECT_NE(capture.text().find(ReportText("Read Error") + "rgbtotga\n"), std::string::npos) << capture.text();
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tga")));
}

TEST(Rgbtotga, RefusesSourcesThatAreNotRgb888) {
    TempDir dir;
    ClutTable clut{};
    clut[0] = {1, 1, 2, 3};
    ASSERT_EQ(ImageWriteClut8(dir.file("in.cl8").c_str(), 4, 1, clut, Bytes(4, 0)), 0);
    WriteFileBytes(dir.file("junk"), {1, 2, 3, 4, 5});
    ToolCapture capture;
    // A clut image opens but has the wrong class, so it gives Bad file format. Five bytes of junk
    // do not open at all and give Open error.
    EXPECT_EQ(capture.run("rgbtotga", dir.file("in.cl8") + " " + dir.file("out.tga")), -1);
    EXPECT_NE(capture.text().find(ReportText("Bad file format") + "rgbtotga\n"), std::string::npos);
    // clear empties the captured text, so the search below sees only the second run's output.
    capture.clear();
    EXPECT_EQ(capture.run("rgbtotga", dir.file("junk") + " " + dir.file("out.tga")), -1);
    EXPECT_NE(capture.text().find(ReportText("Open error") + "rgbtotga\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tga")));
}

TEST(Rgbtotga, RoundTripsThroughTgatorgb) {
    TempDir dir;
    Bytes pixels(5 * 3 * 3);
    // Taken modulo 256, i * 37 + 11 spreads the 45 bytes over the range and varies their low three
    // bits, which the 16-bit path discards.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    WriteRgb(dir.file("in.rgb"), 5, 3, pixels);
    ToolCapture capture;
    // One call converts two pairs, each preceded by its own -d32. At 32 bits all 24 colour bits
    // survive, so back32 must equal the input exactly.
    ASSERT_EQ(capture.run("rgbtotga", "-d32 " + dir.file("in.rgb") + " " + dir.file("t32.tga") + " -d32 " +
                                          dir.file("in.rgb") + " " + dir.file("t32b.tga")),
              0);
    ASSERT_EQ(capture.run("tgatorgb", dir.file("t32.tga") + " " + dir.file("back32.rgb")), 0);
    EXPECT_EQ(ReadPicture(dir.file("back32.rgb")).data, pixels);
    ASSERT_EQ(capture.run("rgbtotga", dir.file("in.rgb") + " " + dir.file("t16.tga")), 0);
    ASSERT_EQ(capture.run("tgatorgb", dir.file("t16.tga") + " " + dir.file("back16.rgb")), 0);
    Bytes expected16 = pixels;
    // At 16 bits each channel keeps only its top five bits (v >> 3), and tgatorgb widens them back
    // through kFiveBitTable, so this lookup is the expected result.
    for (auto& v : expected16) v = kFiveBitTable[v >> 3];
    EXPECT_EQ(ReadPicture(dir.file("back16.rgb")).data, expected16);
}

// ---- visttocl

Bytes MapOf(unsigned length, std::uint8_t seed) {
    Bytes map;
    for (unsigned i = 0; i < length; ++i)
        map.insert(map.end(), {static_cast<std::uint8_t>(i + seed), static_cast<std::uint8_t>(i * 2), static_cast<std::uint8_t>(255 - i)});
    return map;
}

// Builds a type 1 colour-mapped 8-bit image whose 24-bit map covers indices first to first +
// length - 1. Its pixels cycle through those indices, so with first 120 and length 16 they run
// 120, 121, … 135, 120, …
TargaFixture VistaSpec(std::uint16_t first, std::uint16_t length, std::uint16_t width, std::uint16_t height) {
    TargaFixture s;
    s.type = 1;
    s.depth = 8;
    s.width = width;
    s.height = height;
    s.mapType = 1;
    s.mapFirst = first;
    s.mapLength = length;
    s.mapEntrySize = 24;
    s.map = MapOf(length, 0);
    // Indices are stored in one byte, so callers keep first + length at or below 256.
    for (unsigned i = 0; i < unsigned{width} * height; ++i) s.pixels.push_back(static_cast<std::uint8_t>(first + i % length));
    return s;
}

TEST(Visttocl, ColourCountChoosesClut7OrClut8) {
    struct Case {
        std::uint16_t first, length;
        ImageClass imageClass;
    } cases[] = {{0, 128, ImageClass::Clut7}, {0, 129, ImageClass::Clut8}, {120, 16, ImageClass::Clut8}, {0, 256, ImageClass::Clut8}};
    TempDir dir;
    for (const auto& c : cases) {
        WriteFileBytes(dir.file("in.tga"), MakeTarga(VistaSpec(c.first, c.length, 4, 2)));
        ToolCapture capture;
        ASSERT_EQ(capture.run("visttocl", dir.file("in.tga") + " " + dir.file("out.cl")), 0) << capture.text();
        EXPECT_EQ(capture.text(),
                  "reading color-mapped image...\nwidth = 4, height =2, depth = 8\n"
                  "converting to our clut image...\nwriting clut image...\n");
        const Picture p = ReadPicture(dir.file("out.cl"));
        EXPECT_EQ(p.imageClass, c.imageClass) << c.length;
        // clutCount equals the map length, not the highest index plus one.
        EXPECT_EQ(p.clutCount, c.length);
        // Entry k of the map lands at index first + k, and every index outside the map must be
        // marked absent.
        for (unsigned i = 0; i < 256; ++i) {
            const bool inMap = i >= c.first && i < unsigned{c.first} + c.length;
            ASSERT_EQ(p.clut[i].present, inMap ? 1 : 0) << i;
            if (inMap) {
                const unsigned k = i - c.first;
                EXPECT_EQ(p.clut[i], (ClutEntry{1, static_cast<std::uint8_t>(255 - k), static_cast<std::uint8_t>(k * 2),
                                                static_cast<std::uint8_t>(k)}));
            }
        }
    }
}

TEST(Visttocl, TenPixelRowsArePaddedAndUpright) {
    TempDir dir;
    TargaFixture s = VistaSpec(0, 4, 10, 2);
    for (int i = 0; i < 20; ++i) s.pixels[i] = static_cast<std::uint8_t>(i < 10 ? 1 : 2);  // bottom row 1s
    WriteFileBytes(dir.file("in.tga"), MakeTarga(s));
    ToolCapture capture;
    ASSERT_EQ(capture.run("visttocl", dir.file("in.tga") + " " + dir.file("out.cl")), 0) << capture.text();
    const Picture p = ReadPicture(dir.file("out.cl"));
    // Ten pixels per row are stored in 12-byte lines whose last two bytes are 0. Rows come out top
    // first, so the 2s of the file's second row come before the 1s of its first.
    EXPECT_EQ(p.lineSize, 12);
    EXPECT_EQ(p.data, (Bytes{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
}

TEST(Visttocl, EachCallStartsWithAnEmptyTable) {
    TempDir dir;
    WriteFileBytes(dir.file("big.tga"), MakeTarga(VistaSpec(0, 256, 4, 1)));
    WriteFileBytes(dir.file("small.tga"), MakeTarga(VistaSpec(0, 16, 4, 1)));
    ToolCapture capture;
    ASSERT_EQ(capture.run("visttocl", dir.file("big.tga") + " " + dir.file("a.cl")), 0);
    // Converting a 256-entry map first and then a 16-entry one shows that no entries from the
    // first table carry over; any that did would raise b.cl's count and class.
    ASSERT_EQ(capture.run("visttocl", dir.file("small.tga") + " " + dir.file("b.cl")), 0);
    const Picture p = ReadPicture(dir.file("b.cl"));
    EXPECT_EQ(p.clutCount, 16);
    EXPECT_EQ(p.imageClass, ImageClass::Clut7);
}

TEST(Visttocl, ReadsSixteenAndThirtyTwoBitMaps) {
    TempDir dir;
    TargaFixture s = VistaSpec(0, 2, 4, 1);
    s.mapEntrySize = 16;
    // As little-endian 16-bit words, 0x7C00 is red 31 and 0x001F is blue 31, each widened to 255.
    s.map = {0x00, 0x7C, 0x1F, 0x00};
    WriteFileBytes(dir.file("m16.tga"), MakeTarga(s));
    s.mapEntrySize = 32;
    // 32-bit entries are B, G, R plus a fourth byte, here 9, which does not reach the clut.
    s.map = {0, 0, 255, 9, 255, 0, 0, 9};
    WriteFileBytes(dir.file("m32.tga"), MakeTarga(s));
    for (const char* name : {"m16.tga", "m32.tga"}) {
        ToolCapture capture;
        ASSERT_EQ(capture.run("visttocl", dir.file(name) + " " + dir.file("out.cl")), 0) << name << capture.text();
        const Picture p = ReadPicture(dir.file("out.cl"));
        EXPECT_EQ(p.clut[0], (ClutEntry{1, 255, 0, 0})) << name;
        EXPECT_EQ(p.clut[1], (ClutEntry{1, 0, 0, 255})) << name;
        // With two map entries, VistaSpec's pixels alternate 0 and 1.
        EXPECT_EQ(p.data, (Bytes{0, 1, 0, 1})) << name;
    }
}

TEST(Visttocl, MalformedFilesGiveTheirMessagesAndFail) {
    const std::string reading = "reading color-mapped image...\n";
    const std::string size = "width = 4, height =2, depth = 8\n";
    auto vista = [](auto edit) {
        TargaFixture s = VistaSpec(0, 4, 4, 2);
        edit(s);
        return MakeTarga(s);
    };
    // "map past 256" claims entries 253 to 256, one beyond the last index. "map cut short" claims
    // 100 entries, or 300 bytes, when only 12 map bytes follow. Unlike tgatorgb, "huge" fails
    // right after the size line, without a "converting..." line.
    const MalformedCase cases[] = {
        {"empty", {}, reading + ReportText("Read Error")},
        {"true colour", vista([](TargaFixture& s) { s.type = 2; }), reading + ReportText("Bad file format")},
        {"run-length", vista([](TargaFixture& s) { s.type = 9; }), reading + ReportText("Bad file format")},
        {"depth 16", vista([](TargaFixture& s) { s.depth = 16; }), reading + "width = 4, height =2, depth = 16\n" + ReportText("Bad file format")},
        {"top-left", vista([](TargaFixture& s) { s.descriptor = 0x20; }), reading + size + ReportText("Bad file format")},
        {"map past 256", vista([](TargaFixture& s) { s.mapFirst = 253; }), reading + size + ReportText("Bad file format")},
        {"8-bit map entries", vista([](TargaFixture& s) { s.mapEntrySize = 8; }), reading + size + ReportText("Bad file format")},
        {"map cut short", vista([](TargaFixture& s) { s.mapLength = 100; s.pixels.clear(); }), reading + size + ReportText("Read Error")},
        {"pixels cut short", vista([](TargaFixture& s) { s.pixels.pop_back(); }), reading + size + ReportText("Read Error")},
        {"huge", vista([](TargaFixture& s) { s.width = s.height = 65535; }),
         reading + "width = 65535, height =65535, depth = 8\n" + ReportText("Read Error")},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WriteFileBytes(dir.file("bad.tga"), c.file);
        std::filesystem::remove(dir.file("out.cl"));
        ToolCapture capture;
        EXPECT_EQ(capture.run("visttocl", dir.file("bad.tga") + " " + dir.file("out.cl")), -1) << c.what;
        // Every visttocl failure here goes through ToolPerror, so the name line is always expected
        // and the error text after it is left uncompared.
        const std::string expected = c.expected + "visttocl\n";
        EXPECT_EQ(capture.text().substr(0, expected.size()), expected) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.cl"))) << c.what;
    }
}

// ---- cltovist

TEST(Cltovist, WritesMapAndBottomFirstRows) {
    TempDir dir;
    ClutTable clut{};
    // Entry i is present with red i, green i ^ 0xFF and blue 7, so entry 200 has green 55.
    for (int i = 0; i < 256; ++i) clut[i] = {1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0xFF), 7};
    // 3 × 2, line size 4: top row 1 2 3, bottom row 4 5 6.
    ASSERT_EQ(ImageWriteClut8(dir.file("in.cl8").c_str(), 3, 2, clut, Bytes{1, 2, 3, 0, 4, 5, 6, 0}), 0);
    ToolCapture capture;
    ASSERT_EQ(capture.run("cltovist", dir.file("in.cl8") + " " + dir.file("out.tga")), 0) << capture.text();
    EXPECT_EQ(capture.text(), "reading clut image...\nwriting vista image...\nwidth = 3, height =2, depth = 8\n");
    const Bytes file = ReadFileBytes(dir.file("out.tga"));
    // The file holds 18 header bytes, 256 four-byte map entries and 6 pixel bytes.
    ASSERT_EQ(file.size(), 18u + 1024 + 6);
    // The header has a colour map flag (byte 1) and type 1, with the map starting at 0 and holding
    // 256 entries (bytes 5–6 as 0, 1) of 32 bits each. Then come width 3, height 2 and depth 8.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 18), (Bytes{0, 1, 1, 0, 0, 0, 1, 32, 0, 0, 0, 0, 3, 0, 2, 0, 8, 0}));
    // Map entries are written as B, G, R and a zero byte, so entry 200 is 7, 55, 200, 0.
    EXPECT_EQ(Bytes(file.begin() + 18 + 4 * 200, file.begin() + 18 + 4 * 201), (Bytes{7, 55, 200, 0}));
    // Only three bytes per row are written, with the padding dropped and the bottom row first.
    EXPECT_EQ(Bytes(file.end() - 6, file.end()), (Bytes{4, 5, 6, 1, 2, 3}));
}

TEST(Cltovist, RoundTripsThroughVisttoclAlsoWithAPaletteStartingAbove0) {
    TempDir dir;
    ClutTable clut{};
    for (int i = 120; i < 136; ++i) clut[i] = {1, static_cast<std::uint8_t>(i), 1, 2};
    const Bytes pixels = {120, 121, 135, 0, 130, 131, 132, 0};
    ASSERT_EQ(ImageWriteClut(dir.file("in.cl").c_str(), 3, 2, clut, pixels, 256, 8, 8, ImageType::CLUT8), 0);
    ToolCapture capture;
    ASSERT_EQ(capture.run("cltovist", dir.file("in.cl") + " " + dir.file("v.tga")), 0) << capture.text();
    // The map runs from 0 so that index 120 still means entry 120.
    EXPECT_EQ(ReadFileBytes(dir.file("v.tga")).size(), 18u + 136 * 4 + 6);
    ASSERT_EQ(capture.run("visttocl", dir.file("v.tga") + " " + dir.file("back.cl")), 0) << capture.text();
    const Picture p = ReadPicture(dir.file("back.cl"));
    // The read-back data match what was written, including the two 0 padding bytes.
    EXPECT_EQ(p.data, pixels);
    // Only the 16 used entries are compared; the entries below 120 in the written map are not
    // checked here.
    for (int i = 120; i < 136; ++i) EXPECT_EQ(p.clut[i], clut[i]) << i;
}

TEST(Cltovist, AClutFileWithoutPaletteIsAReadError) {
    TempDir dir;
    ClutTable clut{};
    clut[0] = {1, 1, 2, 3};
    ASSERT_EQ(ImageWriteClut8(dir.file("in.cl8").c_str(), 4, 1, clut, Bytes(4, 0)), 0);
    Bytes file = ReadFileBytes(dir.file("in.cl8"));
    const std::string text(file.begin(), file.end());
    // The palette chunk is found by searching the raw file bytes for its name.
    const auto at = text.find("PLTE");
    ASSERT_NE(at, std::string::npos);
    file[at + 3] = 'X';  // an unknown chunk now: stepped over, so no palette
    WriteFileBytes(dir.file("in.cl8"), file);
    ToolCapture capture;
    EXPECT_EQ(capture.run("cltovist", dir.file("in.cl8") + " " + dir.file("out.tga")), -1);
    // A clut image without a palette fails as a Read Error, and no output file is left.
    EXPECT_NE(capture.text().find(ReportText("Read Error") + "cltovist\n"), std::string::npos) << capture.text();
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tga")));
}

TEST(Cltovist, RefusesOtherClassesAndMissingFiles) {
    TempDir dir;
    ASSERT_EQ(ImageWriteRgb888(dir.file("in.rgb").c_str(), 1, 1, Bytes{1, 2, 3}), 0);
    ToolCapture capture;
    // An rgb888 source opens but is refused as Bad file format, while a missing source is an Open
    // error.
    EXPECT_EQ(capture.run("cltovist", dir.file("in.rgb") + " " + dir.file("out.tga")), -1);
    EXPECT_NE(capture.text().find(ReportText("Bad file format") + "cltovist\n"), std::string::npos);
    capture.clear();
    EXPECT_EQ(capture.run("cltovist", dir.file("none") + " " + dir.file("out.tga")), -1);
    EXPECT_NE(capture.text().find(ReportText("Open error") + "cltovist\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tga")));
}

// ---- the command line

TEST(TargaCommandLine, StatusFollowsTheTool) {
    TempDir dir;
    TargaFixture s;
    s.pixels = Bytes(12, 9);
    WriteFileBytes(dir.file("good.tga"), MakeTarga(s));
    // Three bytes with type 2 end inside the header, which gives a Read Error.
    WriteFileBytes(dir.file("bad.tga"), {0, 0, 2});
    // RunCli runs the whole program. A tool returning 0 exits 0, and one returning -1 exits 1, as
    // the good and bad runs show.
    auto ok = testing::RunCli("tgatorgb " + dir.file("good.tga") + " " + dir.file("out.rgb"));
    EXPECT_EQ(ok.status, 0) << ok.output;
    auto bad = testing::RunCli("tgatorgb " + dir.file("bad.tga") + " " + dir.file("out2.rgb"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("==> Read Error\ntgatorgb\n"), std::string::npos) << bad.output;
    // This converts the out.rgb written by the first run, so it relies on that run having
    // succeeded.
    auto tga = testing::RunCli("rgbtotga -d32 " + dir.file("out.rgb") + " " + dir.file("again.tga"));
    EXPECT_EQ(tga.status, 0) << tga.output;
    // "-?" prints only the three usage lines, without the Options section rgbtotga shows, and
    // exits 1.
    auto usage = testing::RunCli("visttocl -?");
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.output,
              "Syntax:   visttocl {<srcvist8> <dstclut> }\nVersion:  %I% %G%  Kestrel\n"
              "Function: Convert images from vist8 to our CLUT format\n");
}

}  // namespace
}  // namespace pixmill
