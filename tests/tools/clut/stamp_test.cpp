// Stamp palette, its 5-bit lookup and the sampling of a picture into 96 x 70.
#include <gtest/gtest.h>

#include <vector>

#include "pixmill/tools/clut/stamp.h"

namespace pixmill {
namespace {

class StampTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(BuildStampLookup(cube), InverseClutStatus::Built); }
    static InverseClut cube;

    // A picture whose pixel (x, y) has a colour of its own that the lookup maps to itself:
    // the palette entries cycled over the usable ones.
    static std::vector<std::uint8_t> Tagged(int width, int height, std::vector<int>& entryAt) {
        std::vector<int> usable;
        const EntryStates states = StampEntryStates();
        for (int i = 0; i < 256; ++i)
            if (states[i] == EntryState::Usable && cube.lookup(StampPalette().red[i], StampPalette().green[i],
                                                               StampPalette().blue[i]) == i)
                usable.push_back(i);
        std::vector<std::uint8_t> rgb;
        entryAt.clear();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int e = usable[(x * 7 + y * 13) % usable.size()];
                entryAt.push_back(e);
                rgb.push_back(StampPalette().red[e]);
                rgb.push_back(StampPalette().green[e]);
                rgb.push_back(StampPalette().blue[e]);
            }
        return rgb;
    }
};
InverseClut StampTest::cube;

TEST_F(StampTest, PaletteBlackEntriesAreExcluded) {
    const EntryStates states = StampEntryStates();
    int excluded = 0;
    for (int i = 0; i < 256; ++i) excluded += states[i] == EntryState::Excluded;
    EXPECT_EQ(excluded, 16 + 17 + 1);
    EXPECT_EQ(states[15], EntryState::Excluded);
    EXPECT_EQ(states[16], EntryState::Usable);
    EXPECT_EQ(states[143], EntryState::Excluded);
    EXPECT_EQ(states[254], EntryState::Usable);
    EXPECT_EQ(StampPalette().red[118], 45);
    EXPECT_EQ(StampPalette().blue[254], 153);
    for (std::uint8_t v : cube.cells()) ASSERT_EQ(states[v], EntryState::Usable);
}

TEST_F(StampTest, BlackAndWhiteMapToGreys) {
    EXPECT_EQ(cube.lookup(0, 0, 0), 118);
    EXPECT_EQ(cube.lookup(255, 255, 255), 250);
}

TEST_F(StampTest, SamplingTakesPixelsOnTheStepGrid) {
    struct Case {
        int width, height, stepX, stepY;
    };
    const Case cases[] = {{96, 70, 1, 1}, {192, 140, 2, 2}};
    for (const Case& c : cases) {
        std::vector<int> entryAt;
        const std::vector<std::uint8_t> rgb = Tagged(c.width, c.height, entryAt);
        StampBuffer stamp;
        SampleStamp(rgb.data(), 3 * std::size_t(c.width), c.width, c.height, cube, stamp.data());
        for (int row = 0; row < kStampHeight; ++row)
            for (int col = 0; col < kStampWidth; ++col)
                ASSERT_EQ(stamp[row * kStampWidth + col], entryAt[row * c.stepY * c.width + col * c.stepX])
                    << c.width << " " << row << "," << col;
    }
}

TEST_F(StampTest, SmallPicturesRepeatTheirPixels) {
    const std::vector<std::uint8_t> one = {0, 0, 0};
    StampBuffer stamp;
    stamp.fill(0);
    SampleStamp(one.data(), 3, 1, 1, cube, stamp.data());
    for (std::uint8_t v : stamp) ASSERT_EQ(v, 118);

    std::vector<int> entryAt;
    const std::vector<std::uint8_t> rgb = Tagged(48, 35, entryAt);
    SampleStamp(rgb.data(), 3 * 48, 48, 35, cube, stamp.data());
    for (int row = 0; row < kStampHeight; ++row)
        for (int col = 0; col < kStampWidth; ++col)
            ASSERT_EQ(stamp[row * kStampWidth + col], entryAt[(row / 2) * 48 + col / 2]) << row << "," << col;
}

TEST_F(StampTest, StepsAccumulateInSinglePrecision) {
    // The column is the truncated single-precision sum of the steps, which falls just short
    // of some exact multiples: stamp column 24 of a 100-pixel line is pixel 24, not 25, and
    // column 15 of a 640-pixel line is pixel 99, not 100.
    struct Case {
        int width, column, pixel;
    };
    const Case cases[] = {{100, 24, 24}, {100, 25, 26}, {100, 95, 98}, {640, 15, 99},
                          {640, 16, 106}, {97, 95, 95}, {768, 95, 760}};
    for (const Case& c : cases) {
        std::vector<int> entryAt;
        const std::vector<std::uint8_t> rgb = Tagged(c.width, 1, entryAt);
        StampBuffer stamp;
        SampleStamp(rgb.data(), rgb.size(), c.width, 1, cube, stamp.data());
        EXPECT_EQ(stamp[c.column], entryAt[c.pixel]) << c.width << " column " << c.column;
        EXPECT_EQ(stamp[69 * kStampWidth + c.column], entryAt[c.pixel]);  // every row reads line 0
    }
}

}  // namespace
}  // namespace pixmill
