// The rud_ad driver through its export: type names, reports, results, names of the files
// written, and whole conversions between every pair of types.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pixmill/bridge/cdi_files.h"
#include "pixmill/bridge/gif_codec.h"
#include "pixmill/bridge/ilbm_codec.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill::rudad {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::ToolCapture;
using testing::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

// Builds the 256-entry RGB table shared by every test, 768 bytes where byte i is i × 3 + i / 256
// cut to 8 bits (i = 1 gives 3, i = 256 gives 769, which is 1). Because every GIF here uses this
// one table, the RGB888 check can look up each expected colour by pixel index.
std::array<std::uint8_t, 768> palette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 768; ++i) p[i] = std::uint8_t(i * 3 + i / 256);
    return p;
}

// Uses a fixed-seed generator, so the same arguments always give the same picture; each byte is
// rng() % colours, so values stay in [0, colours).
Bytes pixelsOf(std::uint16_t w, std::uint16_t h, unsigned colours, unsigned seed = 1) {
    std::mt19937 rng(seed);
    Bytes v(std::size_t(w) * h);
    for (auto& b : v) b = std::uint8_t(rng() % colours);
    return v;
}

void writeGif(const std::string& path, std::uint16_t w, std::uint16_t h, unsigned colours, const Bytes& pixels) {
    const Bytes file = WriteGif(w, h, std::uint16_t(colours), palette(), pixels.data());
    WriteFileBytes(path, {file.begin(), file.end()});
}

// A failed decode is only a non-fatal expectation failure, so the returned pixels may be empty and
// the caller's comparison then fails too.
Bytes gifPixels(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    GifPicture picture;
    ReadEvents events;
    EXPECT_TRUE(ReadGif(Bytes(bytes.begin(), bytes.end()), picture, events));
    return picture.pixels;
}

// With only the input type given, the tool prints the usage block, which lists six types with
// upper-case default extensions.
TEST(RudAd, UsageTextWhenTypesAreMissing) {
    ToolCapture capture;
    capture.run("rud_ad", "gif");
    EXPECT_EQ(capture.text(),
              "Usage: rud_ad input_type output_type [<file 1> ... <file n>]\n\n"
              "where input_type or output_type may be any of the following:\n"
              " name    default extension\n"
              " clut7   [.CL7]\n"
              " clut8   [.CL8]\n"
              " gif     [.GIF]\n"
              " lbm     [.LBM]\n"
              " pcx     [.PCX]\n"
              " rgb888  [.888]\n"
              "if no files are given, they must be supplied via the stdin\n\n");
}

// Type names are lower-cased before the check, and errors echo the lower-cased name. rgb888 is
// accepted as a destination but refused as a source. A bad choice returns -1, while a valid pair
// whose file "x" cannot be read returns 0 and prints nothing.
TEST(RudAd, TypeNamesAreCheckedInLowerCase) {
    struct Case {
        const char* command;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"BMP gif x", -1, "*** ERROR - invalid SOURCE choice:  bmp ***\n\n"},
        {"rgb888 gif x", -1, "*** ERROR - invalid SOURCE choice:  rgb888 ***\n\n"},
        {"gif TIFF x", -1, "*** ERROR - invalid DESTINATION choice:  tiff ***\n\n"},
        {"GIF Clut8", 0, ""},
        {"Pcx RGB888", 0, ""},
    };
    // A fresh capture per case keeps one command's text out of the next comparison.
    for (const Case& c : cases) {
        ToolCapture capture;
        EXPECT_EQ(capture.run("rud_ad", c.command), c.result) << c.command;
        EXPECT_EQ(capture.text(), c.text) << c.command;
    }
}

