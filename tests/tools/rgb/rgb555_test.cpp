// RGB555 coding and the tools 555torgb and rgbto555.
#include <gtest/gtest.h>

#include <array>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/tools/rgb/rgb555.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes one pixel given as its two bank bytes, a from the first bank and c from the second, by
// running the line converter over a line of width 1.
std::array<std::uint8_t, 3> ToRgb(std::uint8_t a, std::uint8_t c, bool bugged) {
    std::array<std::uint8_t, 3> rgb{};
    const std::uint8_t first[1] = {a}, second[1] = {c};
    Rgb555LineToRgb888(first, second, rgb, 1, bugged);
    return rgb;
}

// Encodes one RGB888 pixel into its first- and second-bank bytes the same way, passing nullptr as
// the converter's last argument.
std::pair<std::uint8_t, std::uint8_t> To555(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool bugged) {
    const std::uint8_t rgb[3] = {r, g, b};
    std::uint8_t first[1], second[1];
    Rgb888LineToRgb555(rgb, first, second, 1, bugged, nullptr);
    return {first[0], second[0]};
}

TEST(Rgb555Coding, KnownPixels) {
    // All-ones 0x7FFF has red, green and blue 31, each shifted up three bits to 248 with zeros
    // below; in 0x0005 only blue is set, 5 x 8 = 40.
    EXPECT_EQ(ToRgb(0x7F, 0xFF, false), (std::array<std::uint8_t, 3>{248, 248, 248}));
    EXPECT_EQ(ToRgb(0x00, 0x05, false)[2], 40);
    EXPECT_EQ(ToRgb(0x00, 0x05, true)[2], 72);  // blue 5 becomes 9
    EXPECT_EQ(ToRgb(0x81, 0x20, false), (std::array<std::uint8_t, 3>{0, 72, 0}));  // bit 15 is not read
    // Encoding keeps the top five bits: 8, 16, 24 give 1, 2, 3, so 1 << 10 | 2 << 5 | 3 = 0x0443.
    // Blue 0x28 is 5, which the bugged mode stores as 9.
    EXPECT_EQ(To555(255, 255, 255, false), (std::pair<std::uint8_t, std::uint8_t>{0x7F, 0xFF}));
    EXPECT_EQ(To555(8, 16, 24, false), (std::pair<std::uint8_t, std::uint8_t>{0x04, 0x43}));
    EXPECT_EQ(To555(0, 0, 0x28, true).second, 9);
    EXPECT_EQ(To555(0, 0, 0x28, false).second, 5);
}

// BlueExchange swaps bits 2 and 3 of a 5-bit blue value: where exactly one of them is set the
// value moves by 4, as 5 (00101) becomes 9 (01001), and every other value stays as it is.
TEST(Rgb555Coding, BlueExchangeSwapsBitsTwoAndThree) {
    for (int b = 0; b < 32; ++b) {
        int want = b;
        if ((b >= 4 && b <= 7) || (b >= 20 && b <= 23)) want = b + 4;
        if ((b >= 8 && b <= 11) || (b >= 24 && b <= 27)) want = b - 4;
        EXPECT_EQ(BlueExchange(std::uint8_t(b)), want) << b;
    }
}

// Decoding then encoding each of the 32768 codes must give the same two bytes in both modes: the
// decoded components are exact multiples of 8, and the blue exchange applied on both sides cancels
// itself.
TEST(Rgb555Coding, EveryCodeSurvivesTheRoundTrip) {
    for (int bugged = 0; bugged < 2; ++bugged)
        for (int code = 0; code < 0x8000; ++code) {
            const auto rgb = ToRgb(std::uint8_t(code >> 8), std::uint8_t(code), bugged);
            EXPECT_EQ(To555(rgb[0], rgb[1], rgb[2], bugged), (std::pair<std::uint8_t, std::uint8_t>(code >> 8, code & 0xFF)));
        }
}

// A fresh generator starts from the same state each time, so its first three outputs are fixed and
// pin down its sequence.
TEST(DitherGenerator, SequenceFromItsLoadValue) {
    DitherGenerator generator;
    EXPECT_EQ(generator.next(), 0xEEA08730u);
    EXPECT_EQ(generator.next(), 0xE7C2D837u);
    EXPECT_EQ(generator.next(), 0xD536B61Du);
}

