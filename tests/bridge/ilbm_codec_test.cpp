// ILBM and PBM: plane counts and colour-map sizes written, ByteRun1, chunks read or skipped.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pixmill/bridge/ilbm_codec.h"

namespace pixmill::rudad {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests the ILBM and PBM codec. WriteIlbm output is checked byte by byte against the IFF layout
// (FORM, ILBMBMHD, CMAP, BODY, CAMG) and then read back with ReadIlbm. Hand-built files from the
// iff and bmhd helpers drive the reader through ByteRun1 bodies, mask planes, padded odd chunks,
// chunky PBM rows and damaged input. The reader reports to Captured, a ReadEvents subclass that
// keeps the dimension calls and the IDs of chunks reported as unknown. be32At reads the big-endian
// 32-bit fields in which IFF stores chunk lengths.
std::uint32_t be32At(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// 256 RGB triples whose bytes follow i * 5 + 1 modulo 256, so a colour map copied from the wrong
// offset would not compare equal.
std::array<std::uint8_t, 768> palette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 768; ++i) p[i] = std::uint8_t(i * 5 + 1);
    return p;
}

// planes come from PlanesFor, which the first test shows is the bit count of the highest pixel (0
// gives 0, 3 gives 2, 128 gives 8); the aspect and page values are fixed so their bytes can be
// checked at file offsets 34 to 39.
BitmapHeader headerFor(std::uint16_t w, std::uint16_t h, const Bytes& pixels) {
    BitmapHeader b;
    b.width = w;
    b.height = h;
    b.planes = std::uint8_t(PlanesFor(pixels));
    b.xAspect = 10;
    b.yAspect = 11;
    b.pageWidth = 320;
    b.pageHeight = 200;
    return b;
}

// Keeps each dimensions call as a triple, and of the errors only the text of UnknownFormType ones;
// every other error is dropped, so the tests see it only through the picture's flags.
struct Captured : ReadEvents {
    std::vector<std::array<int, 3>> sizes;
    std::vector<std::string> unknown;
    void dimensions(int w, int h, int third) override { sizes.push_back({w, h, third}); }
    void error(RudError e, std::string_view text) override {
        if (e == RudError::UnknownFormType) unknown.emplace_back(text);
    }
};

TEST(IlbmWriter, PlanesColourMapAndBodyFollowTheHighestPixel) {
    struct Case {
        std::uint8_t highest;
        unsigned planes, mapSize;
    };
    // The map is 3 * 2^planes bytes: 8 planes give 768, 4 give 48 and 1 gives 6, while 0 planes
    // give a CMAP length of 4.
    const Case cases[] = {{200, 8, 768}, {15, 4, 48}, {0, 0, 4}, {1, 1, 6}, {2, 2, 12}, {3, 2, 12}, {128, 8, 768}};
    const auto pal = palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.highest));
        // Only pixel 7 carries the highest value and the rest are 0, so the plane count depends on
        // that value alone.
        Bytes pixels(20 * 3, 0);
        pixels[7] = c.highest;
        const BitmapHeader header = headerFor(20, 3, pixels);
        EXPECT_EQ(header.planes, c.planes);
        const Bytes file = WriteIlbm(header, pal, pixels.data());
        const std::uint32_t body = 4 * c.planes * 3;  // 20 pixels: 4 bytes per plane row
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
        // The FORM length counts all bytes after its own 8: 4 for the type, 28 for BMHD with its
        // header, 8 each for the CMAP and BODY headers and 12 for CAMG make the fixed 60.
        EXPECT_EQ(be32At(file, 4), c.mapSize + body + 60);
        EXPECT_EQ(file.size(), 8 + c.mapSize + body + 60);
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "ILBMBMHD");
        EXPECT_EQ(be32At(file, 16), 20u);
        EXPECT_EQ(file[28], c.planes);
        // After the plane count come masking 0, compression 0, a pad byte, transparent colour 0,
        // aspects 10 and 11, then page width 320 and height 200 as big-endian pairs, so these
        // files are written unmasked and uncompressed.
        EXPECT_EQ(Bytes(file.begin() + 29, file.begin() + 40), (Bytes{0, 0, 0, 0, 0, 10, 11, 1, 64, 0, 200}));
        EXPECT_EQ(std::string(file.begin() + 40, file.begin() + 44), "CMAP");
        EXPECT_EQ(be32At(file, 44), c.mapSize);
        // 12 bytes of FORM head and type, 28 of BMHD and 8 of CMAP header put the map at 48.
        const std::size_t bodyAt = 48 + c.mapSize;
        EXPECT_EQ(std::string(file.begin() + bodyAt, file.begin() + bodyAt + 4), "BODY");
        EXPECT_EQ(be32At(file, bodyAt + 4), body);
        // CAMG is the last chunk, 4 bytes long with the fixed value shown.
        EXPECT_EQ(Bytes(file.end() - 12, file.end()), (Bytes{'C', 'A', 'M', 'G', 0, 0, 0, 4, 0, 0, 0x40, 0}));
    }
}

