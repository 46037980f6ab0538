// rud_ad against real peers: the GIF, ILBM and PCX files we write open in netpbm and
// ImageMagick with the same pixels, and theirs open in ours. Pixels are compared as RGB, so
// a peer may order its palette as it likes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pixmill/bridge/gif_codec.h"
#include "pixmill/bridge/ilbm_codec.h"
#include "pixmill/bridge/pcx_codec.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"

namespace pixmill::rudad {
namespace {

using testing::HaveProgram;
using testing::ReadFileBytes;
using testing::RunCli;
using testing::RunCommand;
using testing::TempDir;
using testing::WriteFileBytes;
using Bytes = std::vector<std::uint8_t>;

// The defaulted comparison checks width, height and every byte, so one EXPECT_EQ covers size and
// pixels.
struct Rgb {
    int width = 0, height = 0;
    Bytes data;  // R, G, B per pixel
    bool operator==(const Rgb&) const = default;
};

// The palette holds 256 RGB triples, but only the first `colours` entries are used; pixels are one
// index byte each, row-major.
struct Indexed {
    std::uint16_t width, height;
    unsigned colours;
    std::array<std::uint8_t, 768> palette{};
    Bytes pixels;

    // Each index is replaced by its palette triple; an index up to 255 reaches at most byte 767,
    // inside the palette.
    Rgb rgb() const {
        Rgb r{width, height, {}};
        for (std::uint8_t p : pixels) r.data.insert(r.data.end(), palette.begin() + p * 3, palette.begin() + p * 3 + 3);
        return r;
    }
};

// Distinct colours, none of them plain black or white (so no peer writes a bitmap), and runs
// as well as noise in the pixels.
Indexed makePicture(std::uint16_t w, std::uint16_t h, unsigned colours, unsigned seed) {
    std::mt19937 rng(seed);
    Indexed pic{w, h, colours, {}, Bytes(std::size_t(w) * h)};
    // All 256 entries are filled: red is 20 + i % 200, green 20 to 219 at random, blue i. Blue
    // differs per entry, so the colours are distinct, and red between 20 and 219 keeps every entry
    // away from black and white.
    for (unsigned i = 0; i < 256; ++i) {
        pic.palette[i * 3] = std::uint8_t(20 + i % 200);
        pic.palette[i * 3 + 1] = std::uint8_t(rng() % 200 + 20);
        pic.palette[i * 3 + 2] = std::uint8_t(i);
    }
    for (std::size_t i = 0; i < pic.pixels.size(); ++i)
        pic.pixels[i] = std::uint8_t(i % 97 < 40 ? (i / 97) % colours : rng() % colours);
    // The first `colours` pixels are set to 0, 1, 2 …, so every palette entry in use appears at
    // least once; every size below has more pixels than colours.
    for (unsigned c = 0; c < colours && c < pic.pixels.size(); ++c) pic.pixels[c] = std::uint8_t(c);
    return pic;
}

// A peer command whose standard output is redirected to a file: its messages must not land
// in that file too (RunCommand merges standard error into standard output).
int peer(const std::string& command) { return RunCommand("(" + command + ") 2>/dev/null").status; }

void writePpm(const std::string& path, const Rgb& rgb) {
    // The PPM header is "P6", the dimensions and maxval 255; the data must be exactly 3 × width ×
    // height bytes.
    const std::string head = "P6\n" + std::to_string(rgb.width) + " " + std::to_string(rgb.height) + "\n255\n";
    std::vector<unsigned char> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), rgb.data.begin(), rgb.data.end());
    WriteFileBytes(path, bytes);
}

// Any PNM the peers write, made P6 by ppmtoppm first.
Rgb readPnm(const std::string& path) {
    const std::string ppm = path + ".p6";
    // ppmtoppm turns whatever PNM flavour the peer wrote (bitmap, greymap, plain text) into P6,
    // the only kind parsed below.
    EXPECT_EQ(peer("ppmtoppm < '" + path + "' > '" + ppm + "'"), 0);
    const auto bytes = ReadFileBytes(ppm);
    Rgb rgb;
    std::size_t pos = 0;
    // Skips whitespace and whole "#" comment lines, then reads a decimal number; it gives 0 when
    // no digits follow.
    auto number = [&] {
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            else
                ++pos;
        }
        int v = 0;
        while (pos < bytes.size() && std::isdigit(bytes[pos])) v = v * 10 + (bytes[pos++] - '0');
        return v;
    };
    // A file that is not P6 gives an empty 0 × 0 picture, which then fails the comparison.
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return rgb;
    pos = 2;
    rgb.width = number();
    rgb.height = number();
    const int maxval = number();
    // Steps over the single whitespace byte between maxval and the raster.
    ++pos;
    EXPECT_EQ(maxval, 255);
    // Everything after the header is taken without a length check; a short or long raster then
    // shows up as a mismatch in the Rgb comparison.
    rgb.data.assign(bytes.begin() + std::ptrdiff_t(pos), bytes.end());
    return rgb;
}

