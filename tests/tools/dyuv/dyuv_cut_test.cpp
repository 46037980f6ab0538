// Partial DYUV update: the background states, the transition search and the spliced result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "pixmill/tools/dyuv/dyuv.h"
#include "pixmill/tools/dyuv/dyuv_cut.h"

namespace pixmill {
namespace {

// Every combination in the stated order, keeping the first with the smallest miss.
std::array<std::uint8_t, 4> ExhaustiveTransition(std::uint8_t from, const std::array<std::uint8_t, 4>& t) {
    // d maps each of the 16 codes to the step it adds; every position below adds one step and
    // wraps to a byte with & 0xFF.
    const auto& d = kDyuvTables.deltaByCode;
    // No miss can exceed 255, so the first combination that lands on t[3] always replaces this
    // starting value.
    int best = 1 << 30;
    std::array<std::uint8_t, 4> codes{};
    // The loops count down, and only a strictly smaller miss replaces the stored codes. On a tie
    // the combination met first wins, so c1 = 15 is preferred over c1 = 14 when both miss by the
    // same amount. This is the order the pruned search must reproduce.
    for (int c1 = 15; c1 >= 0; --c1)
        for (int c2 = 15; c2 >= 0; --c2)
            for (int c3 = 15; c3 >= 0; --c3)
                for (int c4 = 15; c4 >= 0; --c4) {
                    // Each position is computed from the one before it, so the four codes act as a
                    // chain from `from`. The loops cover 16^4 = 65536 chains.
                    const int p1 = (from + d[c1]) & 0xFF, p2 = (p1 + d[c2]) & 0xFF, p3 = (p2 + d[c3]) & 0xFF,
                              p4 = (p3 + d[c4]) & 0xFF;
                    // The last value must be hit exactly, while the first three only count towards
                    // the miss. If no chain reached t[3], the zero-initialised codes would be
                    // returned.
                    if (p4 != t[3]) continue;
                    // The miss is the worst of the three intermediate distances, measured without
                    // wrap. For example, p1 = 250 against t[0] = 5 counts as 245, not 11.
                    const int miss = std::max({std::abs(p1 - t[0]), std::abs(p2 - t[1]), std::abs(p3 - t[2])});
                    if (miss < best) {
                        best = miss;
                        codes = {static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c2),
                                 static_cast<std::uint8_t>(c3), static_cast<std::uint8_t>(c4)};
                    }
                }
    return codes;
}

// The fixed seed 3 makes all 400 cases reproducible, so a failure can be replayed from the printed
// inputs.
TEST(DyuvTransition, PruningChoosesExactlyWhatTheFullSearchChooses) {
    std::mt19937 random(3);
    auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    for (int trial = 0; trial < 400; ++trial) {
        std::uint8_t from = byte();
        std::array<std::uint8_t, 4> targets{byte(), byte(), byte(), byte()};
        // On odd trials the targets step by trial % 9 from 10 below `from`. Trial 3 gives from-7,
        // from-4, from-1 and from+2, each wrapped to a byte.
        if (trial % 2) {
            // Near targets, as a real transition mostly has: misses below the first bound.
            for (int i = 0; i < 4; ++i) targets[i] = static_cast<std::uint8_t>(from + (i + 1) * (trial % 9) - 10);
        }
        // This overrides both kinds of trial above, including odd ones such as 5 and 15.
        if (trial % 5 == 0) from = 0, targets = {255, 0, 255, 0};  // the border in the way
        // The values are printed through int so that uint8_t does not print as characters. ASSERT
        // stops at the first case that differs.
        ASSERT_EQ(DyuvTransitionCodes(from, targets), ExhaustiveTransition(from, targets))
            << int(from) << " " << int(targets[0]) << " " << int(targets[1]) << " " << int(targets[2]) << " "
            << int(targets[3]);
    }
}

// Starting from 0, 51, 102, 153, 204 and 255, every target byte must be reached exactly in the
// fourth position. This holds even when the intermediate targets 0, 128 and 255 pull the chain far
// away.
TEST(DyuvTransition, FourStepsReachEveryValueExactly) {
    const auto& d = kDyuvTables.deltaByCode;
    for (int from = 0; from < 256; from += 51)
        for (int target = 0; target < 256; ++target) {
            const std::array<std::uint8_t, 4> t{0, 128, 255, static_cast<std::uint8_t>(target)};
            const auto c = DyuvTransitionCodes(static_cast<std::uint8_t>(from), t);
            // The sum is wrapped once at the end; this equals wrapping at each step, because the
            // steps are added modulo 256.
            ASSERT_EQ((from + d[c[0]] + d[c[1]] + d[c[2]] + d[c[3]]) & 0xFF, target) << from;
        }
}

TEST(DyuvTransition, OnTrackTargetsGiveTheirOwnCodes) {
    // Targets reached by codes 3, 15, 0, 9 from 100: nothing misses less than those codes.
    const auto& d = kDyuvTables.deltaByCode;
    // p3 repeats p2, taking code 0 as the step that leaves the value as it is. The targets
    // therefore lie exactly on the chain 3, 15, 0, 9, with a miss of zero.
    const int p1 = (100 + d[3]) & 0xFF, p2 = (p1 + d[15]) & 0xFF, p3 = p2, p4 = (p3 + d[9]) & 0xFF;
    const std::array<std::uint8_t, 4> t{static_cast<std::uint8_t>(p1), static_cast<std::uint8_t>(p2),
                                        static_cast<std::uint8_t>(p3), static_cast<std::uint8_t>(p4)};
    EXPECT_EQ(DyuvTransitionCodes(100, t), (std::array<std::uint8_t, 4>{3, 15, 0, 9}));
}

// Each place is x, y, width and height on a 16 by 4 background. A cut fits only if x is even and
// not negative, and the width is a multiple of 4. Its lines must lie inside the 4 lines, and x +
// width + 8 must not pass 16. For example, {2, 0, 8, 2} needs 2 + 8 + 8 = 18 pixels. The empty
// place fits, and a width of 2^40 must be refused rather than overflow.
TEST(DyuvCut, FitsOnlyWithEvenOffsetWholePairsAndRoomForTheTransition) {
    const struct { DyuvCutPlace place; bool fits; } cases[] = {
        {{0, 0, 8, 2}, true},       // x + w + 8 = 16 = background width
        {{0, 0, 12, 2}, false},     // transition would run off the line
        {{2, 0, 8, 2}, false},
        {{1, 0, 4, 2}, false},      // odd offset
        {{0, 0, 6, 2}, false},      // width not a multiple of 4
        {{0, 3, 4, 2}, false},      // lines 3 and 4 of a 4-line background
        {{0, 2, 4, 2}, true},
        {{-2, 0, 4, 1}, false},
        {{0, -1, 4, 1}, false},
        {{0, 0, 0, 0}, true},
        {{0, 0, 1LL << 40, 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DyuvCutFits(c.place, 16, 4), c.fits)
            << c.place.x << "," << c.place.y << " " << c.place.width << "x" << c.place.height;
}

// lineSize can exceed width, so rows are addressed by lineSize. starts holds either one triple per
// line or a single one for the whole picture.
struct Background {
    std::size_t width, height, lineSize;
    std::vector<std::uint8_t> data;
    std::vector<Yuv> starts;
};

// A photograph-like background (smooth ramps with some noise), coded per line or globally.
Background MakeBackground(std::size_t width, std::size_t height, bool perLine, unsigned seed) {
    // Each channel rises by 7·(c+1) per pixel and 13 per line, plus noise from 0 to 39, wrapped to
    // a byte. The seed keeps the picture reproducible.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rgb(width * height * 3);
    for (std::size_t line = 0; line < height; ++line)
        for (std::size_t i = 0; i < width; ++i)
            for (int c = 0; c < 3; ++c)
                rgb[(line * width + i) * 3 + c] =
                    static_cast<std::uint8_t>((i * (c + 1) * 7 + line * 13 + (random() % 40)) & 0xFF);
    Background bg{width, height, DyuvLineSize(width), {}, {}};
    bg.data.assign(bg.lineSize * height, 0);
    // starts[0] is passed as the start value, and the same vector receives the line starts that
    // the tests later read per line. In global mode it holds the single triple.
    bg.starts.assign(perLine ? height : 1, Yuv{60, 100, 150});
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void.
    EXPECT_TRUE(EncodeDyuvImage(rgb, width, height, false, perLine, bg.starts[0], bg.data, bg.starts));
    return bg;
}

std::vector<std::uint8_t> DecodeLine(const std::uint8_t* dyuv, std::size_t width, Yuv start) {
    std::vector<std::uint8_t> rgb(width * 3);
    DecodeDyuvLine(dyuv, width, start, rgb.data());
    return rgb;
}

// The promise of the partial update: the cut's bytes put in place of the background's leave every
// pixel after the transition as it was, and the cut itself shows as coded.
TEST(DyuvCut, SplicedCutLeavesTheBackgroundAfterTheTransitionUnchanged) {
    std::mt19937 random(5);
    for (bool perLine : {false, true})
        for (bool ccir : {false, true}) {
            // The two modes use different seeds, so the two backgrounds differ.
            const Background bg = MakeBackground(62, 6, perLine, perLine ? 1u : 2u);
            // Every place keeps x even and the width a multiple of 4. 26 + 28 + 8 = 62 reaches the
            // right edge exactly, and {0, 0, 12, 6} covers all 6 lines from the left edge.
            for (const DyuvCutPlace place : {DyuvCutPlace{0, 0, 12, 6}, DyuvCutPlace{10, 2, 20, 3},
                                             DyuvCutPlace{26, 1, 28, 4}, DyuvCutPlace{30, 0, 4, 1}}) {
                std::vector<DyuvCutStates> states;
                // states gets one entry per cut line, indexed by r from the cut's first line at
                // place.y.
                ASSERT_TRUE(ComputeDyuvCutStates(bg.data, bg.lineSize, bg.width, bg.height, bg.starts, place, states));
                const std::size_t w = static_cast<std::size_t>(place.width);
                std::vector<std::uint8_t> cut(w * 3);
                for (std::size_t r = 0; r < states.size(); ++r) {
                    // Fresh random pixels for each line keep the cut far from the background, so
                    // the transition has to bridge a real gap.
                    for (auto& b : cut) b = static_cast<std::uint8_t>(random());  // far from the background
                    // There is one byte per pixel: w bytes for the cut, then 8 for the transition
                    // back to the background.
                    std::vector<std::uint8_t> coded(w + 8);
                    EncodeDyuvCutLine(cut.data(), w, states[r], ccir, coded.data());

                    const std::size_t line = static_cast<std::size_t>(place.y) + r;
                    // In global mode every line decodes from the single triple.
                    const Yuv start = perLine ? bg.starts[line] : bg.starts[0];
                    const std::uint8_t* original = bg.data.data() + line * bg.lineSize;
                    std::vector<std::uint8_t> spliced(original, original + bg.lineSize);
                    // The byte offset equals the pixel offset x, because each pixel takes one byte
                    // of the line.
                    std::copy(coded.begin(), coded.end(), spliced.begin() + place.x);

                    const auto before = DecodeLine(original, bg.width, start);
                    const auto after = DecodeLine(spliced.data(), bg.width, start);
                    // resume is the first RGB byte after the transition. For x = 10 and w = 20 it
                    // is (10 + 20 + 8) · 3 = 114.
                    const std::size_t resume = (static_cast<std::size_t>(place.x) + w + 8) * 3;
                    ASSERT_TRUE(std::equal(after.begin() + resume, after.end(), before.begin() + resume))
                        << "line " << line << " x " << place.x << " w " << w;
                    // Pixels left of x must also be unchanged, since the line decodes left to
                    // right from the same start.
                    ASSERT_TRUE(std::equal(after.begin(), after.begin() + place.x * 3, before.begin()));
                    // The cut decodes from its own start state as the file's per-line triple says.
                    const auto alone = DecodeLine(coded.data(), w, states[r].start);
                    // This only holds if states[r].start equals the decoder's state at x in the
                    // spliced line.
                    ASSERT_TRUE(std::equal(alone.begin(), alone.end(), after.begin() + place.x * 3));
                }
            }
        }
}

TEST(DyuvCut, CutThatMatchesTheBackgroundRepeatsTheBackgroundsCodes) {
    // Code a background from RGB, then cut the same pixels back in: the cut's codes and its
    // transition pairs are the background's own bytes.
    const std::size_t width = 40, height = 2;
    std::vector<std::uint8_t> rgb(width * height * 3);
    // These are deterministic pixel bytes, coded globally from the default start with the non-CCIR
    // formulas, to match the cut's coding below.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 29) % 251);
    std::vector<std::uint8_t> data(DyuvLineSize(width) * height);
    ASSERT_TRUE(EncodeDyuvImage(rgb, width, height, false, false, kDefaultDyuvStart, data, {}));
    const Yuv starts[] = {kDefaultDyuvStart};
    // The place is x 8, y 1, 16 pixels wide and one line high: 8 + 16 + 8 = 32 ≤ 40.
    const DyuvCutPlace place{8, 1, 16, 1};
    std::vector<DyuvCutStates> states;
    ASSERT_TRUE(ComputeDyuvCutStates(data, DyuvLineSize(width), width, height, starts, place, states));
    std::vector<std::uint8_t> coded(16 + 8);
    EncodeDyuvCutLine(rgb.data() + (width + 8) * 3, 16, states[0], false, coded.data());
    const std::uint8_t* original = data.data() + DyuvLineSize(width) + 8;
    EXPECT_EQ(coded, std::vector<std::uint8_t>(original, original + 24));
}

TEST(DyuvCut, StatesAtTheLeftEdgeAreTheLineStarts) {
    const Background bg = MakeBackground(24, 3, true, 9);
    std::vector<DyuvCutStates> states;
    ASSERT_TRUE(ComputeDyuvCutStates(bg.data, bg.lineSize, bg.width, bg.height, bg.starts, {0, 1, 8, 2}, states));
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].start, bg.starts[1]);
    EXPECT_EQ(states[1].start, bg.starts[2]);
}

TEST(DyuvCut, StatesRefuseBackgroundsTooSmallOrWithoutMatchingStarts) {
    const Background bg = MakeBackground(24, 3, true, 4);
    std::vector<DyuvCutStates> states;
    const DyuvCutPlace place{4, 0, 8, 3};
    // The baseline call succeeds. Each call after it changes one input so that it must be refused.
    EXPECT_TRUE(ComputeDyuvCutStates(bg.data, bg.lineSize, bg.width, bg.height, bg.starts, place, states));
    // The data is one byte short of lineSize · height.
    EXPECT_FALSE(ComputeDyuvCutStates(std::span(bg.data).first(bg.data.size() - 1), bg.lineSize, bg.width,
                                      bg.height, bg.starts, place, states));
    // Only 2 start triples are given for a per-line background of 3 lines.
    EXPECT_FALSE(ComputeDyuvCutStates(bg.data, bg.lineSize, bg.width, bg.height, std::span(bg.starts).first(2),
                                      place, states));
    // A line size of 8 is smaller than the line size that 24 pixels require.
    EXPECT_FALSE(ComputeDyuvCutStates(bg.data, 8, bg.width, bg.height, bg.starts, place, states));
    EXPECT_FALSE(ComputeDyuvCutStates(bg.data, bg.lineSize, bg.width, bg.height, bg.starts, {4, 1, 8, 3}, states));
    // states was filled by the first call; ending empty shows the refusals do not leave it holding
    // the earlier result.
    EXPECT_TRUE(states.empty());
}

}  // namespace
}  // namespace pixmill
