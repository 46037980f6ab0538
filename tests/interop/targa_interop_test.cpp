// Targa files against the real peers: netpbm writes the files we read (ImageMagick 6 writes its
// rows top first under a bottom-left header, so it only serves as a reader), and our files must
// open in tgatoppm and ImageMagick with the pixels we meant.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pixmill/bridge/targa.h"
#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::HaveProgram;
using testing::ReadFileBytes;
using testing::RunCli;
using testing::RunCommand;
using testing::TempDir;
using testing::WriteFileBytes;

// Tests compare the pixels vector as a whole, so two pictures match only when every byte is the
// same and neither has extra bytes.
struct Rgb {
    int width = 0, height = 0;
    Bytes pixels;  // R, G, B, top row first, scaled to 0..255
};

// The header is built from width and height alone, so the caller must supply width*height*3 bytes.
// For example, a 37 by 23 picture gets "P6", "37 23" and "255" on three lines before its raster.
void WritePpm(const std::string& name, const Rgb& picture) {
    const std::string head = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    Bytes file(head.begin(), head.end());
    file.insert(file.end(), picture.pixels.begin(), picture.pixels.end());
    WriteFileBytes(name, file);
}

// A binary PPM as the peers write it (comments allowed, maxval up to 255, scaled to 255).
Rgb ReadPpm(const std::string& name) {
    const Bytes file = ReadFileBytes(name);
    Rgb picture;
    std::size_t at = 0;
    // Skips whitespace and '#' comments, each running to the end of its line, between header
    // fields. It stops at the first other byte or at the end of the file.
    auto skipSpace = [&] {
        while (at < file.size()) {
            if (file[at] == '#')
                while (at < file.size() && file[at] != '\n') ++at;
            else if (std::isspace(file[at]))
                ++at;
            else
                break;
        }
    };
    // Reads a decimal field after skipping space and comments; if there are no digits it returns 0
    // and leaves at where it was.
    auto number = [&] {
        skipSpace();
        int value = 0;
        while (at < file.size() && std::isdigit(file[at])) value = value * 10 + (file[at++] - '0');
        return value;
    };
    if (file.size() < 2 || file[0] != 'P' || file[1] != '6') {
        ADD_FAILURE() << name << " is not a binary PPM";
        return picture;
    }
    at = 2;
    picture.width = number();
    picture.height = number();
    const int maxval = number();
    // Steps over the single whitespace byte that ends the header. skipSpace is not used here
    // because the first raster byte may itself have a whitespace or '#' value.
    ++at;
    const std::size_t size = std::size_t(picture.width) * picture.height * 3;
    // Only maxval 1..255 is accepted (one byte per sample), and the file must be at least as long
    // as the raster; trailing bytes are ignored.
    if (maxval <= 0 || maxval > 255 || file.size() < at + size) {
        ADD_FAILURE() << name << ": unexpected PPM";
        return picture;
    }
    // Each sample is scaled to 0..255 with rounding. With maxval 31, a sample of 16 becomes
    // (16*255+15)/31 = 132; with maxval 255 every value stays as it is.
    for (std::size_t i = 0; i < size; ++i) picture.pixels.push_back(static_cast<std::uint8_t>((file[at + i] * 255 + maxval / 2) / maxval));
    return picture;
}

// Only the Rgb888 class is accepted. The buffer is sized by ImageBankSize and filled by
// ImageReadData, which must return 0.
Rgb ReadOurRgb(const std::string& name) {
    Rgb picture;
    ImageHandle image = ImageOpen(name.c_str());
    if (!image || ImageClassOf(*image) != ImageClass::Rgb888) {
        ADD_FAILURE() << name << " is not an RGB888 image";
        return picture;
    }
    picture.width = ImageWidth(*image);
    picture.height = ImageHeight(*image);
    picture.pixels.resize(ImageBankSize(*image));
    EXPECT_EQ(ImageReadData(*image, picture.pixels, {}), 0);
    return picture;
}