// Our RGB888 file: 84 header bytes, then the IDAT data.
Rgb read888(const std::string& path, int w, int h) {
    const auto bytes = ReadFileBytes(path);
    Rgb rgb{w, h, {}};
    // With too few bytes the data stays empty rather than being read out of range; e.g. 61 × 37
    // needs 84 + 6771 = 6855 bytes.
    if (bytes.size() >= 84 + std::size_t(w) * h * 3) rgb.data.assign(bytes.begin() + 84, bytes.begin() + 84 + w * h * 3);
    return rgb;
}

// Reads a file of that type with rud_ad and gives its pixels as RGB.
Rgb throughUs(const std::string& type, const std::string& path, int w, int h) {
    std::filesystem::remove(OutputBaseName(path) + ".888");  // no reading of an earlier run's file
    // rud_ad writes its output next to the input, named OutputBaseName(path) plus ".888"; the
    // dimensions come from the caller, because read888 does not parse the header.
    const auto result = RunCli("rud_ad " + type + " rgb888 " + path);
    EXPECT_EQ(result.status, 0) << result.output;
    return read888(OutputBaseName(path) + ".888", w, h);
}

// Returns false at the first program that is not installed.
bool needs(std::initializer_list<const char*> programs) {
    for (const char* p : programs)
        if (!HaveProgram(p)) return false;
    return true;
}

// Expands to an if statement whose GTEST_SKIP returns from the test; it must stand as a statement
// at the top of a test body, with the semicolon written at the use.
#define REQUIRE_PEERS(...)                                            \
    if (!needs({__VA_ARGS__})) GTEST_SKIP() << "peer program missing"

struct Size {
    std::uint16_t w, h;
    unsigned colours;
};
// Each entry is width, height and colour count; the counts run from 2 to 256, and each picture is
// larger than its count.
constexpr Size kSizes[] = {{61, 37, 2}, {33, 20, 3}, {64, 48, 16}, {101, 67, 100}, {160, 120, 256}};

TEST(GifInterop, OurFilesOpenInGiftopnmAndImageMagick) {
    REQUIRE_PEERS("giftopnm", "convert", "ppmtoppm");
    TempDir dir;
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.colours);
        // The colour count also serves as the random seed, so each size always gets the same
        // picture.
        const Indexed pic = makePicture(s.w, s.h, s.colours, s.colours);
        const std::string gif = dir.file("ours.gif");
        const Bytes file = WriteGif(pic.width, pic.height, std::uint16_t(pic.colours), pic.palette, pic.pixels.data());
        WriteFileBytes(gif, {file.begin(), file.end()});
        ASSERT_EQ(peer("giftopnm '" + gif + "' > '" + dir.file("g.pnm") + "'"), 0);
        EXPECT_EQ(readPnm(dir.file("g.pnm")), pic.rgb());
        // "-depth 8" keeps ImageMagick's PPM at maxval 255, which readPnm expects.
        ASSERT_EQ(peer("convert '" + gif + "' -depth 8 ppm:'" + dir.file("m.ppm") + "'"), 0);
        EXPECT_EQ(readPnm(dir.file("m.ppm")), pic.rgb());
    }
}

