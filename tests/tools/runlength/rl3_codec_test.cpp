// The RL3 line coder and decoder over CLUT4 lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pixmill/tools/runlength/rl3_codec.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Codes one line using a plan sized by the line's own length. The buffer has 16 spare bytes past
// Rl3LineBound, so a coder that writes too far stays inside the vector. EXPECT_LE checks that the
// returned count stays within the bound, and the result is then cut to that count.
Bytes CodeOneLine(const Bytes& line, bool* illegal) {
    const Rl3LinePlan plan = Rl3PlanLine(line.size());
    Bytes out(Rl3LineBound(plan) + 16, 0xEE);
    const std::size_t n = Rl3CodeLine(line.data(), plan, out.data(), illegal);
    EXPECT_LE(n, Rl3LineBound(plan));
    out.resize(n);
    return out;
}

TEST(Rl3Codec, CodesLinesByteExactly) {
    struct Case {
        const char* what;
        Bytes line;
        Bytes coded;
        bool illegal;
    };
    // As these cases show, a lone pair is written with bit 3 set (0x12 becomes 0x1A), and a run is
    // 0x80 | pair followed by its count. The run that reaches the line end gets count 0. Pairs are
    // compared with bit 3 of each nibble cleared, so 0x91 joins 0x11 and 0x1F codes as 0x17;
    // either of these also sets illegal.
    const Case cases[] = {
        {"run then line-end bytes", {0x12, 0x12, 0x12, 0x00}, {0x92, 0x03, 0x80, 0x00}, false},
        {"lone pair gets bit 3", {0x12, 0x34, 0x34, 0x34}, {0x1A, 0xB4, 0x00}, false},
        {"pixel 9 counts as 1", {0x91, 0x11, 0x22, 0x22}, {0x91, 0x02, 0xA2, 0x00}, true},
        {"short line keeps its last two", {0x12, 0x34, 0x56, 0x70}, {0x1A, 0x3C, 0x5E, 0xF0, 0x00}, false},
        {"second pixel above 7", {0x1F, 0x17, 0x00, 0x00}, {0x97, 0x02, 0x80, 0x00}, true},
    };
    for (const auto& c : cases) {
        bool illegal = false;
        EXPECT_EQ(CodeOneLine(c.line, &illegal), c.coded) << c.what;
        EXPECT_EQ(illegal, c.illegal) << c.what;
    }
}

TEST(Rl3Codec, LongLinesAreCutAt384AndFilledWhenDecoded) {
    // 400 bytes: only the first 384 are coded; byte 382 takes the value of byte 383, and the
    // last run fills the remaining 16 bytes on decoding.
    Bytes line(400);
    // Byte i and byte i + 1 always differ in i % 5, so every pair is lone, and both nibbles stay
    // below 8.
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>((i % 8) << 4 | (i % 5));
    bool illegal = false;
    const Bytes coded = CodeOneLine(line, &illegal);
    // 382 lone pairs plus the two-byte end run make 384.
    ASSERT_EQ(coded.size(), 384u);
    const std::uint8_t last = line[383];
    EXPECT_EQ(coded[382], 0x80 | last);
    EXPECT_EQ(coded[383], 0x00);

    Bytes decoded(400, 0xEE);
    ASSERT_TRUE(Rl3DecodeImage(coded, 400, 1, decoded));
    for (std::size_t i = 0; i < 382; ++i) ASSERT_EQ(decoded[i], line[i]) << i;
    for (std::size_t i = 382; i < 400; ++i) ASSERT_EQ(decoded[i], last) << i;
}

TEST(Rl3Codec, WorstCaseFillsTheBoundExactly) {
    // An uncut line of all-different pairs needs one byte more than its own size.
    for (std::size_t lineSize : {std::size_t{4}, std::size_t{380}, std::size_t{384}, std::size_t{388}}) {
        const int height = 2;
        Bytes image(lineSize * height);
        // Values cycle 0, 1, 2 from the start of each line, so neighbours never match and each
        // line is all lone pairs.
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % lineSize % 3);
        const bool cut = lineSize >= 384;
        const std::uint64_t bound = Rl3CodedBound(lineSize, height);
        // An uncut line codes lineSize - 1 lone pairs and a two-byte end run, so lineSize 4 gives
        // 3 + 2 = 5. From 384 up, even when nothing is dropped, byte 382 joins byte 383, giving
        // 382 + 2 = 384.
        EXPECT_EQ(bound, (cut ? 384 : lineSize + 1) * height);
        Bytes out(bound);
        const Rl3CodeResult r = Rl3CodeImage(image.data(), lineSize, height, out);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.size, bound) << lineSize;
        // A buffer one byte short must make the coder report failure.
        Bytes tooSmall(bound - 1);
        EXPECT_FALSE(Rl3CodeImage(image.data(), lineSize, height, tooSmall).ok);
    }
}