// A picture with smooth areas (run packets) and busy ones (raw packets), many colours.
Rgb TestPicture(int width, int height) {
    // Every third row (y divisible by 3) is one flat colour (200, 40, y); the other rows change at
    // each pixel, with values wrapping at 256. For example, at x 36, y 22 the red byte is 346 mod
    // 256 = 90.
    Rgb picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool flat = y % 3 == 0;
            picture.pixels.push_back(static_cast<std::uint8_t>(flat ? 200 : x * 9 + y));
            picture.pixels.push_back(static_cast<std::uint8_t>(flat ? 40 : y * 17));
            picture.pixels.push_back(static_cast<std::uint8_t>(flat ? y : (x * y) & 0xFF));
        }
    return picture;
}

// The command runs in a subshell, so the stderr redirect covers every part of a compound command
// such as "cd ... && ...". A non-zero status is recorded as a non-fatal failure together with the
// output, and is also returned so the caller can ASSERT on it.
bool RunPeer(const std::string& command) {
    const auto result = RunCommand("( " + command + " ) 2>/dev/null");
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    return result.status == 0;
}

#define NEED(program) \
    if (!HaveProgram(program)) GTEST_SKIP() << program << " is not installed"

TEST(TargaInterop, NetpbmTrueColourFilesReadHere) {
    NEED("ppmtotga");
    TempDir dir;
    const Rgb source = TestPicture(37, 23);
    WritePpm(dir.file("in.ppm"), source);
    struct Case {
        const char* command;
        std::uint8_t type;
    } cases[] = {
        {"ppmtotga -rgb -norle -name our_picture in.ppm > out.tga", 2},
        {"ppmtotga -rgb -name our_picture in.ppm > out.tga", 10},
        {"pamtotga -rgb in.ppm > out.tga", 10},
    };
    for (const auto& c : cases) {
        // The first eight characters are the program name, since ppmtotga and pamtotga are both
        // eight long. A case whose program is missing is passed over without a message.
        if (!HaveProgram(std::string(c.command).substr(0, 8))) continue;
        // Removes the previous case's output, so a peer that writes nothing cannot leave an old
        // file behind to be checked.
        std::filesystem::remove(dir.file("out.tga"));
        ASSERT_TRUE(RunPeer("cd " + dir.path().string() + " && " + c.command));
        const Bytes file = ReadFileBytes(dir.file("out.tga"));
        ASSERT_GE(file.size(), 18u);
        // In the Targa header, byte 2 is the image type (2 for uncompressed and 10 for run-length
        // true colour) and byte 16 is the pixel depth. Byte 0 is the ID length, which is non-zero
        // when -name adds an ID.
        EXPECT_EQ(file[2], c.type) << c.command;
        EXPECT_EQ(file[16], 24) << c.command;
        if (std::string(c.command).find("-name") != std::string::npos) {
            EXPECT_GT(file[0], 0) << "no image ID";
        }
        const auto ours = RunCli("tgatorgb " + dir.file("out.tga") + " " + dir.file("out.rgb"));
        ASSERT_EQ(ours.status, 0) << c.command << "\n" << ours.output;
        const Rgb read = ReadOurRgb(dir.file("out.rgb"));
        EXPECT_EQ(read.width, source.width);
        EXPECT_EQ(read.height, source.height);
        EXPECT_EQ(read.pixels, source.pixels) << c.command;
    }
}

TEST(TargaInterop, NetpbmColourMappedFilesReadByVisttocl) {
    NEED("ppmtotga");
    TempDir dir;
    // Only five colours are used, so the peer can write a colour map. The index formula mixes them
    // across rows: i = 13 gives (18 + 1) mod 5 = 4, the (250, 250, 250) entry.
    Rgb source{13, 7, {}};
    const std::uint8_t colours[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {17, 34, 51}, {250, 250, 250}};
    for (int i = 0; i < 13 * 7; ++i) {
        const auto* c = colours[(i * 7 / 5 + i / 13) % 5];
        source.pixels.insert(source.pixels.end(), c, c + 3);
    }
    WritePpm(dir.file("in.ppm"), source);
    ASSERT_TRUE(RunPeer("ppmtotga -cmap -norle " + dir.file("in.ppm") + " > " + dir.file("map.tga")));
    ASSERT_EQ(ReadFileBytes(dir.file("map.tga"))[2], 1);
    const auto ours = RunCli("visttocl " + dir.file("map.tga") + " " + dir.file("out.cl"));
    ASSERT_EQ(ours.status, 0) << ours.output;
    ImageHandle image = ImageOpen(dir.file("out.cl").c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Clut7);
    ClutTable clut{};
    ASSERT_GT(ImageReadClut(*image, clut), 0);
    Bytes indices(ImageBankSize(*image));
    ASSERT_EQ(ImageReadData(*image, indices, {}), 0);
    // Index rows are lineSize bytes apart, which may exceed the width, so each pixel is looked up
    // at y*lineSize + x. Its CLUT entry must be present and must equal the source colour.
    const int lineSize = ImageLineSize(*image);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const ClutEntry& e = clut[indices[y * lineSize + x]];
            ASSERT_TRUE(e.present);
            const std::size_t at = (std::size_t(y) * source.width + x) * 3;
            EXPECT_EQ((Bytes{e.r, e.g, e.b}), (Bytes{source.pixels.begin() + at, source.pixels.begin() + at + 3}))
                << x << "," << y;
        }
}

