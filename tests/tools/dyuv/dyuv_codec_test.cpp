// The DYUV tables, quantiser, colour conversions and the line coder and decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pixmill/tools/dyuv/dyuv.h"

namespace pixmill {
namespace {

// Each difference, taken mod 256, falls in exactly one of 16 ranges. The ranges run without gaps
// from 0 to 255. A range's delta lies inside it. For example, differences 3..6 give code 2 and
// delta 4, and 254..255 give code 15 and delta 255, which is -1 mod 256.
TEST(DyuvTables, DifferenceRangesCoverEveryByteAndRebuildTheirOwnDelta) {
    const struct { int first, last, delta; } rows[] = {
        {0, 0, 0},       {1, 2, 1},       {3, 6, 4},       {7, 12, 9},      {13, 21, 16},    {22, 35, 27},
        {36, 61, 44},    {62, 99, 79},    {100, 156, 128}, {157, 194, 177}, {195, 220, 212}, {221, 234, 229},
        {235, 243, 240}, {244, 249, 247}, {250, 253, 252}, {254, 255, 255},
    };
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(kDyuvTables.deltaByCode[code], rows[code].delta) << code;
        for (int d = rows[code].first; d <= rows[code].last; ++d) {
            EXPECT_EQ(kDyuvTables.codeByDifference[d], code) << d;
            EXPECT_EQ(kDyuvTables.deltaByDifference[d], rows[code].delta) << d;
        }
    }
}

// The code's delta, added to previous mod 256, should land near target. The rule steps to a
// neighbouring code when the nearest step would wrap across the 0/255 border.
TEST(DyuvQuantise, BorderRuleAndPlainSteps) {
    const struct { int previous, target, code; } cases[] = {
        {16, 255, 11},   // nearest is -16 (to 0, across the border): one step less, -27 to 245
        {150, 255, 7},   // +128 would wrap to 22: +79 instead
        {100, 0, 9},     // +128 would wrap to 228: -79 instead
        {254, 0, 2},     // +1 would give 255 across the border: the rule steps to +4
        {0, 255, 15},    // -1 reaches 255 exactly: that is the target, not a miss
        {128, 28, 8},    // +128 wraps to 0, 28 away: still within the limit
        {128, 128, 0},   {128, 129, 1}, {128, 131, 2}, {128, 127, 15},
        {255, 0, 1},     // +1 wraps to 0, which is the target: no adjustment
    };
    for (const auto& c : cases)
        EXPECT_EQ(DyuvQuantise(static_cast<std::uint8_t>(c.previous), static_cast<std::uint8_t>(c.target)), c.code)
            << c.previous << " -> " << c.target;
}

// All 65536 pairs of previous and target give a code from 0 to 15, even after an adjustment.
TEST(DyuvQuantise, AdjustedCodesStayInRange) {
    for (int previous = 0; previous < 256; ++previous)
        for (int target = 0; target < 256; ++target)
            ASSERT_LE(DyuvQuantise(static_cast<std::uint8_t>(previous), static_cast<std::uint8_t>(target)), 15)
                << previous << " -> " << target;
}

// Plain conversion uses the full 0..255 range. The ccir form squeezes luma into 16..235, so white
// gives 235 and black 16, while chroma stays centred on 128.
TEST(RgbToYuv, WorkedExamples) {
    const struct { Rgb rgb; Yuv plain, ccir; } cases[] = {
        {{255, 255, 255}, {255, 128, 128}, {235, 128, 128}},
        {{0, 0, 0}, {0, 128, 128}, {16, 128, 128}},
        {{255, 0, 0}, {76, 86, 255}, {81, 91, 240}},
        {{0, 0, 255}, {29, 255, 108}, {40, 239, 110}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RgbToYuv(c.rgb.r, c.rgb.g, c.rgb.b, false), c.plain);
        EXPECT_EQ(RgbToYuv(c.rgb.r, c.rgb.g, c.rgb.b, true), c.ccir);
    }
}

// Each channel steps by 5 from 0 to 255: 52 values, so 52^3 colours are checked.
TEST(RgbToYuv, CcirValuesStayInStudioRange) {
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                const Yuv yuv = RgbToYuv(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), true);
                ASSERT_GE(yuv.y, 16);
                ASSERT_LE(yuv.y, 235);
                ASSERT_GE(yuv.u, 16);
                ASSERT_LE(yuv.u, 240);
                ASSERT_GE(yuv.v, 16);
                ASSERT_LE(yuv.v, 240);
            }
}

