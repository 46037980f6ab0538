// Previews of every picture kind the kit reads, through the library function and through
// `pixmill preview`.
#include "pixmill/front/preview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "peekhdr/peekhdr.h"
#include "platform/tempfiles.h"
#include "pixmill/runtime/output.h"
#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/image/writers.h"
#include "tests/support/cli_runner.h"
#include "tests/support/png_jpeg_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The base picture is 12 by 5; the CLUT4 and RL3 versions are twice as wide.
constexpr int kWidth = 12, kHeight = 5;

// Eight colours with their low three bits clear, so that RGB555 keeps them exactly.
ClutTable eightColours() {
    ClutTable clut{};
    for (int i = 0; i < 8; ++i)
        clut[i] = {1, std::uint8_t(i * 32), std::uint8_t(248 - i * 24), std::uint8_t((i * 88) & 0xF8)};
    return clut;
}

// Bands three pixels wide that move on one colour per row: x = 7, y = 2 gives (2 + 2) % 8 = 4.
std::uint8_t indexAt(int x, int y) { return std::uint8_t((x / 3 + y) % 8); }

// Row-major RGB the preview must produce at the given width; a 24-wide picture continues the same
// band pattern.
Bytes expectedRgb(int width) {
    const ClutTable clut = eightColours();
    Bytes rgb;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const ClutEntry& e = clut[indexAt(x, y)];
            rgb.insert(rgb.end(), {e.r, e.g, e.b});
        }
    return rgb;
}

class PreviewTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::ToolCapture capture;

    std::string path(const std::string& name) const { return dir.file(name); }
    void run(const std::string& tool, const std::string& command) {
        ASSERT_EQ(capture.run(tool, command), 0) << tool << "\n" << capture.text();
    }
    // The source pictures: CLUT8, CLUT4 (twice as wide) and what the tools make of them.
    void makeSources() {
        const ClutTable clut = eightColours();
        // Both buffers take 12 bytes a row: one byte per pixel for the 12-pixel CLUT8 rows, two
        // pixels per byte for the 24-pixel CLUT4 rows.
        Bytes clut8(std::size_t(kHeight) * 12), clut4(std::size_t(kHeight) * 12);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) clut8[y * 12 + x] = indexAt(x, y);
            // Even x goes in the high nibble, odd x in the low; indices stay below 8, so each fits
            // in four bits.
            for (int x = 0; x < 2 * kWidth; ++x)
                clut4[y * 12 + x / 2] |= std::uint8_t((x & 1) ? indexAt(x, y) : indexAt(x, y) << 4);
        }
        ASSERT_EQ(ImageWriteClut8(path("pic.cl8").c_str(), kWidth, kHeight, clut, clut8), 0);
        // CLUT7 reuses the CLUT8 indices, which all stay below 8.
        ASSERT_EQ(ImageWriteClut7(path("pic.cl7").c_str(), kWidth, kHeight, clut, clut8), 0);
        ASSERT_EQ(ImageWriteClut4(path("pic.cl4").c_str(), 2 * kWidth, kHeight, clut, clut4), 0);
        // Each tool reads a file written before it, so the order matters: pic.888 must exist
        // before the 555, DYUV and Targa steps.
        run("cltorgb", path("pic.cl8") + " " + path("pic.888"));
        run("rgbto555", path("pic.888") + " " + path("pic.555"));
        run("cltorl7", path("pic.cl7") + " " + path("pic.rl7"));
        run("cl4torl3", path("pic.cl4") + " " + path("pic.rl3"));
        run("rgbtodyu", path("pic.888") + " " + path("pic.d"));
        run("rgbtotga", "-d32 " + path("pic.888") + " " + path("pic.tga"));
        testing::WriteFileBytes(path("pic.png"), EncodePngRgb(kWidth, kHeight, expectedRgb(kWidth)));
    }
    RgbPicture preview(const std::string& name, const PreviewOptions& options = {}) {
        RgbPicture picture;
        // The header is read first; PreviewPicture works from that info.
        const std::optional<InputInfo> info = IdentifyFile(path(name).c_str());
        EXPECT_TRUE(info) << name;
        if (!info) return picture;
        std::string reason;
        EXPECT_TRUE(PreviewPicture(path(name).c_str(), *info, picture, reason, options)) << name << ": " << reason;
        return picture;
    }
};

