// The tools cltorl7, rltocl, cl4torl3 and rl3tocl4 on small files made in the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pixmill/image/image.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"
#include "tests/tools/runlength/imag_bytes.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ImagFile;
using testing::MakeImag;
using testing::ToolCapture;

// The usage text that cltorl7 prints ahead of each option complaint, compared byte for byte.
constexpr const char* kCltorl7Usage =
    "Syntax:   cltorl7 [<opts>] {<srcclut> <dstrl7>}\n"
    "Version:  %I% %G%  Kestrel\n"
    "Function: Convert images from CLUT to RL7 format\n"
    "          Source images must use only the first 128 clut entries\n"
    "Options:\n"
    "  -t[=]n  CLUT entry used for background transparency (default 0)\n"
    "  -h[=]n  horizontal offset (default 0)\n"
    "  -v[=]n  vertical offset (default 0)\n"
    "  -s      maximum run = 127 (default 255)\n"
    "  -c      clip picture to 384 pixels (default is no clipping)\n";

// What ReadPicture returns; when the file does not open it keeps its defaults, class None and
// empty data.
struct Picture {
    ImageClass imageClass = ImageClass::None;
    int width = 0, height = 0;
    Bytes data;
    ClutTable clut{};
    int clutSize = 0;
};

// Reads any picture through the image library. Data is sized to the image's bank size and cleared
// when ImageReadData fails, so a read failure compares as empty data rather than as left-over
// bytes.
Picture ReadPicture(const std::string& path) {
    Picture p;
    ImageHandle image = ImageOpen(path.c_str());
    if (!image) return p;
    p.imageClass = ImageClassOf(*image);
    p.width = ImageWidth(*image);
    p.height = ImageHeight(*image);
    p.clutSize = ImageReadClut(*image, p.clut);
    p.data.resize(ImageBankSize(*image));
    if (ImageReadData(*image, p.data, {}) < 0) p.data.clear();
    return p;
}

void Write(const std::string& path, const ImagFile& file) { testing::WriteFileBytes(path, MakeImag(file)); }

// A CLUT7 picture from rows of pixels, padded to the line size with zeros.
ImagFile Clut(const std::vector<Bytes>& rows, int type = 5) {
    // Width comes from the first row, and every row is laid out at that row's line size. The
    // palette is 4 grey entries, which the tools report as clut size 4.
    ImagFile file;
    file.width = static_cast<int>(rows.at(0).size());
    file.height = static_cast<int>(rows.size());
    file.type = type;
    file.depth = 8;
    file.palette = testing::GreyPalette(4);
    // Line size is the width rounded up to a multiple of 4, so 6 pixels take 8 bytes, 2 of them
    // zeros.
    const std::size_t lineSize = (rows[0].size() + 3) / 4 * 4;
    for (const auto& row : rows) {
        file.data.insert(file.data.end(), row.begin(), row.end());
        file.data.resize(file.data.size() + lineSize - row.size());
    }
    return file;
}

ImagFile Coded(int width, int height, int type, const Bytes& coded) {
    ImagFile file;
    file.width = width;
    file.height = height;
    file.type = type;
    // Type 8 gets depth 8 and 4 palette entries, and is what rltocl decodes in these tests. Any
    // other type, such as 9 for rl3tocl4, gets depth 4 and 8 entries. The coded bytes are stored
    // unchanged.
    file.depth = type == 8 ? 8 : 4;
    file.palette = testing::GreyPalette(type == 8 ? 4 : 8);
    file.data = coded;
    return file;
}

TEST(Cltorl7Tool, CodesAPictureAndSaysSo) {
    testing::TempDir dir;
    Write(dir.file("in"), Clut({{1, 2, 2, 2, 3, 3}, {1, 2, 3, 9, 9, 9}}));
    ToolCapture capture;
    ASSERT_EQ(capture.run("cltorl7", dir.file("in") + " " + dir.file("out")), 0) << capture.text();
    // 2 lines of 8 bytes in 10 coded bytes: 1600 / 10 = 160.
    EXPECT_EQ(capture.text(),
              "reading clut image...\n"
              "width = 6, height = 2, clut size = 4\n"
              "converting to rl image...\n"
              "compession rate = 1 / 1.60\n"
              "Size of run length data 10\n"
              "writing rl image...\n");
    const Picture out = ReadPicture(dir.file("out"));
    EXPECT_EQ(out.imageClass, ImageClass::Rl7);
    EXPECT_EQ(out.width, 6);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.clutSize, 4);
    EXPECT_EQ(out.data, (Bytes{0x01, 0x82, 0x03, 0x83, 0x00, 0x01, 0x02, 0x03, 0x89, 0x00}));
}

