// The RL7 line coder and decoder, and the offset canvas, over buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pixmill/tools/runlength/rl7_codec.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(std::size_t n, std::uint8_t value) { return Bytes(n, value); }
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One line for CodeOneLine, with its options, expected bytes and illegal flag; maxRun caps each
// run count.
struct LineCase {
    const char* what;
    Bytes line;
    bool clip;
    int maxRun;
    Bytes coded;
    bool illegal;
};

// Same checks as the RL3 helper: 16 spare bytes past Rl7LineBound keep a coder that writes too far
// inside the vector, and the count must not exceed the bound. The plan comes from the line's own
// length and clip.
Bytes CodeOneLine(const Bytes& line, bool clip, int maxRun, bool* illegal) {
    const Rl7LinePlan plan = Rl7PlanLine(static_cast<int>(line.size()), clip);
    Bytes out(Rl7LineBound(plan) + 16, 0xEE);
    const std::size_t n = Rl7CodeLine(line.data(), plan, maxRun, out.data(), illegal);
    EXPECT_LE(n, Rl7LineBound(plan));
    out.resize(n);
    return out;
}

TEST(Rl7Codec, CodesLinesByteExactly) {
    // A lone pixel is its own byte, a run is 0x80 | value followed by a count, and the run
    // reaching the line end has count 0. Without clip, the second-to-last pixel takes the last
    // one's value, so {1, 2, 3} becomes 0x01 then a run to the end. Runs over maxRun are split
    // (300 = 255 + 45, coded as 0xFF then 0x2D), and a leftover single pixel is written lone.
    // illegal is only set for pixels still present after the rule.
    const LineCase cases[] = {
        {"ten pixels of one index", Repeat(10, 5), false, 255, {0x85, 0x00}, false},
        {"singles and runs", {1, 2, 2, 2, 3, 3}, false, 255, {0x01, 0x82, 0x03, 0x83, 0x00}, false},
        {"second-to-last takes the last", {1, 2, 3}, false, 255, {0x01, 0x83, 0x00}, false},
        {"full-length run dropped at the line end", Repeat(300, 7), false, 255, {0x87, 0x00}, false},
        {"full-length run kept before a change", Concat(Repeat(300, 7), Repeat(2, 9)), false, 255,
         {0x87, 0xFF, 0x87, 0x2D, 0x89, 0x00}, false},
        {"short runs", Concat(Repeat(300, 7), Repeat(2, 9)), false, 127,
         {0x87, 0x7F, 0x87, 0x7F, 0x87, 0x2E, 0x89, 0x00}, false},
        {"value 200 codes as 72", {200, 1, 1}, false, 255, {72, 0x81, 0x00}, true},
        {"bit 7 ignored when comparing", {0x85, 0x05, 0x05, 1, 1}, false, 255, {0x85, 0x03, 0x81, 0x00}, true},
        {"overwritten illegal pixel is not seen", {1, 200, 3}, false, 255, {0x01, 0x83, 0x00}, false},
        {"256 equal then a change: a full run and a lone pixel", Concat(Repeat(256, 4), {8, 8}), false, 255,
         {0x84, 0xFF, 0x04, 0x88, 0x00}, false},
        {"one pixel", {6}, false, 255, {0x86, 0x00}, false},
        {"two pixels", {6, 2}, false, 255, {0x82, 0x00}, false},
        {"clipped narrow line coded unchanged", {1, 2, 3}, true, 255, {0x01, 0x02, 0x83, 0x00}, false},
    };
    for (const auto& c : cases) {
        bool illegal = false;
        EXPECT_EQ(CodeOneLine(c.line, c.clip, c.maxRun, &illegal), c.coded) << c.what;
        EXPECT_EQ(illegal, c.illegal) << c.what;
    }
}

TEST(Rl7Codec, ClippingCodesTheFirst384PixelsWithTheRule) {
    // 400 pixels counting up: pixels 382 and 383 both code as 383 & 0x7F, the rest is dropped.
    Bytes line(400);
    // Values count up and wrap from 127 to 0, so neighbours always differ and every pixel before
    // the last two is lone.
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i & 0x7F);
    bool illegal = false;
    const Bytes coded = CodeOneLine(line, true, 255, &illegal);
    // 382 lone bytes plus the two-byte end run.
    ASSERT_EQ(coded.size(), 384u);
    EXPECT_EQ(coded[381], 381 & 0x7F);
    EXPECT_EQ(coded[382], 0x80 | (383 & 0x7F));
    EXPECT_EQ(coded[383], 0x00);
}