TEST_F(PreviewTest, EveryCodingShowsItsPictureAtItsPixelWidth) {
    makeSources();
    struct Case {
        const char* name;
        int width;
    };
    for (const Case& c : {Case{"pic.888", kWidth}, Case{"pic.cl8", kWidth}, Case{"pic.cl7", kWidth},
                          Case{"pic.555", kWidth}, Case{"pic.rl7", kWidth}, Case{"pic.tga", kWidth},
                          Case{"pic.png", kWidth}, Case{"pic.cl4", 2 * kWidth}, Case{"pic.rl3", 2 * kWidth}}) {
        const RgbPicture picture = preview(c.name);
        EXPECT_EQ(picture.width, c.width) << c.name;
        EXPECT_EQ(picture.height, kHeight) << c.name;
        EXPECT_EQ(picture.rgb, expectedRgb(c.width)) << c.name;
    }
    // DYUV codes differences: close, not exact.
    const RgbPicture dyuv = preview("pic.d");
    ASSERT_EQ(dyuv.rgb.size(), expectedRgb(kWidth).size());
    double error = 0;
    for (std::size_t i = 0; i < dyuv.rgb.size(); ++i) error += std::abs(int(dyuv.rgb[i]) - int(expectedRgb(kWidth)[i]));
    // The mean absolute error per byte must stay under 40.
    EXPECT_LT(error / double(dyuv.rgb.size()), 40.0);
    EXPECT_TRUE(std::filesystem::is_empty(platform::PrivateTempDirectory()));  // no scratch file left
}

TEST_F(PreviewTest, QuietPreviewsSendNoTextAndKeepTheOwner) {
    makeSources();
    capture.clear();
    const RgbPicture loud = preview("pic.rl7");
    EXPECT_NE(capture.text(), "");
    capture.clear();
    // PreviewOptions{true} asks for a quiet preview: no text reaches the capture, yet the pixels
    // match the loud run.
    const RgbPicture quiet = preview("pic.rl7", PreviewOptions{true});
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(quiet.rgb, loud.rgb);
    // The owner window the capture set must still be in place afterwards.
    EXPECT_EQ(OwnerWindow(), capture.window());
}

TEST_F(PreviewTest, KindsWithoutADecoderSayWhy) {
    InputInfo info{};
    info.format = std::uint16_t(InputFormat::Clut3Image);
    RgbPicture picture;
    std::string reason;
    EXPECT_FALSE(PreviewPicture(path("none").c_str(), info, picture, reason));
    EXPECT_EQ(reason, "no preview for a CLUT3 IFF image");
    info.format = 999;
    EXPECT_FALSE(PreviewPicture(path("none").c_str(), info, picture, reason));
    // The reason appends the kind's name, which gives "a unknown" for 999.
    EXPECT_EQ(reason, "no preview for a unknown");
}

TEST_F(PreviewTest, CommandLineWritesOnePngPerInput) {
    makeSources();
    testing::WriteFileBytes(path("junk.bin"), {1, 2, 3});
    const std::string out = path("previews");
    std::filesystem::create_directory(out);
    const testing::CommandResult run = testing::RunCli("preview " + path("pic.rl3") + " " + path("pic.555") + " -o " + out);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const auto& [name, width] : {std::pair{"pic.rl3", 2 * kWidth}, std::pair{"pic.555", kWidth}}) {
        DecodedPicture picture;
        ASSERT_TRUE(DecodePng(testing::ReadFileBytes(out + "/" + name + ".png"), picture).ok) << name;
        EXPECT_EQ(picture.rgb, expectedRgb(width)) << name;
    }
    // The unreadable file comes first: the run exits with 1 and names it, yet still writes the
    // preview for pic.cl8 after it.
    const testing::CommandResult bad = testing::RunCli("preview -o " + out + " " + path("junk.bin") + " " + path("pic.cl8"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("is not a picture the kit reads"), std::string::npos) << bad.output;
    EXPECT_TRUE(std::filesystem::exists(out + "/pic.cl8.png"));  // the good one is still done
    // Giving no file arguments is a usage error with status 2.
    EXPECT_EQ(testing::RunCli("preview").status, 2);
}

}  // namespace
}  // namespace pixmill