TEST(Cltorl7Tool, WarnsOnceForIllegalValuesAndCodesThemWithBit7Cleared) {
    testing::TempDir dir;
    Write(dir.file("in"), Clut({{200, 5, 5}, {7, 200, 200}}, 4));
    ToolCapture capture;
    ASSERT_EQ(capture.run("cltorl7", dir.file("in") + " " + dir.file("out")), 0);
    const std::string text = capture.text();
    const std::string warning = "warning: found illegal values ( > 128 )\n";
    ASSERT_NE(text.find(warning), std::string::npos) << text;
    // Three illegal pixels across two lines must give a single warning, so the first and last
    // matches are at the same place.
    EXPECT_EQ(text.find(warning), text.rfind(warning));
    EXPECT_EQ(ReadPicture(dir.file("out")).data, (Bytes{72, 0x85, 0x00, 0x07, 0xC8, 0x00}));
}

TEST(Cltorl7Tool, ShortRunsAndClipping) {
    testing::TempDir dir;
    Bytes row(400, 7);
    row[398] = row[399] = 9;  // cut off by -c: the line is 384 sevens
    Write(dir.file("in"), Clut({row}));
    ToolCapture capture;
    // -c cuts the line to 384 pixels, all sevens, so the whole line is one run to the end with
    // count 0. The -s cap of 127 never comes into play.
    ASSERT_EQ(capture.run("cltorl7", "-s -c " + dir.file("in") + " " + dir.file("out")), 0);
    EXPECT_NE(capture.text().find("The (offset) image is wider than full screen -\n"
                                  " the resultant image will lose some data\n"),
              std::string::npos);
    const Picture out = ReadPicture(dir.file("out"));
    EXPECT_EQ(out.width, 400);  // the source's width is kept under -c
    EXPECT_EQ(out.data, (Bytes{0x87, 0x00}));

    // Each option ends its group: "-sc" is -s alone. 398 sevens: 127 + 127 + 127 + 17, then the nines.
    capture.clear();
    ASSERT_EQ(capture.run("cltorl7", "-sc " + dir.file("in") + " " + dir.file("out")), 0);
    EXPECT_EQ(capture.text().find("wider than full screen"), std::string::npos);
    // Without clipping, pixel 398 takes the value of 399, both nines, and the two end the line as
    // 0x89 0x00.
    EXPECT_EQ(ReadPicture(dir.file("out")).data, (Bytes{0x87, 0x7F, 0x87, 0x7F, 0x87, 0x7F, 0x87, 0x11, 0x89, 0x00}));
}

TEST(Cltorl7Tool, OffsetModePlacesThePictureOnTheCanvas) {
    testing::TempDir dir;
    std::vector<Bytes> rows(100, Bytes(100, 9));
    Write(dir.file("in"), Clut(rows));
    ToolCapture capture;
    // -t=300 is entry 44.
    ASSERT_EQ(capture.run("cltorl7", "-h=10 -t=300 " + dir.file("in") + " " + dir.file("rl")), 0) << capture.text();
    // With an offset, cltorl7 codes the whole 384 x 240 canvas rather than the 100 x 100 picture.
    const Picture coded = ReadPicture(dir.file("rl"));
    EXPECT_EQ(coded.width, 384);
    EXPECT_EQ(coded.height, 240);
    ASSERT_EQ(capture.run("rltocl", dir.file("rl") + " " + dir.file("back")), 0) << capture.text();
    const Picture back = ReadPicture(dir.file("back"));
    ASSERT_EQ(back.imageClass, ImageClass::Clut7);
    ASSERT_EQ(back.data.size(), 384u * 240u);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 384; ++x) {
            const bool inside = y < 100 && x >= 10 && x < 110;
            // Every pixel outside the placed picture decodes as the transparent entry.
            ASSERT_EQ(back.data[y * 384 + x], inside ? 9 : 44) << x << "," << y;
        }
}

