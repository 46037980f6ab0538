// findclut's box splitting, sorting and reserve shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "pixmill/tools/clut/clut_design.h"

namespace pixmill {
namespace {

// Builds a one-line picture: each added pixel widens it by one, and design() passes a height of 1
// and the byte count.
struct Picture {
    std::vector<std::uint8_t> rgb;
    int width = 0;
    void add(int r, int g, int b, int times = 1) {
        for (int i = 0; i < times; ++i) {
            rgb.push_back(std::uint8_t(r));
            rgb.push_back(std::uint8_t(g));
            rgb.push_back(std::uint8_t(b));
            ++width;
        }
    }
    DesignResult design(int wanted, const DesignSettings& settings = {}, const DesignTrace* trace = nullptr) const {
        return DesignClut(rgb.data(), rgb.size(), width, 1, wanted, settings, trace);
    }
};

using Colour = std::tuple<int, int, int>;
// Reads back the first result.entries colours of the designed CLUT in index order.
std::vector<Colour> Entries(const DesignResult& result) {
    std::vector<Colour> colours;
    for (int i = 0; i < result.entries; ++i)
        colours.emplace_back(result.clut.red[i], result.clut.green[i], result.clut.blue[i]);
    return colours;
}

// Through the DesignTrace callbacks, records a copy of the box table and the chosen box before
// each split, and each split as "box,newBox axis".
struct SplitLog {
    std::vector<std::string> splits;
    std::vector<std::vector<ClutBox>> tables;
    std::vector<int> chosen;
    DesignTrace trace() {
        DesignTrace t;
        t.beforeSplit = [this](std::span<const ClutBox> boxes, int c) {
            tables.emplace_back(boxes.begin(), boxes.end());
            chosen.push_back(c);
        };
        t.split = [this](int box, int newBox, Axis axis) {
            splits.push_back(std::to_string(box) + "," + std::to_string(newBox) + " " + AxisName(axis));
        };
        return t;
    }
};

TEST(DesignClut, SingleColourGivesOneEntryAndRunsOutOfBoxes) {
    Picture p;
    p.add(12, 34, 56, 50);
    const DesignResult r = p.design(256);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.entries, 1);
    EXPECT_TRUE(r.ranOutOfBoxes);
    EXPECT_EQ(Entries(r), (std::vector<Colour>{{12, 34, 56}}));
}

TEST(DesignClut, TwoBoxesSplitTheWidestComponent) {
    Picture p;
    p.add(10, 20, 30, 5);
    p.add(10, 220, 31, 5);
    SplitLog log;
    const DesignTrace trace = log.trace();
    const DesignResult r = p.design(2, {}, &trace);
    EXPECT_EQ(r.entries, 2);
    EXPECT_FALSE(r.ranOutOfBoxes);
    EXPECT_EQ(Entries(r), (std::vector<Colour>{{10, 20, 30}, {10, 220, 31}}));
    // Green spans 20..220 against red 0 and blue 30..31, so box 0 is cut on green. The new box
    // takes index 1, which puts the brighter green second in the CLUT.
    EXPECT_EQ(log.splits, (std::vector<std::string>{"0,1 green"}));
}

TEST(DesignClut, MeansAreTruncated) {
    Picture p;
    p.add(0, 0, 0, 2);
    p.add(1, 3, 5);  // sums 1, 3, 5 over 3 points
    const DesignResult r = p.design(1);
    // The means are 1/3, 3/3 and 5/3, which truncate to 0, 1 and 1.
    EXPECT_EQ(Entries(r), (std::vector<Colour>{{0, 1, 1}}));
}

TEST(DesignClut, HistogramSplitsTheMostPopulousBoxVarianceTheWidest) {
    // A tight cluster of 100 points and a spread one of 20.
    Picture p;
    p.add(0, 0, 0, 50);
    p.add(8, 0, 0, 50);
    p.add(200, 0, 0, 10);
    p.add(250, 0, 0, 10);
    // Splitting by count cuts the 100-point cluster again, into 0 and 8, and the new box lands at
    // index 2. The spread pair stays merged at mean 225.
    EXPECT_EQ(Entries(p.design(3, {.resolution = 0})),
              (std::vector<Colour>{{0, 0, 0}, {225, 0, 0}, {8, 0, 0}}));
    // Splitting by variance cuts the spread pair into 200 and 250 instead, and the cluster keeps
    // its mean 4.
    EXPECT_EQ(Entries(p.design(3, {.variance = true, .resolution = 0})),
              (std::vector<Colour>{{4, 0, 0}, {200, 0, 0}, {250, 0, 0}}));
}

TEST(DesignClut, TiedExtentsPickTheLargerVarianceAndOnEqualVariancesTheLaterComponent) {
    // Red and blue both span 0..100. Blue has more points at its ends, so a larger variance.
    Picture p;
    p.add(0, 0, 50, 4);
    p.add(100, 0, 50, 4);
    p.add(50, 0, 0, 6);
    p.add(50, 0, 100, 6);
    SplitLog log;
    DesignTrace trace = log.trace();
    p.design(2, {}, &trace);
    // Both red and blue span 100, but blue's points sit at its ends and red's at its middle, so
    // blue has the larger variance and wins.
    EXPECT_EQ(log.splits, (std::vector<std::string>{"0,1 blue"}));

    Picture even;  // equal variances on red and green: green, the later one
    even.add(0, 50, 0, 5);
    even.add(100, 50, 0, 5);
    even.add(50, 0, 0, 5);
    even.add(50, 100, 0, 5);
    SplitLog evenLog;
    trace = evenLog.trace();
    even.design(2, {}, &trace);
    EXPECT_EQ(evenLog.splits, (std::vector<std::string>{"0,1 green"}));

    SplitLog fastLog;  // fast mode takes the first tied component and knows no variance
    trace = fastLog.trace();
    p.design(2, {.fast = true}, &trace);
    // With the same picture, fast mode cuts red, the first of the tied components.
    EXPECT_EQ(fastLog.splits[0], "0,1 red");
}

TEST(DesignClut, DiscardThresholdDropsSmallBoxesAndTheirPoints) {
    Picture p;
    p.add(0, 0, 0, 10);
    p.add(255, 255, 255, 3);  // at the threshold: dropped
    const DesignResult r = p.design(4);
    EXPECT_EQ(Entries(r), (std::vector<Colour>{{0, 0, 0}}));
    // Only one box is left to split, so the design runs out of boxes with a single entry.
    EXPECT_TRUE(r.ranOutOfBoxes);
    // With a threshold of 2, the 3-point white box survives and gives a second entry.
    EXPECT_EQ(Entries(p.design(4, {.discard = 2})), (std::vector<Colour>{{0, 0, 0}, {255, 255, 255}}));
}

TEST(DesignClut, SmallBoxLeftBehindIsReplacedByTheNewOne) {
    // The split leaves 2 points in box 0 and 20 in the new box: the new box takes its place.
    Picture p;
    p.add(0, 0, 0, 2);
    p.add(200, 0, 0, 20);
    p.add(255, 0, 0, 20);
    const DesignResult r = p.design(3, {.resolution = 0});
    // Three entries were asked for but only two come back. The 2-point black cluster is gone, not
    // merged.
    EXPECT_EQ(Entries(r), (std::vector<Colour>{{200, 0, 0}, {255, 0, 0}}));
}

TEST(DesignClut, ResolutionStopsNarrowBoxes) {
    Picture p;
    p.add(0, 0, 0, 10);
    p.add(8, 0, 0, 10);
    EXPECT_EQ(p.design(2).entries, 1);  // extent 8 is not above the default resolution 8
    EXPECT_EQ(p.design(2, {.resolution = 7}).entries, 2);
}

TEST(DesignClut, FastModeDropsAnEmptyHalfAndKeepsGoing) {
    // Fast mode splits the nominal bounds: the first cut at red 127 leaves the upper half empty.
    Picture p;
    p.add(5, 0, 0, 10);
    p.add(5, 200, 0, 10);
    SplitLog log;
    const DesignTrace trace = log.trace();
    const DesignResult r = p.design(2, {.fast = true}, &trace);
    // Both splits are logged as "0,1": the empty upper half taken as box 1 is dropped, and index 1
    // is used again by the next cut on green.
    EXPECT_EQ(log.splits, (std::vector<std::string>{"0,1 red", "0,1 green"}));
    EXPECT_EQ(Entries(r), (std::vector<Colour>{{5, 0, 0}, {5, 200, 0}}));
}

TEST(DesignClut, VarianceMethodSwitchesFastOff) {
    Picture p;
    p.add(0, 0, 50, 4);
    p.add(100, 0, 50, 4);
    p.add(50, 0, 0, 6);
    p.add(50, 0, 100, 6);
    SplitLog log;
    const DesignTrace trace = log.trace();
    p.design(2, {.variance = true, .fast = true}, &trace);
    // This is the tied picture from above. Cutting blue, the larger-variance axis, shows that
    // variance splitting ignored the fast flag.
    EXPECT_EQ(log.splits, (std::vector<std::string>{"0,1 blue"}));
}

// 140000 points times 255 squared is about 9.1e9, well past the 32-bit limit of about 4.3e9.
TEST(DesignClut, StatisticsHoldForPicturesBeyond32BitSums) {
    // Red 0 and 255 half and half over 140000 points: the sum of squares passes 2^32.
    Picture p;
    p.add(0, 0, 0, 70000);
    p.add(255, 0, 0, 70000);
    SplitLog log;
    const DesignTrace trace = log.trace();
    p.design(2, {}, &trace);
    ASSERT_EQ(log.tables.size(), 1u);
    const ClutBox& box = log.tables[0][0];
    EXPECT_EQ(box.count, 140000u);
    // The mean of 127.5 is truncated to 127.
    EXPECT_EQ(box.mean[0], 127);
    EXPECT_EQ(box.variance[0], 16256);  // ((127^2 + 128^2) / 2, truncated
    EXPECT_EQ(box.varianceMax, 16256);
    // 256 matches red spanning 0..255 while green and blue each hold a single value.
    EXPECT_EQ(box.volume(), 256u);
    EXPECT_EQ(box.extent, 255);
}

TEST(SortClut, BySumThenRedGreenBlue) {
    WorkingClut clut;
    const Colour colours[] = {{10, 0, 0}, {0, 0, 10}, {0, 10, 0}, {3, 3, 3}, {0, 0, 0}, {255, 255, 255}};
    for (int i = 0; i < 6; ++i) std::tie(clut.red[i], clut.green[i], clut.blue[i]) = colours[i];
    clut.red[6] = 1;  // beyond the count: untouched
    SortClut(clut, 6);
    std::vector<Colour> sorted;
    for (int i = 0; i < 7; ++i) sorted.emplace_back(clut.red[i], clut.green[i], clut.blue[i]);
    // The sums are 0, 9, 10, 10, 10 and 765. The three sum-10 colours are ordered by ascending
    // red, then green. Index 6 keeps its red 1 because only 6 entries are sorted.
    EXPECT_EQ(sorted, (std::vector<Colour>{{0, 0, 0}, {3, 3, 3}, {0, 0, 10}, {0, 10, 0}, {10, 0, 0},
                                          {255, 255, 255}, {1, 0, 0}}));
}

TEST(ReserveEntries, MovesTheClutUpAndBlackensTheStart) {
    WorkingClut clut;
    for (int i = 0; i < 240; ++i) clut.red[i] = clut.green[i] = clut.blue[i] = std::uint8_t(i + 1);
    // The 240 colours move up 16 slots and the first 16 become black.
    ReserveEntries(clut, 240, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(clut.red[i] | clut.green[i] | clut.blue[i], 0);
    // The colour at i started at i - 16, where its value was i - 16 + 1, which is i - 15.
    for (int i = 16; i < 256; ++i) EXPECT_EQ(clut.red[i], i - 15);
}

}  // namespace
}  // namespace pixmill