// The middle name "b" has no dot, so .GIF is added before opening it. The open fails and is
// counted as one file io error, and the returned 1 equals the total error count.
TEST(RudAd, MissingMiddleFileIsCountedAndTheOthersAreConverted) {
    TempDir dir;
    const Bytes pixels = pixelsOf(4, 2, 4);
    writeGif(dir.file("a.gif"), 4, 2, 4, pixels);
    writeGif(dir.file("c.gif"), 4, 2, 4, pixels);
    ToolCapture capture;
    const std::string a = dir.file("a.gif"), b = dir.file("b"), c = dir.file("c.gif");
    EXPECT_EQ(capture.run("rud_ad", "gif clut8 " + a + " " + b + " " + c), 1);
    // The loading line shows the path as given; the saving line shows it with its extension
    // stripped.
    const std::string expectedFile = "loading GIF file: %s\nwidth (4) x height (2) x colors (4)\n"
                                     "saving CLUT file: %s\nwidth (4) x height (2)\n\n";
    // Fills the two %s slots in order: first the input path, then the output name.
    auto one = [&](const std::string& in, const std::string& out) {
        std::string s = expectedFile;
        s.replace(s.find("%s"), 2, in);
        s.replace(s.find("%s"), 2, out);
        return s;
    };
    // The failed file prints its loading line, the open error naming b.GIF, and extra blank lines.
    // The summary appears once, after the last file.
    EXPECT_EQ(capture.text(), one(a, dir.file("a")) + "loading GIF file: " + b + "\n*** ERROR - Unable to open " + b +
                                  ".GIF ***\n\n\n" + one(c, dir.file("c")) +
                                  "\n--- Errors Detected ---\n0 memory errors\n1 file io errors\n1 total errors\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.CL8")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("c.CL8")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.CL8")));
    // The counts start again with every call.
    capture.clear();
    // A clean second run returns 0 and prints no summary, so earlier errors are not carried over.
    EXPECT_EQ(capture.run("rud_ad", "gif clut8 " + a), 0);
    EXPECT_EQ(capture.text().find("Errors Detected"), std::string::npos);
}

TEST(RudAd, OutputNameComesFromTheFilesOwnName) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "my.dir");
    const Bytes pixels = pixelsOf(4, 1, 2);
    writeGif(dir.file("pic.GIF"), 4, 1, 2, pixels);
    writeGif(dir.file("my.dir/sun.gif"), 4, 1, 2, pixels);
    writeGif(dir.file("my.dir/moon.GIF"), 4, 1, 2, pixels);
    ToolCapture capture;
    // No dot: the default extension is added to read and to write.
    EXPECT_EQ(capture.run("rud_ad", "gif clut8 " + dir.file("pic")), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("pic.CL8")));
    // A dotted directory neither stops the extension from being added nor redirects the output.
    EXPECT_EQ(capture.run("rud_ad", "gif pcx " + dir.file("my.dir/sun.gif") + " " + dir.file("my.dir/moon")), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("my.dir/sun.PCX")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("my.dir/moon.PCX")));
    // This name would appear if the path were cut at the first dot in the whole path.
    EXPECT_FALSE(std::filesystem::exists(dir.file("my.PCX")));
}

// 300 is already a multiple of four and 302 is not. Trace lines starting "source: " or "dest: "
// appear only when a row needs padding: six in all for three rows. Seeding with the width gives
// each picture different pixels.
TEST(RudAd, ClutRowsArePaddedToFourWithTraceLines) {
    TempDir dir;
    for (std::uint16_t width : {300, 302}) {
        const Bytes pixels = pixelsOf(width, 3, 16, width);
        const std::string name = dir.file("w" + std::to_string(width) + ".gif");
        writeGif(name, width, 3, 16, pixels);
        ToolCapture capture;
        ASSERT_EQ(capture.run("rud_ad", "gif clut8 " + name), 0);
        std::size_t traces = 0;
        for (const std::string& m : capture.messages()) traces += m.rfind("source: ", 0) == 0 || m.rfind("dest: ", 0) == 0;
        // Rounds up to a multiple of four: 302 + 3 = 305, and masking the low two bits gives 304;
        // 300 + 3 = 303, which masks to 300.
        const std::uint16_t line = std::uint16_t((width + 3) & ~3);
        EXPECT_EQ(traces, width == line ? 0u : 6u);
        const auto file = ReadFileBytes(dir.file("w" + std::to_string(width) + ".CL8"));
        CdiClutFile clut;
        ReadEvents events;
        ReadCdiClut(Bytes(file.begin(), file.end()), clut, events);
        EXPECT_EQ(clut.header.lineSize, line);
        // Image type 4 marks clut8, and the next test expects 5 for clut7. The entry count follows
        // the GIF's 16 colours.
        EXPECT_EQ(clut.header.imageType, 4);
        EXPECT_EQ(clut.paletteHeader.entries, 16);
        // Each stored row starts with the source row, and the bytes from width up to the line size
        // are zero.
        for (std::size_t y = 0; y < 3; ++y) {
            EXPECT_TRUE(std::equal(pixels.begin() + y * width, pixels.begin() + (y + 1) * width,
                                   clut.pixels.begin() + y * line));
            for (std::size_t x = width; x < line; ++x) EXPECT_EQ(clut.pixels[y * line + x], 0);
        }
    }
}

