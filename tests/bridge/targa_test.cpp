// Targa and colour-mapped Targa pixel work over buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixmill/bridge/targa.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sets only type, size, depth and descriptor, leaving the other fields at their defaults, and
// returns the 18 encoded bytes. The size defaults to 2 × 2.
Bytes HeaderBytes(std::uint8_t type, std::uint8_t depth, std::uint8_t descriptor, std::uint16_t width = 2,
                  std::uint16_t height = 2) {
    TargaHeader h;
    h.imageType = type;
    h.width = width;
    h.height = height;
    h.depth = depth;
    h.descriptor = descriptor;
    const auto a = EncodeTargaHeader(h);
    return Bytes(a.begin(), a.end());
}

// Byte layout: 0 id length, 1 map type, 2 image type, 3–4 map first, 5–6 map length, 7 entry size,
// 8–11 origins, 12–13 width, 14–15 height, 16 depth, 17 descriptor. Two-byte fields are
// little-endian: 0x00, 0x03 reads as 768 and 0x30, 0x02 as 560.
TEST(TargaHeader, FieldsAreLittleEndianAtTheirOffsets) {
    const Bytes b = {5, 1, 10, 0x34, 0x12, 0x00, 0x01, 16, 1, 2, 3, 4, 0x00, 0x03, 0x30, 0x02, 24, 8};
    const TargaHeader h = ParseTargaHeader(b);
    EXPECT_EQ(h.idLength, 5);
    EXPECT_EQ(h.colourMapType, 1);
    EXPECT_EQ(h.imageType, 10);
    EXPECT_EQ(h.mapFirst, 0x1234);
    EXPECT_EQ(h.mapLength, 256);
    EXPECT_EQ(h.mapEntrySize, 16);
    EXPECT_EQ(h.xOrigin, 0x0201);
    EXPECT_EQ(h.yOrigin, 0x0403);
    EXPECT_EQ(h.width, 768);
    EXPECT_EQ(h.height, 560);
    EXPECT_EQ(h.depth, 24);
    EXPECT_EQ(h.descriptor, 8);
    // Encoding the parsed header must reproduce the same 18 bytes.
    const auto again = EncodeTargaHeader(h);
    EXPECT_EQ(Bytes(again.begin(), again.end()), b);
}

struct TrueColourCase {
    std::uint8_t type, depth, descriptor;
    HeaderFault fault;
};

// Types 2, 10 and 100 pass, with depth 16, 24 or 32. Accepted descriptors depend on depth: 24
// takes 0 or 8, 16 takes 0 or 1, and 32 takes 0, 8, 0x20 or 0x28. So 0x20 passes at 32 bits but
// fails at 24.
TEST(TargaHeader, TrueColourTypesDepthsAndDescriptors) {
    const TrueColourCase cases[] = {
        {2, 24, 0, HeaderFault::None},         {10, 24, 0, HeaderFault::None},
        {100, 24, 0, HeaderFault::None},       {2, 24, 8, HeaderFault::None},
        {2, 16, 1, HeaderFault::None},         {2, 16, 0, HeaderFault::None},
        {2, 32, 8, HeaderFault::None},         {2, 32, 0x28, HeaderFault::None},
        {2, 32, 0x20, HeaderFault::None},      {2, 24, 0x20, HeaderFault::BadFormat},
        {2, 24, 1, HeaderFault::BadFormat},    {2, 16, 0x21, HeaderFault::BadFormat},
        {2, 8, 0, HeaderFault::BadFormat},     {2, 15, 0, HeaderFault::BadFormat},
        {1, 8, 0, HeaderFault::BadFormat},     {3, 8, 0, HeaderFault::BadFormat},
        {9, 8, 0, HeaderFault::BadFormat},     {11, 8, 0, HeaderFault::BadFormat},
    };
    for (const auto& c : cases) {
        TargaHeader h;
        const HeaderCheck check = CheckTrueColourHeader(HeaderBytes(c.type, c.depth, c.descriptor), h);
        EXPECT_EQ(check.fault, c.fault) << int(c.type) << " " << int(c.depth) << " " << int(c.descriptor);
        // The size is known exactly when the type passed.
        const bool typeOk = c.type == 2 || c.type == 10 || c.type == 100;
        // sizeKnown follows only the type, so it stays true when the depth or descriptor is the
        // fault.
        EXPECT_EQ(check.sizeKnown, typeOk);
    }
}