// Each value 96 + low lies between the multiples 96 and 104 of 8, and dither must return one of
// the two, rounding up about (low + 1) / 8 of the time over 40000 draws, within 0.015.
TEST(DitherGenerator, RoundsUpWithProbabilityOfTheLowBits) {
    DitherGenerator generator;
    constexpr int kDraws = 40000;
    for (int low = 0; low < 8; ++low) {
        int up = 0;
        for (int i = 0; i < kDraws; ++i) {
            const std::uint8_t v = std::uint8_t(96 + low);
            const std::uint8_t d = generator.dither(v);
            ASSERT_TRUE(d == 96 || d == 104) << int(d);
            up += d == 104;
        }
        EXPECT_NEAR(double(up) / kDraws, (low + 1) / 8.0, 0.015) << "low bits " << low;
    }
    // The top bucket 248 to 255 has no higher multiple of 8 within a byte, so those values always
    // come back as 248.
    for (int v = 248; v < 256; ++v)
        for (int i = 0; i < 100; ++i) EXPECT_EQ(generator.dither(std::uint8_t(v)), 248);
}

class Rgb555ToolsTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::ToolCapture capture;
    std::string rgb = dir.file("in.rgb"), r555 = dir.file("out.555"), back = dir.file("back.rgb");

    // 5 x 2 picture with varied components.
    Bytes picture() const {
        Bytes p(5 * 2 * 3);
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::uint8_t(i * 37 + 11);
        return p;
    }
    // Reads both banks, each ImageBankSize bytes, returning the first and storing the second when
    // asked; an RGB888 file yields all its pixels in the first. On open failure it flags the test
    // and returns an empty vector.
    Bytes read(const std::string& name, Bytes* second = nullptr) {
        ImageHandle image = ImageOpen(name.c_str());
        EXPECT_TRUE(image);
        if (!image) return {};
        Bytes first(ImageBankSize(*image)), other(ImageBankSize(*image));
        EXPECT_EQ(ImageReadData(*image, first, other), 0);
        if (second) *second = other;
        return first;
    }
};

TEST_F(Rgb555ToolsTest, RoundTripKeepsTheHighFiveBitsAndZeroPadding) {
    const Bytes pixels = picture();
    ASSERT_EQ(ImageWriteRgb888(rgb.c_str(), 5, 2, pixels), 0);
    ASSERT_EQ(capture.run("rgbto555", rgb + " " + r555), 0) << capture.text();
    EXPECT_EQ(capture.text(), "reading rgb image...\nWidth = 5, Height = 2\nconverting to rgb555 image...\n"
                              "writing rgb555 image...\n");
    Bytes second;
    const Bytes first = read(r555, &second);
    ImageHandle image = ImageOpen(r555.c_str());
    // Width 5 is stored in lines of 8 bytes per bank, so each 2-line bank holds 16 bytes, 3 of
    // them padding per line.
    ASSERT_EQ(ImageLineSize(*image), 8);
    ASSERT_EQ(first.size(), 16u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            if (x >= 5) {
                EXPECT_EQ(first[y * 8 + x], 0);  // the line's padding stays zero
                EXPECT_EQ(second[y * 8 + x], 0);
                continue;
            }
            const std::uint8_t* p = &pixels[(y * 5 + x) * 3];
            // The first bank takes red's top five bits and green's top two; the second takes
            // green's next three and blue's top five. The first pixel, 11, 48, 85, gives 4 and
            // 0xCA.
            EXPECT_EQ(first[y * 8 + x], (p[0] >> 3) << 2 | p[1] >> 6);
            EXPECT_EQ(second[y * 8 + x], std::uint8_t((p[1] & 0x38) << 2 | p[2] >> 3));
        }

    capture.clear();
    ASSERT_EQ(capture.run("555torgb", r555 + " " + back), 0) << capture.text();
    EXPECT_EQ(capture.text(), "reading rgb555 image...\nwidth = 5, height = 2\nconverting to rgb image...\n"
                              "writing rgb888 image...\n");
    const Bytes restored = read(back);
    ASSERT_EQ(restored.size(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(restored[i], pixels[i] & 0xF8) << i;
}

// Blue 0x28 is stored as 9 with -h. Reading back with -h exchanges 9 to 5 again, giving 40;
// without it 9 decodes straight to 72. The option is also accepted after the file names.
TEST_F(Rgb555ToolsTest, BuggedHardwareOptionOnBothSides) {
    ASSERT_EQ(ImageWriteRgb888(rgb.c_str(), 1, 1, Bytes{0, 0, 0x28}), 0);
    ASSERT_EQ(capture.run("rgbto555", "-h " + rgb + " " + r555), 0);
    Bytes second;
    read(r555, &second);
    EXPECT_EQ(second[0], 9);
    ASSERT_EQ(capture.run("555torgb", r555 + " " + back + " -h"), 0);
    EXPECT_EQ(read(back)[2], 40);  // exchanged back: 5 x 8
    ASSERT_EQ(capture.run("555torgb", r555 + " " + back), 0);  // the flag does not carry over
    EXPECT_EQ(read(back)[2], 72);
}

TEST_F(Rgb555ToolsTest, RandomDitheringContinuesAcrossCalls) {
    Bytes flat(64 * 4 * 3, 3);  // every component would round up with probability 1/2
    ASSERT_EQ(ImageWriteRgb888(rgb.c_str(), 64, 4, flat), 0);
    ASSERT_EQ(capture.run("rgbto555", "-r " + rgb + " " + r555), 0);
    // Two runs with -r in one process must differ, so the generator goes on from where the last
    // run left it instead of starting over.
    const Bytes once = testing::ReadFileBytes(r555);
    ASSERT_EQ(capture.run("rgbto555", "-r " + rgb + " " + r555), 0);
    const Bytes twice = testing::ReadFileBytes(r555);
    EXPECT_NE(once, twice);
    ASSERT_EQ(capture.run("rgbto555", rgb + " " + r555), 0);  // without -r every 3 rounds down
    Bytes second;
    const Bytes first = read(r555, &second);
    // Without -r, 3 keeps no high bits, so every byte of both banks, padding included, is zero.
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i] | second[i], 0);
}