// The same picture through ImageMagick as it reads a netpbm file of it: whatever ImageMagick
// makes of the row order, our file must look to it exactly like the peer's.
void ExpectImageMagickSeesAsNetpbmFile(const TempDir& dir, const std::string& ours, const Rgb& expected) {
    // Returns without any check when either peer is missing, so callers still pass on machines
    // that lack ImageMagick or netpbm.
    if (!HaveProgram("convert") || !HaveProgram("ppmtotga")) return;
    WritePpm(dir.file("expected.ppm"), expected);
    // The reference is the expected picture written uncompressed by ppmtotga. It and our file then
    // pass through the same ImageMagick reader, so whatever row order that reader applies affects
    // both alike.
    ASSERT_TRUE(RunPeer("ppmtotga -rgb -norle " + dir.file("expected.ppm") + " > " + dir.file("reference.tga")));
    ASSERT_TRUE(RunPeer("convert " + dir.file("reference.tga") + " -depth 8 " + dir.file("im-reference.ppm")));
    ASSERT_TRUE(RunPeer("convert " + ours + " -depth 8 " + dir.file("im-ours.ppm")));
    const Rgb reference = ReadPpm(dir.file("im-reference.ppm"));
    const Rgb seen = ReadPpm(dir.file("im-ours.ppm"));
    EXPECT_EQ(seen.width, expected.width);
    EXPECT_EQ(seen.height, expected.height);
    ASSERT_EQ(seen.pixels.size(), reference.pixels.size());
    // ImageMagick widens five bits in its own way: allow it one step.
    for (std::size_t i = 0; i < seen.pixels.size(); ++i)
        ASSERT_LE(std::abs(int(seen.pixels[i]) - int(reference.pixels[i])), 1) << ours << " byte " << i;
}

TEST(TargaInterop, RgbtotgaFilesOpenInTgatoppmAndImageMagick) {
    NEED("tgatoppm");
    TempDir dir;
    const Rgb source = TestPicture(29, 11);
    ASSERT_EQ(ImageWriteRgb888(dir.file("in.rgb").c_str(), source.width, source.height, source.pixels), 0);
    Rgb widened = source;
    // The -d16 output keeps five bits per channel, so each expected byte is the source byte's top
    // five bits looked up in kFiveBitTable. The -d32 output must give the source unchanged.
    for (auto& v : widened.pixels) v = kFiveBitTable[v >> 3];
    for (const auto& [option, expected] : {std::pair{"-d32", source}, std::pair{"-d16", widened}}) {
        const std::string out = dir.file(std::string("out") + option + ".tga");
        const auto ours = RunCli(std::string("rgbtotga ") + option + " " + dir.file("in.rgb") + " " + out);
        ASSERT_EQ(ours.status, 0) << ours.output;
        ASSERT_TRUE(RunPeer("tgatoppm " + out + " > " + dir.file("netpbm.ppm")));
        const Rgb seen = ReadPpm(dir.file("netpbm.ppm"));
        EXPECT_EQ(seen.width, source.width);
        EXPECT_EQ(seen.height, source.height);
        EXPECT_EQ(seen.pixels, expected.pixels) << option;
        ExpectImageMagickSeesAsNetpbmFile(dir, out, expected);
    }
}