TEST(GifInterop, PeerFilesInterlacedAndNotOpenInOurs) {
    REQUIRE_PEERS("pamtogif", "ppmtogif", "giftopnm", "convert", "ppmtoppm");
    TempDir dir;
    const std::string ppm = dir.file("in.ppm");
    // "%s" in each command marks where the output GIF path is put in.
    const std::string commands[] = {
        "pamtogif '" + ppm + "' > '%s'",
        "pamtogif -interlace '" + ppm + "' > '%s'",
        "ppmtogif '" + ppm + "' > '%s'",
        "convert '" + ppm + "' '%s'",
        "convert '" + ppm + "' -interlace GIF '%s'",
    };
    for (const Size& s : kSizes) {
        const Indexed pic = makePicture(s.w, s.h, s.colours, s.colours + 7);
        writePpm(ppm, pic.rgb());
        // The command is copied, so putting the path into it leaves the array's "%s" for the next
        // size.
        for (std::string command : commands) {
            SCOPED_TRACE(command + " colours " + std::to_string(s.colours));
            const std::string gif = dir.file("peer.gif");
            // Removing the old file keeps a failed command from being judged on the previous
            // command's GIF.
            std::filesystem::remove(gif);
            command.replace(command.find("%s"), 2, gif);
            ASSERT_EQ(peer(command), 0);
            // ImageMagick changes some colours on its way (it quantises on its own), so its files
            // are held against giftopnm's reading of the same file; netpbm's keep the picture.
            ASSERT_EQ(peer("giftopnm '" + gif + "' > '" + dir.file("ref.pnm") + "'"), 0);
            const Rgb reference = readPnm(dir.file("ref.pnm"));
            // Only commands that do not start with "convert" are checked against the original
            // picture.
            if (command.rfind("convert", 0) != 0) {
                EXPECT_EQ(reference, pic.rgb());
            }
            // Our reading must match giftopnm's reading of the same file, for every peer.
            EXPECT_EQ(throughUs("gif", gif, s.w, s.h), reference);
        }
    }
}

TEST(IlbmInterop, OurFilesOpenInIlbmtoppm) {
    REQUIRE_PEERS("ilbmtoppm", "ppmtoppm");
    TempDir dir;
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.colours);
        const Indexed pic = makePicture(s.w, s.h, s.colours, s.colours + 1);
        BitmapHeader h;
        h.width = pic.width;
        h.height = pic.height;
        // The plane count comes from the pixels; aspect and page fields get fixed values, and only
        // the pixels are compared.
        h.planes = std::uint8_t(PlanesFor(pic.pixels));
        h.xAspect = 10, h.yAspect = 11, h.pageWidth = 320, h.pageHeight = 200;
        const Bytes file = WriteIlbm(h, pic.palette, pic.pixels.data());
        WriteFileBytes(dir.file("ours.lbm"), {file.begin(), file.end()});
        ASSERT_EQ(peer("ilbmtoppm '" + dir.file("ours.lbm") + "' > '" + dir.file("o.ppm") + "'"), 0);
        EXPECT_EQ(readPnm(dir.file("o.ppm")), pic.rgb());
    }
}

TEST(IlbmInterop, PpmtoilbmFilesCompressedAndNotOpenInOurs) {
    REQUIRE_PEERS("ppmtoilbm", "ppmtoppm");
    TempDir dir;
    for (const Size& s : kSizes) {
        const Indexed pic = makePicture(s.w, s.h, s.colours, s.colours + 2);
        writePpm(dir.file("in.ppm"), pic.rgb());
        // Every picture is written three ways, with default, forced and no compression, and each
        // file is read by us.
        for (const char* options : {"-maxplanes 8", "-maxplanes 8 -compress", "-maxplanes 8 -nocompress"}) {
            SCOPED_TRACE(std::string(options) + " colours " + std::to_string(s.colours));
            const std::string lbm = dir.file("peer.lbm");
            ASSERT_EQ(peer(std::string("ppmtoilbm ") + options + " '" + dir.file("in.ppm") + "' > '" + lbm + "'"), 0);
            EXPECT_EQ(throughUs("lbm", lbm, s.w, s.h), pic.rgb());
        }
    }
}

TEST(PcxInterop, OurFilesOpenInPcxtoppmAndImageMagick) {
    REQUIRE_PEERS("pcxtoppm", "convert", "ppmtoppm");
    TempDir dir;
    for (const Size& s : kSizes) {
        SCOPED_TRACE(s.colours);
        const Indexed pic = makePicture(s.w, s.h, s.colours, s.colours + 3);
        // Our PCX writer gets the same colour count, palette and pixels as the GIF writer above,
        // and both peers must read the same RGB back.
        const Bytes file = WritePcx(pic.width, pic.height, std::uint16_t(pic.colours), pic.palette, pic.pixels.data());
        WriteFileBytes(dir.file("ours.pcx"), {file.begin(), file.end()});
        ASSERT_EQ(peer("pcxtoppm '" + dir.file("ours.pcx") + "' > '" + dir.file("p.ppm") + "'"), 0);
        EXPECT_EQ(readPnm(dir.file("p.ppm")), pic.rgb());
        ASSERT_EQ(peer("convert '" + dir.file("ours.pcx") + "' -depth 8 ppm:'" + dir.file("m.ppm") + "'"), 0);
        EXPECT_EQ(readPnm(dir.file("m.ppm")), pic.rgb());
    }
}