TEST(YuvToRgb, SeparateTruncationsAndSaturation) {
    // R and B are truncated apart from G, so grey 16 decodes with green 18.
    EXPECT_EQ(YuvToRgb(16, 128, 128), (Rgb{16, 18, 16}));
    EXPECT_EQ(YuvToRgb(255, 128, 128), (Rgb{255, 255, 255}));
    EXPECT_EQ(YuvToRgb(245, 128, 128), (Rgb{245, 247, 245}));
    EXPECT_EQ(YuvToRgb(254, 128, 128), (Rgb{254, 255, 254}));
    // Far colour differences saturate R and B first; G comes from the clamped values.
    EXPECT_EQ(YuvToRgb(128, 255, 0), (Rgb{0, 168, 255}));   // G = ((128 - 0 - 29) * 1000) / 587
    EXPECT_EQ(YuvToRgb(20, 0, 255), (Rgb{194, 0, 0}));      // 20 + (-76) < 0 clamps to 0
}

// The decoder's table path gives YuvToRgb for every triple: a zero pair keeps the start.
TEST(DyuvDecoder, FirstPixelOfAZeroLineIsTheStartColourForEveryTriple) {
    // Two zero bytes code one pair with every delta 0. Both pixels keep the start triple.
    const std::uint8_t zero[2] = {0, 0};
    std::uint8_t rgb[6];
    for (int y = 0; y < 256; ++y)
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; v += (y % 7 == 0 ? 1 : 17)) {
                const Yuv start{static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
                DecodeDyuvLine(zero, 2, start, rgb);
                const Rgb want = YuvToRgb(start.y, start.u, start.v);
                ASSERT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), want) << y << " " << u << " " << v;
                ASSERT_EQ((Rgb{rgb[3], rgb[4], rgb[5]}), want);
            }
}

// The low nibbles 11, 3, 1, 0 add 229 (-27 mod 256), 9, 1 and 0 to the luma, which reads 245, 254,
// 255, 255. The start luma must be 16 for 16 + 229 to wrap to 245. The high nibbles are 0, so
// chroma stays at 128.
TEST(DyuvEncoder, WhiteLineFromTheDefaultStart) {
    const std::vector<std::uint8_t> white(4 * 3, 255);
    std::uint8_t dyuv[4] = {};
    const Yuv end = EncodeDyuvLine(white.data(), 4, kDefaultDyuvStart, false, dyuv);
    EXPECT_EQ(std::vector<std::uint8_t>(dyuv, dyuv + 4), (std::vector<std::uint8_t>{0x0B, 0x03, 0x01, 0x00}));
    EXPECT_EQ(end, (Yuv{255, 128, 128}));

    std::uint8_t rgb[12];
    DecodeDyuvLine(dyuv, 4, kDefaultDyuvStart, rgb);
    EXPECT_EQ(std::vector<std::uint8_t>(rgb, rgb + 12),
              (std::vector<std::uint8_t>{245, 247, 245, 254, 255, 254, 255, 255, 255, 255, 255, 255}));
}

// A straightforward coder written from the rules, to hold the table-driven one against.
std::vector<std::uint8_t> ReferenceLine(const std::uint8_t* rgb, std::size_t width, Yuv start, bool ccir, Yuv& end) {
    std::vector<std::uint8_t> out;
    int yp = start.y, up = start.u, vp = start.v;
    const auto& d = kDyuvTables.deltaByCode;
    // i + 1 < width means a final unpaired pixel writes no byte.
    for (std::size_t i = 0; i + 1 < width; i += 2, rgb += 6) {
        const Yuv p1 = RgbToYuv(rgb[0], rgb[1], rgb[2], ccir), p2 = RgbToYuv(rgb[3], rgb[4], rgb[5], ccir);
        const auto u = static_cast<std::uint8_t>((p1.u + p2.u) >> 1), v = static_cast<std::uint8_t>((p1.v + p2.v) >> 1);
        const int uc = DyuvQuantise(static_cast<std::uint8_t>(up), u);
        const int y1 = DyuvQuantise(static_cast<std::uint8_t>(yp), p1.y);
        // Masking to a byte keeps the state wrapping the way the decoder's byte sums do.
        up = (up + d[uc]) & 0xFF;
        yp = (yp + d[y1]) & 0xFF;
        const int vc = DyuvQuantise(static_cast<std::uint8_t>(vp), v);
        const int y2 = DyuvQuantise(static_cast<std::uint8_t>(yp), p2.y);
        vp = (vp + d[vc]) & 0xFF;
        yp = (yp + d[y2]) & 0xFF;
        out.push_back(static_cast<std::uint8_t>(uc << 4 | y1));
        out.push_back(static_cast<std::uint8_t>(vc << 4 | y2));
    }
    // The end triple is the stepped state after the last pair, not the colour of the last pixel.
    end = {static_cast<std::uint8_t>(yp), static_cast<std::uint8_t>(up), static_cast<std::uint8_t>(vp)};
    return out;
}