TEST(TargaInterop, CltovistFilesOpenInTgatoppmAndImageMagick) {
    NEED("tgatoppm");
    TempDir dir;
    ClutTable clut{};
    // Entries 0..199 are present, with r = i, g = 255 - i and b = i*3 wrapped at 256 (entry 100
    // has b = 44). Entries from 200 on stay absent.
    for (int i = 0; i < 200; ++i)
        clut[i] = {1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 3)};
    // lineSize 12 is wider than the width of 10, so each index row ends in two zero padding bytes
    // that must not appear in the output.
    const int width = 10, height = 6, lineSize = 12;
    Bytes indices(lineSize * height, 0);
    Rgb expected{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Indices stay below 200, so each one names a present entry; for example, x 9, y 5
            // gives (279 + 35) mod 200 = 114.
            const auto index = static_cast<std::uint8_t>((x * 31 + y * 7) % 200);
            indices[y * lineSize + x] = index;
            expected.pixels.insert(expected.pixels.end(), {clut[index].r, clut[index].g, clut[index].b});
        }
    ASSERT_EQ(ImageWriteClut8(dir.file("in.cl8").c_str(), width, height, clut, indices), 0);
    const auto ours = RunCli("cltovist " + dir.file("in.cl8") + " " + dir.file("out.tga"));
    ASSERT_EQ(ours.status, 0) << ours.output;
    ASSERT_TRUE(RunPeer("tgatoppm " + dir.file("out.tga") + " > " + dir.file("netpbm.ppm")));
    EXPECT_EQ(ReadPpm(dir.file("netpbm.ppm")).pixels, expected.pixels);
    ExpectImageMagickSeesAsNetpbmFile(dir, dir.file("out.tga"), expected);
}

// Files from the corpus (made by other programs, some of them ImageMagick): whatever their
// writer meant, we read them row for row as tgatoppm does.
TEST(TargaInterop, CorpusFilesReadAsTgatoppmReadsThem) {
    NEED("tgatoppm");
    const std::string corpus = PIXMILL_CORPUS;
    TempDir dir;
    int seen = 0;
    for (const char* name : {"astronaut-768x560.tga", "astronaut-rle.tga", "coffee-384x280.tga"}) {
        const std::string path = corpus + "/" + name;
        if (!std::filesystem::exists(path)) continue;
        ++seen;
        const auto ours = RunCli("tgatorgb " + path + " " + dir.file("out.rgb"));
        ASSERT_EQ(ours.status, 0) << name << "\n" << ours.output;
        ASSERT_TRUE(RunPeer("tgatoppm " + path + " > " + dir.file("netpbm.ppm")));
        EXPECT_EQ(ReadOurRgb(dir.file("out.rgb")).pixels, ReadPpm(dir.file("netpbm.ppm")).pixels) << name;
    }
    // The skip comes after the loop, so it fires only when none of the three corpus files exists.
    if (seen == 0) GTEST_SKIP() << "no corpus at " << corpus;
}

TEST(TargaInterop, ImageMagickFilesReadAsTgatoppmReadsThem) {
    NEED("tgatoppm");
    NEED("convert");
    TempDir dir;
    WritePpm(dir.file("in.ppm"), TestPicture(17, 9));
    // An uncompressed file and a run-length file are tried in turn, and each overwrites im.tga.
    // Our reading must match tgatoppm's byte for byte.
    for (const char* options : {"", "-compress RLE"}) {
        ASSERT_TRUE(RunPeer(std::string("convert ") + dir.file("in.ppm") + " " + options + " " + dir.file("im.tga")));
        const auto ours = RunCli("tgatorgb " + dir.file("im.tga") + " " + dir.file("out.rgb"));
        ASSERT_EQ(ours.status, 0) << ours.output;
        ASSERT_TRUE(RunPeer("tgatoppm " + dir.file("im.tga") + " > " + dir.file("netpbm.ppm")));
        EXPECT_EQ(ReadOurRgb(dir.file("out.rgb")).pixels, ReadPpm(dir.file("netpbm.ppm")).pixels) << options;
    }
}

}  // namespace
}  // namespace pixmill