TEST(Cltorl7Tool, OffsetRowsThatDoNotFitAreCutAndWarnedAbout) {
    testing::TempDir dir;
    Bytes row(300);
    // Values cycle 1, 2, 3, so no pixel equals the default transparent entry 0.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(1 + i % 3);
    Write(dir.file("in"), Clut({row, row}));
    ToolCapture capture;
    ASSERT_EQ(capture.run("cltorl7", "-h=200 -v=1 " + dir.file("in") + " " + dir.file("rl")), 0);
    EXPECT_NE(capture.text().find("wider than full screen"), std::string::npos);
    ASSERT_EQ(capture.run("rltocl", dir.file("rl") + " " + dir.file("back")), 0);
    const Picture back = ReadPicture(dir.file("back"));
    // Two rows at row offset 1 give 241 canvas rows.
    ASSERT_EQ(back.data.size(), 384u * 241u);
    for (int y = 0; y < 241; ++y)
        for (int x = 0; x < 384; ++x) {
            std::uint8_t want = 0;
            // Only columns 200 to 383 fit, holding row pixels 0 to 183. Column 382 shows row[183]
            // because each 384-pixel canvas line is coded with its second-to-last pixel taking the
            // last one's value.
            if ((y == 1 || y == 2) && x >= 200) want = row[x == 382 ? 183 : x - 200];
            ASSERT_EQ(back.data[y * 384 + x], want) << x << "," << y;
        }
}

TEST(Cltorl7Tool, RefusesBadOptionValues) {
    testing::TempDir dir;
    Write(dir.file("in"), Clut({{1, 2}}));
    struct Case {
        const char* options;
        const char* complaint;
    };
    const Case cases[] = {
        {"-t=128", "cltorl7: bad transparent clut value\n"},
        {"-t-1", "cltorl7: bad transparent clut value\n"},
        {"-h=5 -v=-3", "cltorl7: offsets must not be negative\n"},
        {"-h=-1", "cltorl7: offsets must not be negative\n"},
        {"-v=65296", "cltorl7: vertical offset too large\n"},
    };
    for (const auto& c : cases) {
        ToolCapture capture;
        // Each bad value makes the tool return -1, print the usage text followed by the complaint,
        // and create no output file.
        EXPECT_EQ(capture.run("cltorl7", std::string(c.options) + " " + dir.file("in") + " " + dir.file("out")), -1);
        EXPECT_EQ(capture.text(), std::string(kCltorl7Usage) + c.complaint) << c.options;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << c.options;
    }
}

TEST(Cltorl7Tool, RefusesSourcesItCannotCode) {
    testing::TempDir dir;
    // Height 0 with no data leaves only the palette, width 0 keeps its data, and shortData holds 6
    // bytes where two 4-byte lines need 8.
    ImagFile paletteOnly = Clut({{1}});
    paletteOnly.height = 0;
    paletteOnly.data.clear();
    ImagFile noColumns = Clut({{1}});
    noColumns.width = 0;
    ImagFile shortData = Clut({{1, 2, 3, 4}, {1, 2, 3, 4}});
    shortData.data.resize(6);
    struct Case {
        const char* what;
        ImagFile file;
        const char* report;
    };
    const Case cases[] = {
        {"palette only", paletteOnly, "Bad file format\n"},
        {"width 0", noColumns, "Bad file format\n"},
        {"not a CLUT picture", Coded(4, 1, 8, {0x81, 0x00}), "Bad file format\n"},
        {"data shorter than the lines", shortData, "Read Error\n"},
    };
    for (const auto& c : cases) {
        Write(dir.file("in"), c.file);
        ToolCapture capture;
        EXPECT_EQ(capture.run("cltorl7", dir.file("in") + " " + dir.file("out")), -1) << c.what;
        // Each report is followed by a line holding the tool's name.
        EXPECT_NE(capture.text().find(std::string(c.report) + "cltorl7\n"), std::string::npos)
            << c.what << ": " << capture.text();
    }
    ToolCapture capture;
    EXPECT_EQ(capture.run("cltorl7", dir.file("missing") + " " + dir.file("out")), -1);
    // rfind from position 0 checks that the text starts with these lines.
    EXPECT_EQ(capture.text().rfind("reading clut image...\nOpen error\ncltorl7\n", 0), 0u) << capture.text();
}

