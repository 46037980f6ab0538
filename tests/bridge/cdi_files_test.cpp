// The CD-i CLUT and RGB888 files of rud_ad, byte for byte, and the CLUT reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixmill/bridge/cdi_files.h"

namespace pixmill::rudad {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, as the chunk sizes and fields are stored.
void be16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
void be32(Bytes& b, std::uint32_t v) {
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}
void id(Bytes& b, const char* s) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(s[i]));
}

// Byte i holds i % 256, so each colour entry's bytes show where in the table they came from.
std::array<std::uint8_t, 768> palette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 768; ++i) p[i] = std::uint8_t(i % 256);
    return p;
}

// The header and parameter chunks exactly as the files carry them.
Bytes headerChunks(std::uint16_t w, std::uint16_t line, std::uint16_t h, std::uint16_t type, std::uint16_t bits) {
    // IHDR carries five 16-bit fields and 4 zero bytes (14). IPAR carries eight fields, with width
    // and height at 4 and 5, plus 6 zero bytes (22). With both chunk headers that makes 52 bytes.
    Bytes b;
    id(b, "IHDR");
    be32(b, 14);
    for (std::uint16_t v : {w, line, h, type, bits}) be16(b, v);
    b.insert(b.end(), 4, 0);
    id(b, "IPAR");
    be32(b, 22);
    for (std::uint16_t v : {0, 0, 0, 0, int(w), int(h), 0, 0}) be16(b, v);
    b.insert(b.end(), 6, 0);
    return b;
}

TEST(CdiRgb888File, IsWrittenByteForByte) {
    CdiImageHeader h;
    h.width = 100;
    h.lineSize = 300;
    h.height = 50;
    h.imageType = 1;
    h.bitsPerPixel = 24;
    Bytes pixels(5000);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i % 7);
    const auto pal = palette();
    // Sizes: IDAT 100 × 50 × 3 = 15000; FORM 4 + 52 + 8 + 15000 = 15064; CAT 4 + 8 + 15064 =
    // 15076.
    const Bytes file = WriteCdiRgb888(h, ParametersFor(100, 50), pal, pixels.data());
    Bytes expected;
    id(expected, "CAT ");
    be32(expected, 15076);
    id(expected, "IMAG");
    id(expected, "FORM");
    be32(expected, 15064);
    id(expected, "IMAG");
    const Bytes chunks = headerChunks(100, 300, 50, 1, 24);
    expected.insert(expected.end(), chunks.begin(), chunks.end());
    id(expected, "IDAT");
    be32(expected, 15000);
    for (std::uint8_t p : pixels)
        for (int c = 0; c < 3; ++c) expected.push_back(pal[p * 3 + c]);
    EXPECT_EQ(file, expected);
}

TEST(CdiRgb888File, OddDataGetsItsPadByte) {
    CdiImageHeader h{1, 3, 1, 1, 24, {}};
    const Bytes pixels = {2};
    const Bytes file = WriteCdiRgb888(h, ParametersFor(1, 1), palette(), pixels.data());
    // One pixel gives 3 data bytes; 76 is the CAT's IMAG, the FORM header, its IMAG, the 52 chunk
    // bytes and the IDAT header.
    ASSERT_EQ(file.size(), 8u + 76 + 3 + 1);
    EXPECT_EQ(file[7], 80);   // CAT: 76 + 3 + the pad byte
    EXPECT_EQ(file.back(), 0);
}

TEST(CdiClutFile, IsWrittenByteForByteAndReadBack) {
    CdiImageHeader h{6, 8, 2, 4, 8, {}};
    // Two lines of lineSize 8, each 6 pixels and 2 padding bytes, written as they stand.
    Bytes pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    const auto pal = palette();
    // {0, 16}: sixteen entries from index 0, so 48 palette bytes and a PLTE size of 52.
    const Bytes file = WriteCdiClut(h, ParametersFor(6, 2), {0, 16}, pal, pixels.data());
    Bytes expected;
    id(expected, "CAT ");
    // 88 = 4 + 8 + 4 + 52 + PLTE header 8 + first/count 4 + IDAT header 8; the FORM's 76 leaves
    // out the CAT's IMAG and the FORM header.
    be32(expected, 16 + 48 + 88);
    id(expected, "IMAG");
    id(expected, "FORM");
    be32(expected, 16 + 48 + 76);
    id(expected, "IMAG");
    const Bytes chunks = headerChunks(6, 8, 2, 4, 8);
    expected.insert(expected.end(), chunks.begin(), chunks.end());
    id(expected, "PLTE");
    be32(expected, 52);
    be16(expected, 0);
    be16(expected, 16);
    expected.insert(expected.end(), pal.begin(), pal.begin() + 48);
    id(expected, "IDAT");
    be32(expected, 16);
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(file, expected);

    CdiClutFile clut;
    ReadEvents events;
    ReadCdiClut(file, clut, events);
    ASSERT_TRUE(clut.hasPalette && clut.hasPixels);
    EXPECT_EQ(clut.paletteSize, 48u);
    EXPECT_EQ(clut.pixels, pixels);
    EXPECT_EQ(clut.header.lineSize, 8);
    // Field 4 of the parameters is the width written into IPAR.
    EXPECT_EQ(clut.parameters.field[4], 6);

    // The same form without its CAT around it reads the same.
    Bytes bare(file.begin() + 12, file.end());
    // Skipping 12 bytes drops the CAT header and its IMAG, so the buffer starts at FORM.
    CdiClutFile fromForm;
    ReadCdiClut(bare, fromForm, events);
    EXPECT_EQ(fromForm.pixels, pixels);
    EXPECT_EQ(fromForm.paletteSize, 48u);
}