TEST_F(Rgb555ToolsTest, SourceFailuresAreReported) {
    ASSERT_EQ(ImageWriteRgb888(rgb.c_str(), 2, 1, Bytes(6, 1)), 0);
    struct Case {
        const char* tool;
        std::string source;
        const char* report;
    } cases[] = {
        {"555torgb", rgb, "Bad file format"},
        {"555torgb", dir.file("missing"), "Open error"},
        {"rgbto555", dir.file("missing"), "Open error"},
        {"rgbto555", "short", "Read Error"},
    };
    // The source for the read error is the valid RGB file with its last 4 bytes cut off.
    Bytes cut = testing::ReadFileBytes(rgb);
    cut.resize(cut.size() - 4);
    testing::WriteFileBytes(dir.file("short"), cut);
    for (Case& c : cases) {
        if (c.source == "short") c.source = dir.file("short");
        capture.clear();
        EXPECT_EQ(capture.run(c.tool, c.source + " " + r555), -1) << c.tool << " " << c.report;
        // Each report is expected after the common first line and followed by a line with the
        // tool's name.
        const std::string want = std::string("Something went wrong\n==> ") + c.report + "\n";
        EXPECT_NE(capture.text().find(want + c.tool + "\n"), std::string::npos) << capture.text();
    }
}

TEST_F(Rgb555ToolsTest, CommonArgumentMessages) {
    EXPECT_EQ(capture.run("rgbto555", "-x a b"), -1);
    EXPECT_NE(capture.text().find("rgbto555: unknown option 'x'\n"), std::string::npos);
    capture.clear();
    // A single argument is too few: the tool prints its whole usage and then the syntax complaint,
    // with status -1.
    EXPECT_EQ(capture.run("555torgb", "a"), -1);
    EXPECT_EQ(capture.text(), "Syntax: 555torgb [<opts>] {<src555> [<opts>] <dst888> [<opts>]}\n"
                              "Version:  %I% %G%  Kestrel\n"
                              "Function: Convert images from RGB555 to RGB888 format\n"
                              "Options:\n"
                              "   -?      print this help\n"
                              "   -h      for bugged hardware (default for debugged hardware)\n"
                              "555torgb: wrong syntax\n");
}

TEST_F(Rgb555ToolsTest, ThroughTheCommandLine) {
    // The same tools run through RunCli rather than the in-process capture; 200 is a multiple of
    // 8, so the round trip returns it unchanged.
    ASSERT_EQ(ImageWriteRgb888(rgb.c_str(), 3, 3, Bytes(27, 200)), 0);
    const auto result = testing::RunCli("rgbto555 " + rgb + " " + r555);
    EXPECT_EQ(result.status, 0) << result.output;
    const auto again = testing::RunCli("555torgb " + r555 + " " + back);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(read(back), Bytes(27, 200));
}

}  // namespace
}  // namespace pixmill