// The type byte is at offset 2, so three bytes are enough to reject a bad type, while a good type
// with three bytes is still Short. sizeKnown turns true only at 17 bytes, once the depth at offset
// 16 is present. A bad depth is then reported as BadFormat even though the descriptor byte is
// still missing.
TEST(TargaHeader, ShortHeadersFailWhereTheBytesRunOut) {
    const Bytes good = HeaderBytes(2, 24, 0);
    const Bytes badType = HeaderBytes(1, 24, 0);
    const Bytes badDepth = HeaderBytes(2, 8, 0);
    struct Case {
        const Bytes* bytes;
        std::size_t length;
        HeaderFault fault;
        bool sizeKnown;
    } cases[] = {
        {&good, 0, HeaderFault::Short, false},      {&good, 2, HeaderFault::Short, false},
        {&badType, 3, HeaderFault::BadFormat, false}, {&good, 3, HeaderFault::Short, false},
        {&good, 16, HeaderFault::Short, false},     {&good, 17, HeaderFault::Short, true},
        {&badDepth, 17, HeaderFault::BadFormat, true}, {&good, 18, HeaderFault::None, true},
    };
    for (const auto& c : cases) {
        TargaHeader h;
        const HeaderCheck check =
            CheckTrueColourHeader(std::span<const std::uint8_t>(c.bytes->data(), c.length), h);
        EXPECT_EQ(check.fault, c.fault) << c.length;
        EXPECT_EQ(check.sizeKnown, c.sizeKnown) << c.length;
    }
}

// Only type 1 with depth 8 and descriptor 0 passes. Type 9, depth 16 and descriptors 0x20 or 8 are
// refused.
TEST(TargaHeader, ColourMappedWantsType1Depth8Descriptor0) {
    TargaHeader h;
    EXPECT_EQ(CheckColourMappedHeader(HeaderBytes(1, 8, 0), h).fault, HeaderFault::None);
    EXPECT_EQ(CheckColourMappedHeader(HeaderBytes(2, 8, 0), h).fault, HeaderFault::BadFormat);
    EXPECT_EQ(CheckColourMappedHeader(HeaderBytes(9, 8, 0), h).fault, HeaderFault::BadFormat);
    EXPECT_EQ(CheckColourMappedHeader(HeaderBytes(1, 16, 0), h).fault, HeaderFault::BadFormat);
    EXPECT_EQ(CheckColourMappedHeader(HeaderBytes(1, 8, 0x20), h).fault, HeaderFault::BadFormat);
    EXPECT_EQ(CheckColourMappedHeader(HeaderBytes(1, 8, 8), h).fault, HeaderFault::BadFormat);
}

// Each entry takes whole bytes: 15 and 16 bits take 2, 24 takes 3 and 32 takes 4, times the
// length. Map type 0 gives 0 whatever the sizes. 65535 × 3 = 196605 shows the count is not cut to
// 16 bits.
TEST(TargaHeader, ColourMapEntriesTakeWholeBytes) {
    struct Case {
        std::uint8_t mapType, entrySize;
        std::uint16_t length;
        std::uint64_t bytes;
    } cases[] = {
        {1, 15, 10, 20}, {1, 16, 10, 20}, {1, 24, 10, 30}, {1, 32, 256, 1024},
        {0, 24, 10, 0},  {1, 24, 65535, 196605},
    };
    for (const auto& c : cases) {
        TargaHeader h;
        h.colourMapType = c.mapType;
        h.mapEntrySize = c.entrySize;
        h.mapLength = c.length;
        h.idLength = 7;
        EXPECT_EQ(TargaColourMapBytes(h), c.bytes) << int(c.entrySize);
        // Pixels start after the 18-byte header, the id field (7 here) and the map.
        EXPECT_EQ(TargaPixelOffset(h), 18 + 7 + c.bytes);
    }
}