// 300 trials for each of plain and ccir, each with a random width and start triple. Table-driven
// output and end state must match the reference exactly.
TEST(DyuvEncoder, MatchesTheRulesOnRandomLinesAndStarts) {
    std::mt19937 random(7);
    for (bool ccir : {false, true})
        for (int trial = 0; trial < 300; ++trial) {
            // 2 * (1 + r % 40) gives an even width from 2 to 80.
            const std::size_t width = 2 * (1 + random() % 40);
            std::vector<std::uint8_t> rgb(width * 3);
            // Mix noise with flat runs so both big and small steps occur.
            for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = trial % 2 ? random() & 0xFF : (i / 9 * 37) & 0xFF;
            const Yuv start{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
            Yuv wantEnd;
            const auto want = ReferenceLine(rgb.data(), width, start, ccir, wantEnd);
            std::vector<std::uint8_t> got(width);
            const Yuv end = EncodeDyuvLine(rgb.data(), width, start, ccir, got.data());
            ASSERT_EQ(got, want);
            ASSERT_EQ(end, wantEnd);
        }
}

// The encoder's tracked state is what the decoder rebuilds, so decoding its bytes lands on it.
TEST(DyuvEncoder, DecoderRebuildsTheTrackedValues) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> rgb(64 * 3);
    for (auto& b : rgb) b = random() & 0xFF;
    std::vector<std::uint8_t> dyuv(64);
    const Yuv end = EncodeDyuvLine(rgb.data(), 64, {40, 90, 200}, false, dyuv.data());
    std::vector<std::uint8_t> decoded(64 * 3);
    DecodeDyuvLine(dyuv.data(), 64, {40, 90, 200}, decoded.data());
    // 63 * 3 is the offset of the 64th and last pixel.
    const std::size_t last = 63 * 3;
    EXPECT_EQ((Rgb{decoded[last], decoded[last + 1], decoded[last + 2]}), YuvToRgb(end.y, end.u, end.v));
}

TEST(DyuvImage, LinesArePaddedToTheLineSizeAndUniformLinesAtTheStartCodeAsZero) {
    // Width 6: three pairs and two padding bytes per line. The colour equals the start triple.
    const std::size_t width = 6, height = 3;
    const Yuv grey = RgbToYuv(90, 90, 90, false);
    std::vector<std::uint8_t> rgb(width * height * 3, 90);
    // Filling with 0xEE shows which bytes the encoder writes.
    std::vector<std::uint8_t> dyuv(DyuvLineSize(width) * height, 0xEE);
    ASSERT_EQ(DyuvLineSize(width), 8u);
    // Plain conversion with one shared start. grey is the colour of every pixel, so every code is
    // 0.
    ASSERT_TRUE(EncodeDyuvImage(rgb, width, height, false, false, grey, dyuv, {}));
    for (std::size_t line = 0; line < height; ++line) {
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(dyuv[line * 8 + i], 0) << line << " " << i;
        EXPECT_EQ(dyuv[line * 8 + 6], 0xEE);  // padding belongs to the caller's zero-filled buffer
    }
}

