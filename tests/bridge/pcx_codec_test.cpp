// PCX run coding, layouts and the refusals of the reader.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pixmill/bridge/pcx_codec.h"

namespace pixmill::rudad {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests PCX coding: the line coder EncodePcxLine and its decoder DecodePcxLine, the header fields,
// plane layout and end-of-file palette of WritePcx, and ReadPcx on written files and on hand-made
// ones from pcxFile. Written pictures are read back and compared pixel by pixel, and each file in
// a table of unsupported headers must be refused. encodeLine wraps EncodePcxLine, which appends to
// the vector it is given, so each call here starts from an empty one.
Bytes encodeLine(const Bytes& line) {
    Bytes out;
    EncodePcxLine(line.data(), line.size(), out);
    return out;
}

TEST(PcxRunCoding, LinesAreCodedAsTheWriterPutsThem) {
    struct Case {
        Bytes line, coded;
    };
    Bytes seventy(70, 0x21);
    seventy.push_back(0x22);
    // The cases show the pattern: a group of n equal bytes puts n - 1 copies in runs of at most
    // 63, coded 0xC0 plus the count, and writes its last byte alone, preceded by a run of 1 when
    // it is 0xC0 or above since such a byte would read as a count.
    const Case cases[] = {
        // 63 pairs, then 6, then the last byte of the group alone; then the different byte.
        {seventy, {0xFF, 0x21, 0xC6, 0x21, 0x21, 0x22}},
        {{0xC5}, {0xC1, 0xC5}},
        {{7, 7, 7, 7}, {0xC3, 7, 7}},
        {{1, 2, 3}, {1, 2, 3}},
        {{0xC0, 0xC0}, {0xC1, 0xC0, 0xC1, 0xC0}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(encodeLine(c.line), c.coded);
}

TEST(PcxRunCoding, EncoderNeverLooksPastTheLine) {
    // The line is the front of a longer buffer whose next byte equals its last: no run may
    // reach into it.
    const Bytes buffer = {9, 9, 9, 9};
    Bytes out;
    EncodePcxLine(buffer.data(), 2, out);
    // Two 9s are a run of 1 and a lone last byte; had the encoder read on, the group would be
    // four.
    EXPECT_EQ(out, (Bytes{0xC1, 9, 9}));
}

TEST(PcxRunCoding, DecodingCutsRunsAtTheLineAndReadsTheEndAsFF) {
    const Bytes data = {0xC5, 4, 1, 2};
    ByteSource in(data);
    Bytes line(3);
    // 0xC5 asks for five 4s; three fill the line and the other two are dropped, not carried to the
    // next line.
    DecodePcxLine(in, line.data(), 3);
    EXPECT_EQ(line, (Bytes{4, 4, 4}));
    DecodePcxLine(in, line.data(), 3);  // 1, 2 and then the end of the data
    EXPECT_EQ(line, (Bytes{1, 2, 0xFF}));
    Bytes more(100);
    DecodePcxLine(in, more.data(), 100);
    // Every byte read past the data is 0xFF, so later lines come out all 0xFF.
    EXPECT_EQ(more, Bytes(100, 0xFF));
}

// Bytes follow 255 - i % 251, running from 255 down to 5 and repeating, none of them 0.
std::array<std::uint8_t, 768> palette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 768; ++i) p[i] = std::uint8_t(255 - i % 251);
    return p;
}

TEST(PcxWriter, TwoHundredFiftySixColoursUseOneEightBitPlane) {
    const auto pal = palette();
    Bytes pixels(5 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 17);
    const Bytes file = WritePcx(5, 3, 256, pal, pixels.data());
    // Manufacturer 10, version 5, encoding 1, 8 bits per pixel; offsets 8 and 10 hold width - 1
    // and height - 1, 65 the plane count, 66 the bytes per line (5 here, left odd) and 68 the
    // value 1.
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(file[8], 4);
    EXPECT_EQ(file[10], 2);
    EXPECT_EQ(file[65], 1);
    EXPECT_EQ(file[66], 5);
    EXPECT_EQ(file[68], 1);
    EXPECT_EQ(file[16], 0);  // no header colour map
    ASSERT_GE(file.size(), 128u + 769u);
    // The palette fills the last 768 bytes, after a marker byte 12.
    EXPECT_EQ(file[file.size() - 769], 12);
    EXPECT_TRUE(std::equal(pal.begin(), pal.end(), file.end() - 768));

    PcxPicture picture;
    ReadEvents events;
    ASSERT_TRUE(ReadPcx(file, picture, events));
    EXPECT_EQ(picture.colours, 256);
    EXPECT_EQ(picture.pixels, pixels);
}

TEST(PcxWriter, FewColoursUseOnePlanePerColourAndStillWriteThePaletteBlock) {
    const auto pal = palette();
    const Bytes pixels = {0, 1, 2, 2, 1, 0, 0, 0, 1, 2};
    // Three colours give three 1-bit planes, each line (10 + 7) / 8 = 2 bytes.
    const Bytes file = WritePcx(10, 1, 3, pal, pixels.data());
    EXPECT_EQ(file[3], 1);
    EXPECT_EQ(file[65], 3);
    EXPECT_EQ(file[66], 2);  // (10 + 7) / 8
    // The header colour map at offset 16 holds the first 16 palette entries.
    EXPECT_TRUE(std::equal(pal.begin(), pal.begin() + 48, file.begin() + 16));
    EXPECT_EQ(file[file.size() - 769], 12);
    // The end palette holds only the 3 colours in use, 9 bytes, with zeros after them.
    EXPECT_TRUE(std::equal(pal.begin(), pal.begin() + 9, file.end() - 768));
    EXPECT_EQ(Bytes(file.end() - 759, file.end()), Bytes(759, 0));

    PcxPicture picture;
    ReadEvents events;
    ASSERT_TRUE(ReadPcx(file, picture, events));
    EXPECT_EQ(picture.colours, 8);  // 2^planes
    EXPECT_EQ(picture.pixels, pixels);
}

// A PCX file made by hand: the header fields given, then the data.
Bytes pcxFile(std::uint8_t bits, std::uint8_t planes, std::uint16_t w, std::uint16_t h, std::uint16_t lineBytes,
              const Bytes& data, bool eofPalette) {
    // Only the fields below are set; header map bytes are i + 1 and end-palette byte i is i / 3,
    // so the tests can tell which palette was used; the data follow the header directly, then the
    // marker 12 and 768 bytes when eofPalette is set.
    PcxHeader header;
    header.bytes[0] = 10;
    header.bytes[1] = 5;
    header.bytes[2] = 1;
    header.bytes[3] = bits;
    header.set(8, w - 1u);
    header.set(10, h - 1u);
    for (int i = 0; i < 48; ++i) header.bytes[16 + i] = std::uint8_t(i + 1);
    header.bytes[65] = planes;
    header.set(66, lineBytes);
    Bytes file(kPcxHeaderSize + data.size());
    std::memcpy(file.data(), header.bytes.data(), kPcxHeaderSize);
    if (!data.empty()) std::memcpy(file.data() + kPcxHeaderSize, data.data(), data.size());
    if (eofPalette) {
        file.push_back(12);
        for (int i = 0; i < 768; ++i) file.push_back(std::uint8_t(i / 3));
    }
    return file;
}

TEST(PcxReader, SixteenColourPlanarFileUsesTheHeaderPalette) {
    // 8 pixels 0..7 and 8..15 in two rows; plane j holds bit j.
    Bytes data;
    for (int row = 0; row < 2; ++row)
        for (int j = 0; j < 4; ++j) {
            std::uint8_t b = 0;
            for (int x = 0; x < 8; ++x)
                if (((row * 8 + x) >> j) & 1) b |= std::uint8_t(0x80 >> x);
            // Each plane line is coded on its own and appended, four lines per row.
            EncodePcxLine(&b, 1, data);
        }
    const Bytes file = pcxFile(1, 4, 8, 2, 1, data, false);
    PcxPicture picture;
    ReadEvents events;
    ASSERT_TRUE(ReadPcx(file, picture, events));
    EXPECT_EQ(picture.colours, 16);
    EXPECT_EQ(picture.palette[0], 1);
    EXPECT_EQ(picture.palette[47], 48);
    // Entries past the 16 of the header map are 0.
    EXPECT_EQ(picture.palette[48], 0);
    Bytes expected(16);
    for (int i = 0; i < 16; ++i) expected[i] = std::uint8_t(i);
    EXPECT_EQ(picture.pixels, expected);
}

TEST(PcxReader, PackedTwoAndFourBitPixelsAreReadWhole) {
    PcxPicture picture;
    ReadEvents events;
    // Four 2-bit pixels per byte: 0x1B is 00 01 10 11, giving 0 to 3, and the top bits of 0x80
    // give the fifth pixel 2.
    ASSERT_TRUE(ReadPcx(pcxFile(2, 1, 5, 1, 2, {0x1B, 0x80}, true), picture, events));
    EXPECT_EQ(picture.colours, 4);
    EXPECT_EQ(picture.pixels, (Bytes{0, 1, 2, 3, 2}));
    // Two 4-bit pixels per byte, high nibble first: 0x5A gives 5 and 10, 0x30 gives 3.
    ASSERT_TRUE(ReadPcx(pcxFile(4, 1, 3, 1, 2, {0x5A, 0x30}, true), picture, events));
    EXPECT_EQ(picture.colours, 16);
    EXPECT_EQ(picture.pixels, (Bytes{5, 10, 3}));
    EXPECT_EQ(picture.palette[3], 1);  // the end-of-file palette
    // Without an end-of-file palette the header's colour map is theirs.
    ASSERT_TRUE(ReadPcx(pcxFile(4, 1, 3, 1, 2, {0x5A, 0x30}, false), picture, events));
    EXPECT_EQ(picture.colours, 16);
    // Header map byte 3 is 4, end palette byte 3 would be 1.
    EXPECT_EQ(picture.palette[3], 4);
    EXPECT_EQ(picture.pixels, (Bytes{5, 10, 3}));
}

TEST(PcxReader, RefusesWhatItCannotShow) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes noMarker = pcxFile(8, 1, 2, 1, 2, {1, 2}, true);
    // The marker sits 769 bytes from the end; 13 in its place makes this 8-bit file refused.
    noMarker[noMarker.size() - 769] = 13;
    Bytes manufacturer = pcxFile(8, 1, 2, 1, 2, {1, 2}, true);
    manufacturer[0] = 11;
    Bytes version = pcxFile(8, 1, 2, 1, 2, {1, 2}, true);
    version[1] = 3;
    // Each case has a field the reader does not accept: the marker, manufacturer 11, version 3, 9
    // or 0 planes, 8 bits in 3 planes, 3 bits per pixel, or too few bytes for a header.
    const Case cases[] = {
        {"palette marker", noMarker},
        {"manufacturer", manufacturer},
        {"version", version},
        {"nine planes", pcxFile(1, 9, 8, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}, false)},
        {"no planes", pcxFile(1, 0, 8, 1, 1, {}, false)},
        {"24-bit", pcxFile(8, 3, 2, 1, 2, {1, 2, 1, 2, 1, 2}, true)},
        {"3 bits", pcxFile(3, 1, 2, 1, 2, {1, 2}, true)},
        {"short header", Bytes(100, 10)},
    };
    for (const Case& c : cases) {
        PcxPicture picture;
        ReadEvents events;
        EXPECT_FALSE(ReadPcx(c.file, picture, events)) << c.what;
    }
    // The same file with its marker is read.
    PcxPicture picture;
    ReadEvents events;
    EXPECT_TRUE(ReadPcx(pcxFile(8, 1, 2, 1, 2, {1, 2}, true), picture, events));
    EXPECT_EQ(picture.pixels, (Bytes{1, 2}));
}