TEST(IlbmWriter, PlaneRowsCarryOneBitEachLeftmostPixelHighest) {
    Bytes pixels(20, 0);
    pixels[0] = 1;   // plane 0, byte 0, bit 7
    pixels[9] = 2;   // plane 1, byte 1, bit 6
    pixels[19] = 3;  // planes 0 and 1, byte 2, bit 4
    const Bytes file = WriteIlbm(headerFor(20, 1, pixels), palette(), pixels.data());
    // 48 bytes before the colour map, 12 for the map of two planes, 8 for the BODY header.
    const std::size_t body = 48 + 12 + 8;
    // Plane 0's 4 bytes come first, then plane 1's; each plane row is padded with zeros to 4
    // bytes.
    EXPECT_EQ(Bytes(file.begin() + body, file.begin() + body + 8), (Bytes{0x80, 0x00, 0x10, 0x00, 0x00, 0x40, 0x10, 0x00}));
}

TEST(IlbmCodec, WrittenFilesReadBack) {
    std::mt19937 rng(5);
    const auto pal = palette();
    // Highest values 1, 7, 31 and 255 give 1, 3, 5 and 8 planes; widths from 1 to 90 include odd
    // ones whose plane rows need padding.
    for (unsigned highest : {1u, 7u, 31u, 255u}) {
        const std::uint16_t w = std::uint16_t(1 + rng() % 90), h = std::uint16_t(1 + rng() % 9);
        Bytes pixels(std::size_t(w) * h);
        for (auto& p : pixels) p = std::uint8_t(rng() % (highest + 1));
        const Bytes file = WriteIlbm(headerFor(w, h, pixels), pal, pixels.data());
        IlbmPicture picture;
        Captured events;
        ReadIlbm(file, picture, events);
        ASSERT_TRUE(picture.hasPalette && picture.hasPixels);
        EXPECT_EQ(picture.pixels, pixels);
        EXPECT_FALSE(picture.chunky);
        // No chunk the writer emits is reported as unknown by the reader.
        EXPECT_TRUE(events.unknown.empty());
    }
}