TEST(CdiClutFile, OddPaletteGetsAPadByteInsidePlte) {
    CdiImageHeader h{4, 4, 1, 4, 8, {}};
    const Bytes pixels = {0, 1, 2, 4};
    const Bytes file = WriteCdiClut(h, ParametersFor(4, 1), {0, 5}, palette(), pixels.data());
    // PLTE: 4 + 15 + 1; the IDAT starts on an even offset and the reader still finds it.
    const std::size_t plte = 12 + 12 + 22 + 30;
    // The PLTE offset is CAT header and IMAG (12), FORM header and IMAG (12), IHDR (22) and IPAR
    // (30).
    EXPECT_EQ(std::string(file.begin() + plte, file.begin() + plte + 4), "PLTE");
    EXPECT_EQ(file[plte + 7], 20);
    // IDAT follows the 8-byte PLTE header and its 20 bytes, the pad byte included in the size.
    EXPECT_EQ(std::string(file.begin() + plte + 28, file.begin() + plte + 32), "IDAT");
    CdiClutFile clut;
    ReadEvents events;
    ReadCdiClut(file, clut, events);
    EXPECT_EQ(clut.pixels, pixels);
    EXPECT_EQ(clut.paletteSize, 15u);
}

Bytes clutFile(std::uint16_t first, std::uint16_t entries, std::uint32_t plteSize) {
    Bytes form;
    id(form, "IMAG");
    const Bytes chunks = headerChunks(2, 4, 1, 4, 8);
    form.insert(form.end(), chunks.begin(), chunks.end());
    id(form, "PLTE");
    be32(form, plteSize);
    be16(form, first);
    be16(form, entries);
    // Writes plteSize - 4 bytes after first/count, so the chunk may be longer or shorter than its
    // entries need.
    for (std::uint32_t i = 0; i + 4 < plteSize + 0u; ++i) form.push_back(std::uint8_t(0x40 + i % 64));
    id(form, "IDAT");
    be32(form, 4);
    form.insert(form.end(), {5, 6, 0, 0});
    Bytes file;
    id(file, "FORM");
    be32(file, std::uint32_t(form.size()));
    file.insert(file.end(), form.begin(), form.end());
    return file;
}

TEST(CdiClutReader, PaletteLandsAtItsFirstIndexAndPastEntry255IsRefused) {
    CdiClutFile clut;
    ReadEvents events;
    // Entries 16..31 fill palette bytes 48..95, so paletteSize is (16 + 16) × 3 = 96 and bytes
    // outside stay zero.
    ReadCdiClut(clutFile(16, 16, 4 + 48), clut, events);
    ASSERT_TRUE(clut.hasPalette);
    EXPECT_EQ(clut.paletteSize, 96u);
    EXPECT_EQ(clut.palette[47], 0);
    EXPECT_EQ(clut.palette[48], 0x40);
    EXPECT_EQ(clut.palette[95], 0x40 + 47);
    EXPECT_EQ(clut.palette[96], 0);
    EXPECT_EQ(clut.pixels, (Bytes{5, 6, 0, 0}));

    // Longer chunk than its entries: the rest is skipped.
    CdiClutFile longer;
    ReadCdiClut(clutFile(0, 2, 4 + 6 + 10), longer, events);
    EXPECT_TRUE(longer.hasPalette);
    EXPECT_EQ(longer.pixels, (Bytes{5, 6, 0, 0}));

    CdiClutFile past;
    // 250 + 10 entries run past index 255; the palette is refused but the pixels are still read.
    ReadCdiClut(clutFile(250, 10, 4 + 30), past, events);
    EXPECT_FALSE(past.hasPalette);
    EXPECT_TRUE(past.hasPixels);
}

TEST(CdiClutReader, AHeaderAfterTheImageDataDoesNotDescribeIt) {
    Bytes file = clutFile(0, 2, 4 + 6);
    const Bytes later = headerChunks(300, 300, 200, 4, 8);
    file.insert(file.end(), later.begin(), later.end());
    const std::uint32_t size = std::uint32_t(file.size() - 8);
    // Rewrites the FORM size at bytes 4..7, most significant first, to cover the appended chunks.
    for (int i = 0; i < 4; ++i) file[4 + i] = std::uint8_t(size >> (24 - 8 * i));
    CdiClutFile clut;
    ReadEvents events;
    ReadCdiClut(file, clut, events);
    ASSERT_TRUE(clut.hasPixels);
    EXPECT_EQ(clut.header.width, 2);
    EXPECT_EQ(clut.header.lineSize, 4);
    EXPECT_EQ(clut.header.height, 1);
}

}  // namespace
}  // namespace pixmill::rudad