TEST(RltoclTool, DecodesAndSaysSo) {
    testing::TempDir dir;
    Write(dir.file("in"), Coded(6, 2, 8, {0x01, 0x82, 0x03, 0x83, 0x00, 0x84, 0x03, 0x85, 0x00}));
    ToolCapture capture;
    ASSERT_EQ(capture.run("rltocl", dir.file("in") + " " + dir.file("out")), 0) << capture.text();
    // 16 image bytes over 9 coded bytes.
    EXPECT_EQ(capture.text(),
              "reading rl image...\n"
              "compession rate = 1/1.77\n"
              "converting to clut image...\n"
              "writing clut image...\n");
    const Picture out = ReadPicture(dir.file("out"));
    EXPECT_EQ(out.imageClass, ImageClass::Clut7);
    EXPECT_EQ(out.clutSize, 4);
    // Each decoded line is padded with zeros to its 8-byte line size. 16 / 9 is 1.777..., which is
    // printed above as 1.77.
    EXPECT_EQ(out.data, (Bytes{1, 2, 2, 2, 3, 3, 0, 0, 4, 4, 4, 5, 5, 5, 0, 0}));
}

// Corrupt run-length data: the documented abort, no destination written over.
TEST(RltoclTool, AbortsOnIncorrectData) {
    testing::TempDir dir;
    ImagFile lyingSize = Coded(4, 1, 8, {0x85, 0x00});
    // The IDAT size points far past the end of the file, which the tool reports as a read error.
    lyingSize.dataSizeField = 0xFFFFFFF0u;
    ImagFile noData = Coded(4, 1, 8, {});
    // An IDAT chunk with size 0 and no bytes.
    noData.forceData = true;
    struct Case {
        const char* what;
        ImagFile file;
        const char* ending;
    };
    // Decoding errors end in the "incorrect format" abort, while a bad size or a missing or wrong
    // chunk ends in "Something went wrong" with the library's report. A 65535 x 65535 picture with
    // only two coded bytes must also be refused.
    const Case cases[] = {
        {"run past the line", Coded(4, 1, 8, {0x85, 0x05}), "conversion aborted: incorrect format\nrltocl\n"},
        {"pixel past the line", Coded(2, 1, 8, {1, 2, 3, 0x80, 0}), "conversion aborted: incorrect format\nrltocl\n"},
        {"data ends inside a line", Coded(4, 2, 8, {0x85, 0x00, 0x01, 0x02}),
         "conversion aborted: incorrect format\nrltocl\n"},
        {"data too short for the lines", Coded(4, 2, 8, {0x85, 0x00, 0x01}),
         "conversion aborted: incorrect format\nrltocl\n"},
        {"huge picture, little data", Coded(65535, 65535, 8, {0x85, 0x00}),
         "conversion aborted: incorrect format\nrltocl\n"},
        {"data size past the file", lyingSize, "Something went wrong\n==> Read Error\nrltocl\n"},
        {"no coded data", noData, "Something went wrong\n==> Bad file format\nrltocl\n"},
        {"not RL7", Clut({{1, 2}}), "Something went wrong\n==> Bad file format\nrltocl\n"},
    };
    for (const auto& c : cases) {
        Write(dir.file("in"), c.file);
        // The destination exists beforehand with three bytes, which must still be there
        // afterwards.
        testing::WriteFileBytes(dir.file("out"), {1, 2, 3});
        ToolCapture capture;
        EXPECT_EQ(capture.run("rltocl", dir.file("in") + " " + dir.file("out")), -1) << c.what;
        EXPECT_NE(capture.text().find(c.ending), std::string::npos) << c.what << ": " << capture.text();
        EXPECT_EQ(testing::ReadFileBytes(dir.file("out")), (Bytes{1, 2, 3})) << c.what;
    }
}

TEST(Cl4torl3Tool, CodesAndWarnsAboutPixelsAbove7) {
    testing::TempDir dir;
    ImagFile file;
    file.width = 8;  // CLUT4 line size 4
    file.height = 2;
    file.type = 6;
    file.depth = 4;
    file.palette = testing::GreyPalette(16);
    file.data = {0x91, 0x11, 0x22, 0x22, 0x12, 0x34, 0x34, 0x34};
    Write(dir.file("in"), file);
    ToolCapture capture;
    ASSERT_EQ(capture.run("cl4torl3", dir.file("in") + " " + dir.file("out")), 0) << capture.text();
    EXPECT_EQ(capture.text(),
              "reading clut4 image...\n"
              "width = 8, height = 2, clut size = 16\n"
              "converting to rl image...warning: found illegal values ( >7 )\n"
              "compession rate = 1 / 1.14\n"
              "Size of run length data 7\n"
              "writing rl3 image...\n");
    const Picture out = ReadPicture(dir.file("out"));
    EXPECT_EQ(out.imageClass, ImageClass::Bits3);
    EXPECT_EQ(out.clutSize, 8);
    // 8 image bytes over 7 coded bytes is 1.142..., printed as 1.14. The output reports 8 clut
    // entries, though the source has 16.
    EXPECT_EQ(out.data, (Bytes{0x91, 0x02, 0xA2, 0x00, 0x1A, 0xB4, 0x00}));
}