// The GIF has 256 colours, so the clut7 palette is cut to 128 entries. The warning appears between
// the saving line and the size line, and the pixel bytes are written unchanged even above 127.
TEST(RudAd, Clut7KeepsAtMost128EntriesAndWarns) {
    TempDir dir;
    const Bytes pixels = pixelsOf(8, 8, 256);
    writeGif(dir.file("p.gif"), 8, 8, 256, pixels);
    ToolCapture capture;
    EXPECT_EQ(capture.run("rud_ad", "gif clut7 " + dir.file("p.gif")), 0);
    EXPECT_NE(capture.text().find("saving CLUT file: " + dir.file("p") +
                                  "\n*** WARNING - original palette contains more than 128 colors\n"
                                  "width (8) x height (8)\n"),
              std::string::npos);
    const auto file = ReadFileBytes(dir.file("p.CL7"));
    CdiClutFile clut;
    ReadEvents events;
    ReadCdiClut(Bytes(file.begin(), file.end()), clut, events);
    EXPECT_EQ(clut.header.imageType, 5);
    EXPECT_EQ(clut.paletteHeader.entries, 128);
    EXPECT_EQ(clut.pixels, pixels);  // values above 127 stay
}

TEST(RudAd, UnknownIlbmChunkIsCountedAndTheFileStillLoads) {
    TempDir dir;
    BitmapHeader h;
    h.width = 3;
    h.height = 1;
    h.planes = 2;
    const Bytes pixels = {1, 2, 3};
    Bytes file = WriteIlbm(h, palette(), pixels.data());
    // Chunk id, big-endian length 1, one data byte, then a pad byte that keeps the chunk an even
    // length.
    const Bytes anno = {'A', 'N', 'N', 'O', 0, 0, 0, 1, 'x', 0};
    file.insert(file.end(), anno.begin(), anno.end());
    // The FORM size at bytes 4 to 7 is big-endian and counts everything after those eight bytes.
    // Rewriting it makes the reader walk into the appended chunk.
    const std::uint32_t size = std::uint32_t(file.size() - 8);
    file[4] = std::uint8_t(size >> 24), file[5] = std::uint8_t(size >> 16), file[6] = std::uint8_t(size >> 8),
    file[7] = std::uint8_t(size);
    WriteFileBytes(dir.file("x.lbm"), {file.begin(), file.end()});
    ToolCapture capture;
    // The unknown chunk counts as one error (result 1), yet the picture is still converted and
    // matches the source.
    EXPECT_EQ(capture.run("rud_ad", "lbm gif " + dir.file("x.lbm")), 1);
    EXPECT_NE(capture.text().find("*** ERROR - Unknown FORM type ANNO ***\n\n"), std::string::npos);
    EXPECT_EQ(gifPixels(dir.file("x.GIF")), pixels);
}