TEST(Rl7Codec, WorstCaseFillsTheBoundExactly) {
    // Every pixel a lone byte. A clipped narrow line has no rule, so its
    // last lone pixel still needs a two-byte end pair: one byte more than the image's own size.
    for (int width : {4, 8, 383}) {
        const int height = 3;
        // Rounds width up to a multiple of 4, so 383 becomes 384.
        const std::size_t lineSize = (static_cast<std::size_t>(width) + 3) / 4 * 4;
        // Cycling through three values, so the rule never joins the last pixel to a run.
        Bytes image(lineSize * height);
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % lineSize % 3);
        for (bool clip : {false, true}) {
            const std::uint64_t bound = Rl7CodedBound(width, height, clip);
            // For width 4 the pixels are 0, 1, 2, 0. Without clip, pixel 2 takes 0 and joins the
            // last pixel, giving 2 lone bytes and an end pair, 4 bytes in all. With clip, the
            // first three stay lone, giving 3 + 2 = 5.
            EXPECT_EQ(bound, static_cast<std::uint64_t>(width + (clip ? 1 : 0)) * height);
            Bytes out(bound);
            const Rl7CodeResult r = Rl7CodeImage(image.data(), width, height, lineSize, clip, 255, out);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.size, bound) << width << (clip ? " clipped" : "");
            Bytes tooSmall(bound - 1);
            // A buffer one byte short must make the coder report failure.
            EXPECT_FALSE(Rl7CodeImage(image.data(), width, height, lineSize, clip, 255, tooSmall).ok);
        }
    }
}

// What a coded line decodes to: the rule applied, bit 7 cleared, a clipped line continued with
// its last coded pixel.
Bytes Expected(const std::uint8_t* line, int width, bool clip) {
    const Rl7LinePlan plan = Rl7PlanLine(width, clip);
    Bytes e(line, line + width);
    for (auto& p : e) p &= 0x7F;
    // Pixels from plan.length on are not coded; they decode as copies of the last coded pixel, as
    // with a clipped line past 384.
    if (plan.sameLastTwo) e[plan.length - 2] = e[plan.length - 1];
    for (std::size_t x = plan.length; x < e.size(); ++x) e[x] = e[plan.length - 1];
    return e;
}

TEST(Rl7Codec, RoundTripsOverManyWidths) {
    std::mt19937 rng(7);
    std::vector<int> widths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 383, 384, 385, 386, 768, 769, 1000};
    for (int width : widths) {
        const int height = 5;
        const std::size_t lineSize = (static_cast<std::size_t>(width) + 3) / 4 * 4;
        // Runs of random length (some past 255) of random values, a few with bit 7 set.
        Bytes image(lineSize * height, 0);
        for (int y = 0; y < height; ++y) {
            int x = 0;
            while (x < width) {
                int run = static_cast<int>(rng() % 6 == 0 ? rng() % 600 : rng() % 4) + 1;
                std::uint8_t v = static_cast<std::uint8_t>(rng() % (y == 2 ? 256 : 128));
                for (; run > 0 && x < width; --run, ++x) image[y * lineSize + x] = v;
            }
        }
        for (bool clip : {false, true}) {
            for (int maxRun : {255, 127}) {
                Bytes coded(Rl7CodedBound(width, height, clip));
                const Rl7CodeResult r = Rl7CodeImage(image.data(), width, height, lineSize, clip, maxRun, coded);
                ASSERT_TRUE(r.ok);
                coded.resize(r.size);
                Bytes decoded(lineSize * height, 0);
                // The decoder uses lineSize as its stride; the zero fill lets the check below see
                // that padding columns are never written.
                ASSERT_TRUE(Rl7DecodeImage(coded, width, height, lineSize, decoded)) << width;
                for (int y = 0; y < height; ++y) {
                    const Bytes want = Expected(image.data() + y * lineSize, width, clip);
                    const Bytes got(decoded.begin() + y * lineSize, decoded.begin() + y * lineSize + width);
                    ASSERT_EQ(got, want) << "width " << width << " line " << y << " clip " << clip << " run " << maxRun;
                    // Columns from width up to lineSize must still hold the 0 they started with.
                    for (std::size_t x = width; x < lineSize; ++x) ASSERT_EQ(decoded[y * lineSize + x], 0);
                }
            }
        }
    }
}