TEST(PcxReader, LinesWiderOrNarrowerThanThePictureStayInTheirRow) {
    PcxPicture picture;
    ReadEvents events;
    // Lines of 4 bytes for a width of 2: the extra bytes are dropped.
    ASSERT_TRUE(ReadPcx(pcxFile(8, 1, 2, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8}, true), picture, events));
    // Row 0 keeps 1, 2 and drops 3, 4; row 1 starts at 5.
    EXPECT_EQ(picture.pixels, (Bytes{1, 2, 5, 6}));
    // A run of 63 across a line of 1 byte fills only that line.
    ASSERT_TRUE(ReadPcx(pcxFile(8, 1, 3, 2, 1, {0xFF, 9, 4}, true), picture, events));
    // Each line holds one byte, so pixels 1 and 2 of each row are never written and stay 0.
    EXPECT_EQ(picture.pixels, (Bytes{9, 0, 0, 4, 0, 0}));
}

TEST(PcxReader, ShortFileWithLongLinesEndsQuicklyWithRowsOfFF) {
    // 65535 rows of 8 planes of 65535 bytes each would be 34 GB of decoding; past the end of
    // the data every row is known.
    PcxPicture picture;
    ReadEvents events;
    // Plane lines of 65535 bytes for a width of 1; the data hold one coded byte, 0x00, for plane 0
    // of row 0.
    ASSERT_TRUE(ReadPcx(pcxFile(1, 8, 1, 65535, 65535, {0xC1, 0x00}, false), picture, events));
    ASSERT_EQ(picture.pixels.size(), 65535u);
    // Pixel 0 takes bit 7 of each plane: 0 from plane 0 and 1 from each 0xFF plane, so 0xFE.
    EXPECT_EQ(picture.pixels[0], 0xFE);  // plane 0 from the data, planes 1 to 7 past the end
    EXPECT_EQ(picture.pixels[1], 0xFF);
    EXPECT_EQ(picture.pixels[65534], 0xFF);
    // 0x5A fills row 0's first byte, then 0xFF gives nibble 15 for the last pixel and all of row
    // 1.
    ASSERT_TRUE(ReadPcx(pcxFile(4, 1, 3, 2, 2, {0xC1, 0x5A}, false), picture, events));
    EXPECT_EQ(picture.pixels, (Bytes{5, 10, 15, 15, 15, 15}));
}

TEST(PcxCodec, RandomPicturesRoundTrip) {
    std::mt19937 rng(3);
    const auto pal = palette();
    for (unsigned colours : {1u, 2u, 3u, 4u, 5u, 200u, 256u}) {
        const std::uint16_t w = std::uint16_t(1 + rng() % 70), h = std::uint16_t(1 + rng() % 20);
        Bytes pixels(std::size_t(w) * h);
        // About one pixel in five gets a random index below colours and the rest are 0, so lines
        // have runs to code; the colour counts span few-plane and 8-bit layouts.
        for (auto& p : pixels) p = std::uint8_t(rng() % 5 == 0 ? rng() % colours : 0);
        const Bytes file = WritePcx(w, h, std::uint16_t(colours), pal, pixels.data());
        PcxPicture picture;
        ReadEvents events;
        ASSERT_TRUE(ReadPcx(file, picture, events));
        EXPECT_EQ(picture.pixels, pixels) << colours;
    }
}

}  // namespace
}  // namespace pixmill::rudad