// A GIF with a wrong signature, a PCX of 200 identical bytes, and a missing clut8 file all return
// 0. None of them prints an error or writes an output file.
TEST(RudAd, SilentFailuresWriteNothingAndCountNothing) {
    TempDir dir;
    WriteFileBytes(dir.file("bad.gif"), {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0});
    WriteFileBytes(dir.file("bad.pcx"), std::vector<unsigned char>(200, 3));
    ToolCapture capture;
    EXPECT_EQ(capture.run("rud_ad", "gif pcx " + dir.file("bad.gif")), 0);
    EXPECT_EQ(capture.run("rud_ad", "pcx gif " + dir.file("bad.pcx")), 0);
    EXPECT_EQ(capture.run("rud_ad", "clut8 gif " + dir.file("none")), 0);  // not even "Unable to open"
    EXPECT_EQ(capture.text().find("ERROR"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.PCX")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.GIF")));
}

// 21846 × 3 = 65538 bytes per RGB line, just past 65535 (21845 × 3). The tool reports a conversion
// error but returns 0 and writes no .888 file.
TEST(RudAd, TooWideForAnRgb888LineIsAConversionErrorNotCounted) {
    TempDir dir;
    const Bytes pixels(21846, 1);
    writeGif(dir.file("wide.gif"), 21846, 1, 2, pixels);
    ToolCapture capture;
    EXPECT_EQ(capture.run("rud_ad", "gif rgb888 " + dir.file("wide.gif")), 0);
    EXPECT_NE(capture.text().find("*** ERROR - internal format conversion error  ***\n\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("wide.888")));
}

// A 37 × 11 picture with 100 colours gives odd widths for the clut padding. Each step reads the
// file the previous step wrote under its upper-case default extension. The final GIF equals the
// source, so any padding added along the way is dropped again.
TEST(RudAd, PicturesSurviveEveryPairOfTypes) {
    TempDir dir;
    const Bytes pixels = pixelsOf(37, 11, 100, 8);
    writeGif(dir.file("start.gif"), 37, 11, 100, pixels);
    ToolCapture capture;
    // gif -> lbm -> pcx -> clut8 -> clut7 -> gif, each step read back by the next.
    ASSERT_EQ(capture.run("rud_ad", "gif lbm " + dir.file("start.gif")), 0);
    ASSERT_EQ(capture.run("rud_ad", "lbm pcx " + dir.file("start.LBM")), 0);
    ASSERT_EQ(capture.run("rud_ad", "pcx clut8 " + dir.file("start.PCX")), 0);
    ASSERT_EQ(capture.run("rud_ad", "clut8 clut7 " + dir.file("start.CL8")), 0);
    ASSERT_EQ(capture.run("rud_ad", "clut7 gif " + dir.file("start.CL7")), 0);
    EXPECT_EQ(gifPixels(dir.file("start.GIF")), pixels);
    // And the RGB888 file holds each pixel's colour.
    ASSERT_EQ(capture.run("rud_ad", "gif rgb888 " + dir.file("start.GIF")), 0);
    const auto rgb = ReadFileBytes(dir.file("start.888"));
    // 84 bytes before the pixels, 37 × 11 × 3 = 1221 pixel bytes, and one trailing byte: 1306 in
    // all.
    ASSERT_EQ(rgb.size(), 84u + 37 * 11 * 3 + 1);
    const auto pal = palette();
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[84 + i * 3 + c], pal[pixels[i] * 3 + c]) << i;
}

TEST(RudAd, RunsFromTheCommandLineWithItsCountAsExitStatus) {
    TempDir dir;
    const Bytes pixels = pixelsOf(5, 4, 8);
    writeGif(dir.file("p.gif"), 5, 4, 8, pixels);
    // Runs the tool as its own process. Upper-case type names work here too, and the output
    // matches the in-process text.
    const auto ok = testing::RunCli("rud_ad GIF PCX " + dir.file("p.gif"));
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_EQ(ok.output, "loading GIF file: " + dir.file("p.gif") + "\nwidth (5) x height (4) x colors (8)\n" +
                             "saving PCX file: " + dir.file("p") + "\nwidth (5) x height (4)\n\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("p.PCX")));
    // The exit status is the error count: one missing file gives 1. A run with no arguments also
    // exits with 1.
    EXPECT_EQ(testing::RunCli("rud_ad pcx gif " + dir.file("missing")).status, 1);
    EXPECT_EQ(testing::RunCli("rud_ad").status, 1);
}

}  // namespace
}  // namespace pixmill::rudad