// Entry i is i × 255 / 31 rounded to nearest: i = 1 gives 8.2, so 8, and i = 3 gives 24.7, so 25.
TEST(TargaPixels, FiveBitTableIsRoundedExpansion) {
    const std::uint8_t expected[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,
                                       90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                                       181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
    for (int i = 0; i < 32; ++i) EXPECT_EQ(kFiveBitTable[i], expected[i]) << i;
}

// Bits 10–14 are red, 5–9 green and 0–4 blue, each expanded through the five-bit table. The top
// bit is ignored, so 0x8000 is black and 0xFFFF is white. 0x0421 has 1 in every channel, which
// expands to 8. The 1, 2, 3 preset shows every output byte is written.
TEST(TargaPixels, SixteenBitValues) {
    struct Case {
        std::uint16_t value;
        std::uint8_t r, g, b;
    } cases[] = {
        {0x7FFF, 255, 255, 255}, {0x0421, 8, 8, 8}, {0x8000, 0, 0, 0},
        {0x7C00, 255, 0, 0},     {0x03E0, 0, 255, 0}, {0x001F, 0, 0, 255},
        {0xFFFF, 255, 255, 255}, {0x0020, 0, 8, 0},
    };
    for (const auto& c : cases) {
        const std::uint8_t line[2] = {static_cast<std::uint8_t>(c.value & 0xFF), static_cast<std::uint8_t>(c.value >> 8)};
        std::uint8_t rgb[3] = {1, 2, 3};
        TargaLineToRgb888(line, 1, 16, rgb);
        EXPECT_EQ(rgb[0], c.r) << std::hex << c.value;
        EXPECT_EQ(rgb[1], c.g) << std::hex << c.value;
        EXPECT_EQ(rgb[2], c.b) << std::hex << c.value;
    }
}

TEST(TargaPixels, RowsComeBottomFirstInEveryDepth) {
    // 2 × 2 picture: file line 0 is the bottom row.
    const Bytes p24 = {1, 2, 3, 4, 5, 6, /* top row: */ 7, 8, 9, 10, 11, 12};
    const Bytes p32 = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99};
    const Bytes expected = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    for (const auto& [pixels, depth] : {std::pair{p24, 24u}, std::pair{p32, 32u}}) {
        Bytes rgb(12, 0xEE);
        ASSERT_TRUE(TargaPixelsToRgb888(pixels, 2, 2, depth, rgb));
        EXPECT_EQ(rgb, expected) << depth;
    }
    Bytes rgb(12);
    // Fails when the input is shorter than width × height × 3 (11 < 12) or the output is under 12
    // bytes.
    EXPECT_FALSE(TargaPixelsToRgb888(Bytes(11), 2, 2, 24, rgb));  // too few pixels
    Bytes small(11);
    EXPECT_FALSE(TargaPixelsToRgb888(p24, 2, 2, 24, small));
}

// A set high bit marks a run, and the low seven bits hold count − 1. So 0x83 repeats the next
// 3-byte pixel four times.
TEST(TargaRle, RunPacket0x83GivesFourEqualPixels) {
    const Bytes in = {0x83, 10, 20, 30};
    Bytes out(12);
    ASSERT_TRUE(ExpandTargaRle(in, 3, out));
    EXPECT_EQ(out, (Bytes{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
}

// 0x01 is a raw packet of two 2-byte pixels, 0x81 a run of two copies of 9, 8, and 0x00 one raw
// pixel. That makes five pixels filling all ten bytes.
TEST(TargaRle, RawAndRunPacketsMix) {
    const Bytes in = {0x01, 1, 2, 3, 4, 0x81, 9, 8, 0x00, 7, 7};
    Bytes out(10);
    ASSERT_TRUE(ExpandTargaRle(in, 2, out));
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 9, 8, 9, 8, 7, 7}));
}

// Packets are clamped to the output. A 128-pixel run fills only 5 bytes, and a six-pixel raw
// packet stops after four; the rest of the input is ignored.
TEST(TargaRle, PacketPastTheEndIsCut) {
    Bytes out(5, 0);
    ASSERT_TRUE(ExpandTargaRle(Bytes{0xFF, 42}, 1, out));  // 128 pixels into 5
    EXPECT_EQ(out, Bytes(5, 42));
    Bytes raw(4, 0);
    ASSERT_TRUE(ExpandTargaRle(Bytes{0x05, 1, 2, 3, 4, 5, 6}, 1, raw));
    EXPECT_EQ(raw, (Bytes{1, 2, 3, 4}));
    // A raw packet cut by the picture's end may also be cut by the file's end.
    Bytes cut(4, 0);
    ASSERT_TRUE(ExpandTargaRle(Bytes{0x05, 1, 2, 3, 4}, 1, cut));
    EXPECT_EQ(cut, (Bytes{1, 2, 3, 4}));
}

// Each case fails because the input ends before the output is full. With 0x80, the remaining three
// pixels have no data. A run pixel needs all three bytes, and 0x03 declares four raw pixels (12
// bytes) but carries only 6. An empty output succeeds even with empty input.
TEST(TargaRle, InputEndingEarlyFails) {
    Bytes out(12);
    EXPECT_FALSE(ExpandTargaRle(Bytes{}, 3, out));
    EXPECT_FALSE(ExpandTargaRle(Bytes{0x80, 1, 2, 3}, 3, out));       // one pixel, then nothing
    EXPECT_FALSE(ExpandTargaRle(Bytes{0x83, 1, 2}, 3, out));          // run pixel cut short
    EXPECT_FALSE(ExpandTargaRle(Bytes{0x03, 1, 2, 3, 4, 5, 6}, 3, out));  // raw data cut short
    Bytes none;
    EXPECT_TRUE(ExpandTargaRle(Bytes{}, 3, none));
    // Checked only as a lower bound: for an argument of 4 the result must be at least 4 × 128 × 3
    // / 4 = 384.
    EXPECT_GE(TargaRleMaxExpansion(4), 4u * 128 * 3 / 4);
}