TEST(Rl3Codec, RoundTripsOverManyWidths) {
    std::mt19937 rng(3);
    std::vector<int> widths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 383, 384, 385, 386, 765, 768, 769, 1000};
    for (int width : widths) {
        const int height = 4;
        // Half a byte per pixel, rounded up to a multiple of 4: width 9 needs 5 bytes and gets 8,
        // and width 769 needs 385 and gets 388.
        const std::size_t lineSize = ((static_cast<std::size_t>(width) + 1) / 2 + 3) & ~std::size_t{3};
        Bytes image(lineSize * height, 0);
        for (int y = 0; y < height; ++y) {
            std::size_t x = 0;
            const std::size_t used = (static_cast<std::size_t>(width) + 1) / 2;
            while (x < used) {
                // Most runs are 1 to 3 long, but about one in five can reach 600, so some runs
                // cross the 384-byte cut. Bytes past used stay 0.
                std::size_t run = (rng() % 5 == 0 ? rng() % 600 : rng() % 3) + 1;
                const std::uint8_t pair = static_cast<std::uint8_t>((rng() % 8) << 4 | rng() % 8);
                for (; run > 0 && x < used; --run, ++x) image[y * lineSize + x] = pair;
            }
        }
        const Rl3LinePlan plan = Rl3PlanLine(lineSize);
        Bytes coded(Rl3CodedBound(lineSize, height));
        const Rl3CodeResult r = Rl3CodeImage(image.data(), lineSize, height, coded);
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.illegal);
        coded.resize(r.size);
        Bytes decoded(lineSize * height, 0xEE);
        ASSERT_TRUE(Rl3DecodeImage(coded, lineSize, height, decoded)) << width;
        for (int y = 0; y < height; ++y) {
            Bytes want(image.begin() + y * lineSize, image.begin() + (y + 1) * lineSize);
            // For a plan with sameLastTwo, byte 382 decodes as byte 383, and every byte from 384
            // on continues it.
            if (plan.sameLastTwo) {
                want[382] = want[383];
                for (std::size_t x = 384; x < lineSize; ++x) want[x] = want[383];
            }
            const Bytes got(decoded.begin() + y * lineSize, decoded.begin() + (y + 1) * lineSize);
            ASSERT_EQ(got, want) << "width " << width << " line " << y;
        }
    }
}

TEST(Rl3Codec, DecoderIgnoresBits7And3OfLonePairs) {
    // 0x7F has bit 7 clear, so it is a lone pair, and it decodes as 0x77. 0x88 is a run of two of
    // pair 0x00. The end run 0xFF 0x00 after the full line adds nothing.
    const Bytes coded = {0x1A, 0x7F, 0x88, 0x02, 0xFF, 0x00};
    Bytes out(4, 0xEE);
    ASSERT_TRUE(Rl3DecodeImage(coded, 4, 1, out));
    EXPECT_EQ(out, (Bytes{0x12, 0x77, 0x00, 0x00}));
}

TEST(Rl3Codec, RefusesIncorrectData) {
    struct Bad {
        const char* what;
        Bytes coded;
        int height;
    };
    // Each case uses a 4-byte line. A count too large, anything after a full line, data ending
    // before a line or a count is complete, and a missing line must all make Rl3DecodeImage return
    // false.
    const Bad cases[] = {
        {"run past the line", {0x85, 0x05}, 1},
        {"pair after a full line", {0x84, 0x04, 0x11, 0x80, 0x00}, 1},
        {"data ends inside a line", {0x11, 0x22}, 1},
        {"data ends inside a run", {0x92}, 1},
        {"second line missing", {0x80, 0x00}, 2},
        {"no data", {}, 1},
    };
    for (const auto& c : cases) {
        Bytes out(4 * static_cast<std::size_t>(c.height));
        EXPECT_FALSE(Rl3DecodeImage(c.coded, 4, c.height, out)) << c.what;
    }
}

}  // namespace
}  // namespace pixmill