// An IFF file from chunks given as (ID, contents); odd chunks get their pad byte.
Bytes iff(const char* type, const std::vector<std::pair<std::string, Bytes>>& chunks) {
    // The form type opens the FORM contents; each chunk is its ID, the big-endian length of the
    // unpadded data, then the data, and the FORM length counts the pad bytes; IDs are copied as
    // given, so each must be 4 characters.
    Bytes body(type, type + 4);
    for (const auto& [id, data] : chunks) {
        body.insert(body.end(), id.begin(), id.end());
        for (int s = 24; s >= 0; s -= 8) body.push_back(std::uint8_t(data.size() >> s));
        body.insert(body.end(), data.begin(), data.end());
        if (data.size() & 1) body.push_back(0);
    }
    Bytes file = {'F', 'O', 'R', 'M'};
    for (int s = 24; s >= 0; s -= 8) file.push_back(std::uint8_t(body.size() >> s));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// 20 bytes in BMHD order: width, height, a zero origin, planes, masking, compression, a pad,
// transparent colour 0, aspects 10 and 11, page 320 by 200.
Bytes bmhd(std::uint16_t w, std::uint16_t h, std::uint8_t planes, std::uint8_t masking, std::uint8_t compression) {
    return {std::uint8_t(w >> 8), std::uint8_t(w), std::uint8_t(h >> 8), std::uint8_t(h), 0, 0, 0, 0, planes,
            masking, compression, 0, 0, 0, 10, 11, 1, 64, 0, 200};
}

TEST(IlbmReader, ByteRun1PlanesWithMaskPlaneAndOddChunks) {
    // 16 pixels, 2 planes and a mask plane per row, compressed; a 3-byte odd chunk first.
    // Row: plane 0 = FF 00 (run then literal), plane 1 = 0F 0F, mask = AA AA.
    const Bytes body = {0x00, 0xFF, 0x00, 0x00,  // literal 1: FF; literal 1: 00
                        0xFF, 0x0F,              // run of 2: 0F 0F
                        0xFF, 0xAA};             // mask: run of 2
    // ANNO comes first with 3 bytes, so BMHD is only found if its pad byte is skipped; masking 1
    // adds the mask plane and compression 1 selects ByteRun1.
    const Bytes file = iff("ILBM", {{"ANNO", {'h', 'i', '!'}},
                                    {"BMHD", bmhd(16, 1, 2, 1, 1)},
                                    {"CMAP", Bytes(12, 7)},
                                    {"BODY", body}});
    IlbmPicture picture;
    Captured events;
    ReadIlbm(file, picture, events);
    ASSERT_TRUE(picture.hasPixels && picture.hasPalette);
    // Four colours from the 12-byte CMAP.
    EXPECT_EQ(picture.colours, 4);
    // Plane 0 gives bit 0 and plane 1 bit 1: pixels 0 to 3 have only plane 0 set, giving 1; 4 to 7
    // both, giving 3; 8 to 11 neither, giving 0; 12 to 15 only plane 1, giving 2; the mask plane
    // never enters a pixel value.
    const Bytes expected = {1, 1, 1, 1, 3, 3, 3, 3, 0, 0, 0, 0, 2, 2, 2, 2};
    EXPECT_EQ(picture.pixels, expected);
    // ANNO is reported through an UnknownFormType error carrying its ID, and reading goes on.
    ASSERT_EQ(events.unknown, (std::vector<std::string>{"ANNO"}));
    ASSERT_EQ(events.sizes.size(), 1u);
    // One dimensions call for the one BMHD; its third value equals the plane count here.
    EXPECT_EQ(events.sizes[0], (std::array<int, 3>{16, 1, 2}));
}

TEST(IlbmReader, UncompressedRowsAre40BytesPerPlaneAt320Pixels) {
    Bytes body;
    // Uncompressed plane rows of 320 pixels take 40 bytes each; only plane 1 is set, so every
    // pixel is 2.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 40; ++i) body.push_back(p == 1 ? 0xFF : 0x00);
    const Bytes file = iff("ILBM", {{"BMHD", bmhd(320, 1, 3, 0, 0)}, {"CMAP", Bytes(24, 1)}, {"BODY", body}});
    IlbmPicture picture;
    Captured events;
    ReadIlbm(file, picture, events);
    EXPECT_EQ(picture.pixels, Bytes(320, 2));
}

TEST(IlbmReader, LongColourMapKeepsItsFirst256Entries) {
    // 900 bytes hold 300 colours; only the first 256 are kept, and colours is 256 though one plane
    // would address only 2.
    Bytes cmap(900);
    for (std::size_t i = 0; i < cmap.size(); ++i) cmap[i] = std::uint8_t(i);
    // One pixel in one plane still takes a 2-byte padded row; its top bit makes the pixel 1.
    const Bytes file = iff("ILBM", {{"BMHD", bmhd(1, 1, 1, 0, 0)}, {"CMAP", cmap}, {"BODY", {0x80, 0}}});
    IlbmPicture picture;
    Captured events;
    ReadIlbm(file, picture, events);
    EXPECT_EQ(picture.colours, 256);
    EXPECT_TRUE(std::equal(picture.palette.begin(), picture.palette.end(), cmap.begin()));
    EXPECT_EQ(picture.pixels, Bytes{1});
}

TEST(IlbmReader, PbmRowsOfOddWidthAreNotPadded) {
    // PBM holds one byte per pixel with no planes, and a 3-pixel row takes 3 bytes, not 4.
    const Bytes file = iff("PBM ", {{"BMHD", bmhd(3, 2, 8, 0, 0)}, {"CMAP", Bytes(6, 1)}, {"BODY", {1, 2, 3, 4, 5, 6}}});
    IlbmPicture picture;
    Captured events;
    ReadIlbm(file, picture, events);
    EXPECT_TRUE(picture.chunky);
    EXPECT_EQ(picture.pixels, (Bytes{1, 2, 3, 4, 5, 6}));
    // Compressed, with a run that passes the row: cut at the row.
    const Bytes packed = iff("PBM ", {{"BMHD", bmhd(3, 2, 8, 0, 1)}, {"CMAP", Bytes(6, 1)}, {"BODY", {0xFB, 9, 0x02, 4, 5, 6}}});
    // 0xFB asks for six 9s but the row holds 3, then 0x02 copies the literal 4, 5, 6 into row 2;
    // the reused picture has its pixels replaced.
    ReadIlbm(packed, picture, events);
    EXPECT_EQ(picture.pixels, (Bytes{9, 9, 9, 4, 5, 6}));
}

TEST(IlbmReader, MissingPiecesAndDamagedFilesGiveNoPicture) {
    IlbmPicture picture;
    Captured events;
    // A header and a colour map without BODY give no pixels.
    ReadIlbm(iff("ILBM", {{"BMHD", bmhd(4, 4, 2, 0, 0)}, {"CMAP", Bytes(12, 1)}}), picture, events);
    EXPECT_FALSE(picture.hasPixels);
    IlbmPicture beforeHeader;
    // A BODY before any BMHD has nothing to describe it and is not decoded.
    ReadIlbm(iff("ILBM", {{"CMAP", Bytes(12, 1)}, {"BODY", Bytes(8, 1)}}), beforeHeader, events);
    EXPECT_FALSE(beforeHeader.hasPixels);
    IlbmPicture deep;
    // 24 planes are refused though the 48-byte body covers every plane row, 2 bytes each.
    ReadIlbm(iff("ILBM", {{"BMHD", bmhd(4, 1, 24, 0, 0)}, {"CMAP", Bytes(12, 1)}, {"BODY", Bytes(48, 1)}}), deep,
             events);
    EXPECT_FALSE(deep.hasPixels);
    // A body shorter than the picture: what is there is decoded, the rest stays 0.
    IlbmPicture shortBody;
    // 0xFF repeats 0xFF twice, filling row 0's 16 pixels with 1; row 1 finds no data left.
    ReadIlbm(iff("ILBM", {{"BMHD", bmhd(16, 2, 1, 0, 1)}, {"CMAP", Bytes(6, 1)}, {"BODY", {0xFF, 0xFF}}}), shortBody,
             events);
    EXPECT_EQ(shortBody.pixels, [] {
        Bytes b(32, 0);
        std::fill(b.begin(), b.begin() + 16, 1);
        return b;
    }());
}

TEST(IlbmReader, AHeaderAfterTheBodyDoesNotDescribeIt) {
    // The second BMHD, with a far larger size, must not change the picture already decoded from
    // the first.
    const Bytes file = iff("ILBM", {{"BMHD", bmhd(16, 1, 1, 0, 0)}, {"CMAP", Bytes(6, 1)}, {"BODY", {0xFF, 0x00}},
                                    {"BMHD", bmhd(500, 400, 8, 0, 0)}});
    IlbmPicture picture;
    Captured events;
    ReadIlbm(file, picture, events);
    ASSERT_TRUE(picture.hasPixels);
    EXPECT_EQ(picture.header.width, 16);
    EXPECT_EQ(picture.header.height, 1);
    EXPECT_EQ(picture.pixels.size(), 16u);
}

TEST(ByteRun1, NoOpControlAndRunsPastTheEnd) {
    // 0x80 is skipped; 0x02 starts a literal of 3 bytes of which 2 fit; 0xFE repeats the following
    // byte 3 times.
    const Bytes data = {0x80, 0x02, 1, 2, 3, 0xFE, 7};
    ByteSource in(data);
    Bytes out(2);
    UnpackByteRun1(in, out.data(), 2);  // the literal run of 3 is cut, its bytes consumed
    EXPECT_EQ(out, (Bytes{1, 2}));
    Bytes next(3);
    // The source keeps its place between calls, so this call starts at 0xFE.
    UnpackByteRun1(in, next.data(), 3);
    EXPECT_EQ(next, (Bytes{7, 7, 7}));
}

}  // namespace
}  // namespace pixmill::rudad