TEST(DyuvImage, PerLineModeStartsEveryLineAtItsFirstPixel) {
    // Each line a different uniform colour: all zero bytes, one start triple per line.
    const std::size_t width = 4, height = 3;
    const Rgb colours[height] = {{200, 10, 30}, {0, 255, 0}, {12, 34, 250}};
    for (bool ccir : {false, true}) {
        std::vector<std::uint8_t> rgb;
        for (const Rgb& c : colours)
            for (std::size_t i = 0; i < width; ++i) rgb.insert(rgb.end(), {c.r, c.g, c.b});
        std::vector<std::uint8_t> dyuv(DyuvLineSize(width) * height, 0x55);
        std::vector<Yuv> starts(height);
        // Per-line mode fills starts with each line's first pixel. Uniform lines then need only
        // zero codes.
        ASSERT_TRUE(EncodeDyuvImage(rgb, width, height, ccir, true, kDefaultDyuvStart, dyuv, starts));
        EXPECT_EQ(dyuv, std::vector<std::uint8_t>(dyuv.size(), 0));
        for (std::size_t line = 0; line < height; ++line)
            EXPECT_EQ(starts[line], RgbToYuv(colours[line].r, colours[line].g, colours[line].b, ccir));

        std::vector<std::uint8_t> back(rgb.size());
        // Decoding with the same starts rebuilds each line's single colour.
        ASSERT_TRUE(DecodeDyuvImage(dyuv, DyuvLineSize(width), width, height, starts, back));
        for (std::size_t line = 0; line < height; ++line) {
            const Rgb want = YuvToRgb(starts[line].y, starts[line].u, starts[line].v);
            for (std::size_t i = 0; i < width; ++i)
                EXPECT_EQ((Rgb{back[(line * width + i) * 3], back[(line * width + i) * 3 + 1], back[(line * width + i) * 3 + 2]}), want);
        }
    }
}

TEST(DyuvImage, DecodingUsesOneStartForAllLinesOrOnePerLine) {
    const std::size_t width = 2, height = 2;
    const std::vector<std::uint8_t> dyuv(DyuvLineSize(width) * height, 0);
    std::vector<std::uint8_t> rgb(width * height * 3);
    const Yuv one[] = {{255, 128, 128}};
    // A single start is used for both lines.
    ASSERT_TRUE(DecodeDyuvImage(dyuv, 4, width, height, one, rgb));
    EXPECT_EQ(rgb, std::vector<std::uint8_t>(rgb.size(), 255));
    const Yuv each[] = {{255, 128, 128}, {16, 128, 128}};
    ASSERT_TRUE(DecodeDyuvImage(dyuv, 4, width, height, each, rgb));
    // The second line starts from (16, 128, 128), which decodes to (16, 18, 16).
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 255, 16, 18, 16, 16, 18, 16}));
}

// Each buffer is one short of what 4 x 2 needs: 23 RGB bytes instead of 24, 7 DYUV bytes instead
// of 8. Per-line mode gets 1 start for 2 lines, and decoding gets none. A line size of 2 is
// refused for width 4, and so is one too large for 3 lines to fit in size_t.
TEST(DyuvImage, RefusesBuffersTooSmallForThePicture) {
    std::vector<std::uint8_t> rgb(4 * 2 * 3), dyuv(4 * 2);
    std::vector<Yuv> starts(2);
    EXPECT_FALSE(EncodeDyuvImage(std::span(rgb).first(23), 4, 2, false, false, kDefaultDyuvStart, dyuv, {}));
    EXPECT_FALSE(EncodeDyuvImage(rgb, 4, 2, false, false, kDefaultDyuvStart, std::span(dyuv).first(7), {}));
    EXPECT_FALSE(EncodeDyuvImage(rgb, 4, 2, false, true, kDefaultDyuvStart, dyuv, std::span(starts).first(1)));
    EXPECT_FALSE(DecodeDyuvImage(std::span(dyuv).first(7), 4, 4, 2, starts, rgb));
    EXPECT_FALSE(DecodeDyuvImage(dyuv, 4, 4, 2, std::span(starts).first(0), rgb));
    EXPECT_FALSE(DecodeDyuvImage(dyuv, 2, 4, 2, starts, rgb));  // pairs would run into the next line
    EXPECT_FALSE(DecodeDyuvImage(dyuv, 4, 4, 2, starts, std::span(rgb).first(23)));
    EXPECT_FALSE(DecodeDyuvImage(dyuv, SIZE_MAX / 2, 4, 3, starts, rgb));
}

}  // namespace
}  // namespace pixmill