TEST(Cl4torl3Tool, RoundTripsThroughRl3tocl4) {
    testing::TempDir dir;
    ImagFile file;
    file.width = 801;  // line size 404: cut at 384 bytes
    file.height = 3;
    file.type = 6;
    file.depth = 4;
    file.palette = testing::GreyPalette(8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 404; ++x)
            file.data.push_back(x < 401 ? static_cast<std::uint8_t>(((x / 7 + y) % 8) << 4 | (x / 3 % 8)) : 0);
    Write(dir.file("in"), file);
    ToolCapture capture;
    ASSERT_EQ(capture.run("cl4torl3", dir.file("in") + " " + dir.file("rl")), 0) << capture.text();
    ASSERT_EQ(capture.run("rl3tocl4", dir.file("rl") + " " + dir.file("back")), 0) << capture.text();
    const Picture back = ReadPicture(dir.file("back"));
    ASSERT_EQ(back.imageClass, ImageClass::Clut4);
    EXPECT_EQ(back.width, 801);
    Bytes want = file.data;
    for (int y = 0; y < 3; ++y)
        for (int x = 382; x < 404; ++x) want[y * 404 + x] = file.data[y * 404 + 383];
    EXPECT_EQ(back.data, want);
}

TEST(Rl3tocl4Tool, AbortsOnIncorrectData) {
    testing::TempDir dir;
    // Type 9 at width 8 has a 4-byte line.
    ImagFile noData = Coded(8, 1, 9, {});
    noData.forceData = true;
    struct Case {
        const char* what;
        ImagFile file;
        const char* ending;
    };
    const Case cases[] = {
        {"run past the line", Coded(8, 1, 9, {0x85, 0x05}), "conversion aborted: incorrect format\nrl3tocl4\n"},
        {"data ends early", Coded(8, 1, 9, {0x11, 0x22}), "conversion aborted: incorrect format\nrl3tocl4\n"},
        {"no coded data", noData, "Something went wrong\n==> Bad file format\nrl3tocl4\n"},
        {"not RL3", Coded(4, 1, 8, {0x81, 0x00}), "Something went wrong\n==> Bad file format\nrl3tocl4\n"},
    };
    for (const auto& c : cases) {
        Write(dir.file("in"), c.file);
        ToolCapture capture;
        EXPECT_EQ(capture.run("rl3tocl4", dir.file("in") + " " + dir.file("out")), -1) << c.what;
        EXPECT_NE(capture.text().find(c.ending), std::string::npos) << c.what << ": " << capture.text();
        // Unlike the rltocl test, no destination exists beforehand, and none may be created.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out"))) << c.what;
    }
}

TEST(RunLengthCommandLine, ToolsRunThroughThePixmillProgram) {
    testing::TempDir dir;
    Write(dir.file("in"), Clut({{1, 2, 2, 2, 3, 3}}));
    // RunCli goes through the pixmill program rather than calling the tool directly.
    auto ok = testing::RunCli("cltorl7 " + dir.file("in") + " " + dir.file("rl"));
    EXPECT_EQ(ok.status, 0) << ok.output;
    ok = testing::RunCli("rltocl " + dir.file("rl") + " " + dir.file("back"));
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_EQ(ReadPicture(dir.file("back")).data, (Bytes{1, 2, 2, 2, 3, 3, 0, 0}));

    Write(dir.file("bad"), Coded(4, 1, 8, {0x85, 0x05}));
    const auto bad = testing::RunCli("rltocl " + dir.file("bad") + " " + dir.file("out"));
    // Through the program, a failed conversion gives status 1, whereas a direct run through
    // ToolCapture returns -1.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("conversion aborted: incorrect format\n"), std::string::npos) << bad.output;
    Write(dir.file("bad3"), Coded(8, 1, 9, {0x85, 0x05}));
    const auto bad3 = testing::RunCli("rl3tocl4 " + dir.file("bad3") + " " + dir.file("out"));
    EXPECT_EQ(bad3.status, 1);
    EXPECT_NE(bad3.output.find("conversion aborted: incorrect format\n"), std::string::npos) << bad3.output;
}

}  // namespace
}  // namespace pixmill