TEST(PcxInterop, PeerFilesOpenInOurs) {
    REQUIRE_PEERS("ppmtopcx", "pcxtoppm", "convert", "ppmtoppm");
    TempDir dir;
    const std::string ppm = dir.file("in.ppm");
    // As in the GIF test, "%s" marks the output path; four writers cover netpbm's default, 8-bit
    // and packed forms and ImageMagick's palette form.
    const std::string commands[] = {
        "ppmtopcx '" + ppm + "' > '%s'",
        "ppmtopcx -8bit '" + ppm + "' > '%s'",
        "ppmtopcx -packed '" + ppm + "' > '%s'",
        "convert '" + ppm + "' -type Palette '%s'",
    };
    for (const Size& s : kSizes) {
        const Indexed pic = makePicture(s.w, s.h, s.colours, s.colours + 4);
        writePpm(ppm, pic.rgb());
        for (std::string command : commands) {
            SCOPED_TRACE(command + " colours " + std::to_string(s.colours));
            const std::string pcx = dir.file("peer.pcx");
            std::filesystem::remove(pcx);
            command.replace(command.find("%s"), 2, pcx);
            ASSERT_EQ(peer(command), 0);
            ASSERT_EQ(peer("pcxtoppm '" + pcx + "' > '" + dir.file("ref.pnm") + "'"), 0);
            const Rgb reference = readPnm(dir.file("ref.pnm"));
            // ImageMagick's PCX is held only against pcxtoppm's reading; netpbm's files must also
            // keep the original picture.
            if (command.rfind("convert", 0) != 0) {
                EXPECT_EQ(reference, pic.rgb());
            }
            EXPECT_EQ(throughUs("pcx", pcx, s.w, s.h), reference);
        }
    }
}

// The corpus photographs, when they are at hand: ours and the peer's reading agree, and what
// we write from them reads back the same in the peer.
TEST(CorpusInterop, PhotographsReadAndWrittenMatchThePeers) {
    REQUIRE_PEERS("giftopnm", "pcxtoppm", "ilbmtoppm", "ppmtoppm");
    const std::filesystem::path corpus = PIXMILL_CORPUS;
    struct Case {
        const char* file;
        const char* type;
        const char* peer;
    };
    // Each corpus file is paired with its rud_ad type name and the netpbm program that reads it.
    const Case cases[] = {{"coffee.gif", "gif", "giftopnm"}, {"chelsea.pcx", "pcx", "pcxtoppm"},
                          {"chelsea.lbm", "lbm", "ilbmtoppm"}};
    bool any = false;
    TempDir dir;
    for (const Case& c : cases) {
        // Missing corpus files are passed over; `any` records whether at least one was present,
        // and the test is skipped only when none were.
        if (!std::filesystem::exists(corpus / c.file)) continue;
        any = true;
        SCOPED_TRACE(c.file);
        const std::string copy = dir.file(c.file);
        // The copy keeps rud_ad's outputs in the temporary directory, beside the file it reads.
        std::filesystem::copy_file(corpus / c.file, copy);
        ASSERT_EQ(peer(std::string(c.peer) + " '" + copy + "' > '" + dir.file("peer.pnm") + "'"), 0);
        const Rgb expected = readPnm(dir.file("peer.pnm"));
        // Size comes from the peer's reading, because read888 needs it given.
        EXPECT_EQ(throughUs(c.type, copy, expected.width, expected.height), expected);
        // Written again in each PC format and read by that format's peer.
        for (const auto& [type, reader, ext] : {std::tuple{"gif", "giftopnm", ".GIF"}, {"pcx", "pcxtoppm", ".PCX"},
                                              {"lbm", "ilbmtoppm", ".LBM"}}) {
            const std::string out = dir.file(std::string("out_") + c.type);
            // The same ".src" name is reused for all three output types, so the copy must
            // overwrite the previous one.
            std::filesystem::copy_file(copy, out + ".src", std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(RunCli(std::string("rud_ad ") + c.type + " " + type + " " + out + ".src").status, 0);
            // rud_ad names its output after the input's base name with the upper-case extension of
            // the target type, e.g. out_gif.GIF.
            ASSERT_EQ(peer(std::string(reader) + " '" + out + ext + "' > '" + dir.file("back.pnm") + "'"), 0);
            EXPECT_EQ(readPnm(dir.file("back.pnm")), expected) << type;
        }
    }
    // The skip comes after the loop, so every corpus file that is present is still tested.
    if (!any) GTEST_SKIP() << "corpus not at hand";
}

}  // namespace
}  // namespace pixmill::rudad