TEST(Rl7Codec, DecodesRunsOfAnyCount) {
    // Counts of 1 are accepted though the coder never writes them; the end pair may be empty.
    const Bytes coded = {0x83, 0x01, 0x05, 0x84, 0x02, 0x86, 0x00, 0x81, 0x04, 0x82, 0x00};
    Bytes out(8, 0xEE);
    ASSERT_TRUE(Rl7DecodeImage(coded, 4, 2, 4, out));
    EXPECT_EQ(out, (Bytes{3, 5, 4, 4, 1, 1, 1, 1}));
}

TEST(Rl7Codec, RefusesIncorrectData) {
    struct Bad {
        const char* what;
        Bytes coded;
        int width, height;
    };
    // A line is only finished by its end pair, so a full line without one is refused, as is any
    // pixel or run after the line is full.
    const Bad cases[] = {
        {"run past the line", {0x85, 0x05}, 4, 1},
        {"run past the line after pixels", {0x01, 0x02, 0x85, 0x03}, 4, 1},
        {"pixel after a full line", {0x01, 0x02, 0x03, 0x04, 0x05, 0x80, 0x00}, 4, 1},
        {"data ends inside a line", {0x01, 0x02}, 4, 1},
        {"data ends inside a run", {0x85}, 4, 1},
        {"full line without its end pair", {0x84, 0x04}, 4, 1},
        {"second line missing", {0x85, 0x00}, 4, 2},
        {"no data", {}, 4, 1},
    };
    for (const auto& c : cases) {
        Bytes out(static_cast<std::size_t>(c.width) * c.height);
        // Passes width as the line size, so lines are packed with no padding.
        EXPECT_FALSE(Rl7DecodeImage(c.coded, c.width, c.height, c.width, out)) << c.what;
    }
}

TEST(Rl7Codec, CanvasPlacesRowsAtTheOffset) {
    // -h=10 on a 100 x 100 picture: 384 x 240, transparent outside columns 10..109, rows 0..99.
    Bytes picture(100 * 100, 9);
    // A 100-row picture at row offset 0 gets 240 canvas rows, each 384 wide.
    ASSERT_EQ(Rl7CanvasHeight(100, 0), 240u);
    Bytes canvas(384 * 240, 0xEE);
    // After the picture come width 100, height 100, line size 100, column offset 10, row offset 0
    // and transparent entry 3. Every canvas byte, first set to 0xEE, is written over.
    Rl7PlaceOnCanvas(picture.data(), 100, 100, 100, 10, 0, 3, canvas);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 384; ++x) {
            const bool inside = y < 100 && x >= 10 && x < 110;
            ASSERT_EQ(canvas[y * 384 + x], inside ? 9 : 3) << x << "," << y;
        }
}

TEST(Rl7Codec, CanvasCutsRowsThatDoNotFit) {
    // 100 wide at column 300: the first 84 pixels fit, the rest are cut, never run on.
    Bytes picture(100 * 300);
    // Values run from 1 to 50 and are never 0, so a picture pixel cannot pass for the transparent
    // entry 0.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(1 + i % 100 % 50);
    ASSERT_EQ(Rl7CanvasHeight(300, 7), 307u);
    Bytes canvas(384 * 307, 0xEE);
    Rl7PlaceOnCanvas(picture.data(), 100, 300, 100, 300, 7, 0, canvas);
    for (int y = 0; y < 307; ++y)
        for (int x = 0; x < 384; ++x) {
            // Columns 300 to 383 hold the first 84 pixels of each picture row; 300 rows at row
            // offset 7 give 307 canvas rows.
            const bool inside = y >= 7 && x >= 300;
            ASSERT_EQ(canvas[y * 384 + x], inside ? picture[(y - 7) * 100 + (x - 300)] : 0) << x << "," << y;
        }
    // A column past the canvas leaves only the transparent entry.
    Rl7PlaceOnCanvas(picture.data(), 100, 300, 100, 5000, 0, 4, canvas);
    // This also shows the canvas is refilled, since the earlier picture is gone.
    for (auto p : canvas) ASSERT_EQ(p, 4);
}

}  // namespace
}  // namespace pixmill