// Each channel keeps its top five bits: 255 → 31, 128 → 16, 7 → 0. That packs to 31 << 10 | 16 <<
// 5 = 0x7E00, stored low byte first with the top bit clear. The 32-bit layout is blue, green, red,
// then 0.
TEST(TargaWriter, SixteenAndThirtyTwoBitLayouts) {
    const std::uint8_t rgb[3] = {255, 128, 7};
    std::uint8_t l16[2] = {0xAA, 0xAA};
    Rgb888ToTarga16(rgb, 1, l16);
    EXPECT_EQ(l16[0], 0x00);
    EXPECT_EQ(l16[1], 0x7E);
    std::uint8_t l32[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    Rgb888ToTarga32(rgb, 1, l32);
    EXPECT_EQ((Bytes{l32, l32 + 4}), (Bytes{0x07, 0x80, 0xFF, 0x00}));
}

// Writing then reading must give the table value of each channel's top five bits, and the top bit
// stays clear. Stepping by 5 covers values spread over 0–255.
TEST(TargaWriter, SixteenBitsReadBackAsTheFiveBitExpansion) {
    for (unsigned v = 0; v < 256; v += 5) {
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
                                     static_cast<std::uint8_t>(v ^ 0x5A)};
        std::uint8_t line[2];
        Rgb888ToTarga16(rgb, 1, line);
        EXPECT_EQ(line[1] & 0x80, 0);
        std::uint8_t back[3];
        TargaLineToRgb888(line, 1, 16, back);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(back[c], kFiveBitTable[rgb[c] >> 3]) << v << " " << c;
    }
}

// Type 2 with width and height little-endian at bytes 12–15 and depth 32. Every other byte, the
// descriptor included, is 0.
TEST(TargaWriter, HeaderBytes) {
    const auto h = TrueColourTargaHeader(0x0300, 0x0230, 32);
    EXPECT_EQ(Bytes(h.begin(), h.end()), (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x03, 0x30, 0x02, 32, 0}));
}

// Builds a colour-mapped header (type 1, depth 8) whose map fills palette slots first to first +
// length − 1.
TargaHeader MapHeader(std::uint16_t first, std::uint16_t length, std::uint8_t entrySize) {
    TargaHeader h;
    h.colourMapType = 1;
    h.imageType = 1;
    h.mapFirst = first;
    h.mapLength = length;
    h.mapEntrySize = entrySize;
    h.depth = 8;
    return h;
}

// 24-bit entries are stored blue, green, red, and 32-bit entries add a fourth byte that is
// ignored. A map starting at 4 with length 2 fills and marks slots 4 and 5, leaving 3 and 6
// absent.
TEST(VistaColourMap, EntriesOfEachSize) {
    struct Case {
        std::uint8_t entrySize;
        Bytes map;
    } cases[] = {
        {24, {3, 2, 1, 30, 20, 10}},
        {32, {3, 2, 1, 0xFF, 30, 20, 10, 0xFF}},
    };
    for (const auto& c : cases) {
        ClutTable palette{};
        ASSERT_EQ(ReadVistaColourMap(c.map, MapHeader(4, 2, c.entrySize), palette), HeaderFault::None);
        EXPECT_EQ(palette[3].present, 0);
        EXPECT_EQ(palette[4].present, 1);
        EXPECT_EQ((Bytes{palette[4].r, palette[4].g, palette[4].b}), (Bytes{1, 2, 3}));
        EXPECT_EQ((Bytes{palette[5].r, palette[5].g, palette[5].b}), (Bytes{10, 20, 30}));
        EXPECT_EQ(palette[6].present, 0);
    }
    // Two bytes per 15- or 16-bit entry, laid out like 16-bit pixels.
    for (std::uint8_t size : {15, 16}) {
        ClutTable palette{};
        // 0x00, 0x7C reads as 0x7C00, pure red; 0x1F, 0x00 reads as 0x001F, pure blue.
        ASSERT_EQ(ReadVistaColourMap(Bytes{0x00, 0x7C, 0x1F, 0x00}, MapHeader(0, 2, size), palette), HeaderFault::None);
        EXPECT_EQ((Bytes{palette[0].r, palette[0].g, palette[0].b}), (Bytes{255, 0, 0}));
        EXPECT_EQ((Bytes{palette[1].r, palette[1].g, palette[1].b}), (Bytes{0, 0, 255}));
    }
}

// 250 + 7 = 257 runs past the 256 slots, a length of 257 does too, and an entry size of 8 is
// refused. None of these refusals marks any slot present. 250 + 6 = 256 fits exactly. Two 24-bit
// entries need 6 bytes, so 5 is Short.
TEST(VistaColourMap, RefusesMapsPastTheTableAndOddSizes) {
    ClutTable palette{};
    const Bytes big(3 * 300, 7);
    EXPECT_EQ(ReadVistaColourMap(big, MapHeader(250, 7, 24), palette), HeaderFault::BadFormat);
    EXPECT_EQ(ReadVistaColourMap(big, MapHeader(0, 257, 24), palette), HeaderFault::BadFormat);
    EXPECT_EQ(ReadVistaColourMap(big, MapHeader(8, 8, 8), palette), HeaderFault::BadFormat);
    for (const auto& c : palette) EXPECT_EQ(c.present, 0);
    EXPECT_EQ(ReadVistaColourMap(big, MapHeader(250, 6, 24), palette), HeaderFault::None);
    EXPECT_EQ(ReadVistaColourMap(Bytes(5), MapHeader(0, 2, 24), palette), HeaderFault::Short);
    // The count is first + length (120 + 16 = 136), or 0 without a map. A header without a map
    // reads nothing and succeeds on empty input.
    EXPECT_EQ(VistaColourCount(MapHeader(120, 16, 24)), 136u);
    TargaHeader noMap = MapHeader(120, 16, 24);
    noMap.colourMapType = 0;
    EXPECT_EQ(VistaColourCount(noMap), 0u);
    EXPECT_EQ(ReadVistaColourMap(Bytes{}, noMap, palette), HeaderFault::None);
}

// File rows run bottom-first, so the second stored row (11–20) becomes the first output row. Each
// 10-pixel row sits in a 12-byte line ending in two zeros. An output under height × line size (23
// < 24) fails, and zero width with empty buffers succeeds.
TEST(VistaPixels, TenPixelRowsArePaddedAndTurnedUpright) {
    Bytes pixels(20);
    for (int i = 0; i < 20; ++i) pixels[i] = static_cast<std::uint8_t>(i + 1);
    Bytes out(24, 0);
    ASSERT_TRUE(VistaPixelsToClutRows(pixels, 10, 2, 12, out));
    EXPECT_EQ(out, (Bytes{11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}));
    Bytes small(23);
    EXPECT_FALSE(VistaPixelsToClutRows(pixels, 10, 2, 12, small));
    Bytes none;
    EXPECT_TRUE(VistaPixelsToClutRows(none, 0, 3, 0, none));
}

TEST(VistaWriter, HeaderMapAndBottomFirstRows) {
    ClutTable palette{};
    palette[0] = {1, 10, 20, 30};
    palette[1] = {1, 40, 50, 60};
    const Bytes rows = {1, 0, 0, 0, /* row 1 */ 0, 1, 0, 0};  // 2 × 2, line size 4
    // Arguments are palette, entry count 2, width 2, height 2, the rows, and line size 4. The
    // header holds map type 1, type 1, map length 2, entry size 32, size 2 × 2 and depth 8. Each
    // entry is written blue, green, red, 0. Rows follow bottom row first, without the line
    // padding.
    const Bytes file = EncodeVista(palette, 2, 2, 2, rows, 4);
    const Bytes expected = {0, 1, 1, 0, 0, 2, 0, 32, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0,
                            30, 20, 10, 0, 60, 50, 40, 0, 0, 1, 1, 0};
    EXPECT_EQ(file, expected);

    // 256 entries: 18 + 1024 + width × height bytes.
    const Bytes big(12 * 3, 5);
    // 256 entries × 4 bytes = 1024, plus 10 × 3 pixels; the two padding bytes per row are not
    // written.
    EXPECT_EQ(EncodeVista(palette, 256, 10, 3, big, 12).size(), 18u + 1024 + 30);

    // Read back through the colour-mapped reader.
    TargaHeader h;
    ASSERT_EQ(CheckColourMappedHeader(file, h).fault, HeaderFault::None);
    ClutTable back{};
    // The map starts right after the 18-byte header, and reading it back restores entry 1's red
    // and blue from the blue, green, red order.
    ASSERT_EQ(ReadVistaColourMap(std::span(file).subspan(18), h, back), HeaderFault::None);
    EXPECT_EQ(back[1].r, 40);
    EXPECT_EQ(back[1].b, 60);
}

}  // namespace
}  // namespace pixmill
