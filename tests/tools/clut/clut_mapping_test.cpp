// RGB888 to CLUT mapping with error diffusion, CLUT to RGB888, CLUT4 packing.
#include <gtest/gtest.h>

#include <vector>

#include "pixmill/tools/clut/clut_mapping.h"

namespace pixmill {
namespace {

InverseClut Cube(const WorkingClut& clut, int count, const EntryState* states = nullptr) {
    InverseClut cube;
    EXPECT_EQ(BuildInverseClut(cube, ReduceClut(clut, 6), states, count, 6), InverseClutStatus::Built);
    return cube;
}

std::vector<std::uint8_t> Map(const std::vector<std::uint8_t>& rgb, int width, int height, const WorkingClut& clut,
                              const InverseClut& cube, int coefficient) {
    std::vector<std::uint8_t> out(ClutLineSize(width) * height, 0xAA);
    MapRgbToClut(rgb.data(), 3 * std::size_t(width), width, height, clut, cube, coefficient, out.data());
    return out;
}

TEST(MapRgbToClut, PlainMappingReadsTheCubeAndZeroesLineEnds) {
    const InverseClut cube = Cube(StandardClut(), 256);
    const std::vector<std::uint8_t> rgb = {0, 0, 0, 255, 255, 255, 255, 0, 0,  // line 0
                                           63, 0, 0, 0, 0, 63, 70, 70, 70};   // line 1
    EXPECT_EQ(Map(rgb, 3, 2, StandardClut(), cube, 0),
              (std::vector<std::uint8_t>{0, 224, 4, 0, 1, 5, 232, 0}));
}

TEST(MapRgbToClut, HalvingCoefficientLowersTheFirstPixelOfEveryLine) {
    // (4, 4, 4) is grey 7 (entry 225); lowered by 1 it falls into entry 0's cell. Entry 0 is
    // (1, 1, 1), so each line starts with an error of -1, halved toward minus infinity.
    const InverseClut cube = Cube(StandardClut(), 256);
    const std::vector<std::uint8_t> rgb = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    EXPECT_EQ(Map(rgb, 2, 2, StandardClut(), cube, 128)[0], 0);
    EXPECT_EQ(Map(rgb, 2, 2, StandardClut(), cube, 128)[4], 0);
    EXPECT_EQ(Map(rgb, 2, 2, StandardClut(), cube, 127)[0], 225);
    EXPECT_EQ(Map(rgb, 2, 2, StandardClut(), cube, 127)[4], 225);
}

TEST(MapRgbToClut, NegativeErrorsRoundDownAtHalvingAndTowardZeroElsewhere) {
    // Entry 0 (3, 0, 0) owns red values 0..7, entry 1 (12, 0, 0) values 8 and up. The first
    // pixel (0, 0, 0) maps to entry 0 with a red error of -3; the second pixel, red 9, stays
    // in entry 1 only if less than 2 is taken off.
    WorkingClut clut;
    clut.red[0] = 3;
    clut.red[1] = 12;
    const InverseClut cube = Cube(clut, 2);
    const std::vector<std::uint8_t> rgb = {0, 0, 0, 9, 0, 0};
    struct Case {
        int coefficient;
        std::uint8_t second;
    };
    const Case cases[] = {
        {0, 1},    // no diffusion
        {64, 1},   // -3 * 64 / 256 = -0.75 -> 0
        {127, 1},  // -1.49 -> -1: 8 is still entry 1
        {128, 0},  // floor(-3 / 2) = -2: 7 is entry 0
    };
    for (const Case& c : cases) EXPECT_EQ(Map(rgb, 2, 1, clut, cube, c.coefficient)[1], c.second) << c.coefficient;
}

TEST(MapRgbToClut, ErrorsCarryRightOnlyAndClamp) {
    // Entries black and white only: a mid grey line dithers into a mix, every line alike,
    // because nothing is carried from one line to the next.
    WorkingClut clut;
    clut.red[1] = clut.green[1] = clut.blue[1] = 255;
    const InverseClut cube = Cube(clut, 2);
    std::vector<std::uint8_t> rgb(3 * 8 * 3, 140);
    const std::vector<std::uint8_t> out = Map(rgb, 8, 3, clut, cube, 128);
    int whites = 0;
    for (int x = 0; x < 8; ++x) {
        whites += out[x];
        EXPECT_EQ(out[x], out[8 + x]);
        EXPECT_EQ(out[x], out[16 + x]);
    }
    EXPECT_GT(whites, 0);
    EXPECT_LT(whites, 8);
    // Saturated input with a positive carried error stays in range.
    std::vector<std::uint8_t> bright(3 * 4, 255);
    EXPECT_EQ(Map(bright, 4, 1, clut, cube, 100), (std::vector<std::uint8_t>{1, 1, 1, 1}));
}

TEST(ExpandClutToRgb, UsesTheEntryColoursAndSkipsLineEnds) {
    WorkingClut clut;
    clut.red[1] = 10;
    clut.green[1] = 20;
    clut.blue[1] = 30;
    clut.red[200] = 255;
    const std::vector<std::uint8_t> indices = {1, 200, 0, 99, 200, 1, 7, 99};  // width 3, line size 4
    std::vector<std::uint8_t> rgb(2 * 9);
    ExpandClutToRgb(indices.data(), 4, 3, 2, clut, rgb.data());
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{10, 20, 30, 255, 0, 0, 0, 0, 0, 255, 0, 0, 10, 20, 30, 0, 0, 0}));
}

TEST(PackClut4, TwoPixelsPerByteHighNibbleFirst) {
    struct Case {
        int width;
        std::vector<std::uint8_t> source;  // whole lines, line size width rounded up to 4
        std::vector<std::uint8_t> packed;
        bool illegal;
    };
    const Case cases[] = {
        {3, {1, 2, 3, 0}, {0x12, 0x30, 0, 0}, false},
        {3, {17, 2, 3, 0}, {0x12, 0x30, 0, 0}, true},
        {6, {1, 2, 3, 4, 5, 6, 0, 0}, {0x12, 0x34, 0x56, 0x00}, false},
        {10, {15, 15, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0}, {0xFF, 0x11, 0x22, 0x33, 0x44, 0, 0, 0}, false},
        {2, {1, 2, 0, 0, 3, 4, 0, 0}, {0x12, 0, 0, 0, 0x34, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const int height = int(c.source.size() / ClutLineSize(c.width));
        std::vector<std::uint8_t> out(Clut4LineSize(c.width) * height, 0xAA);
        EXPECT_EQ(PackClut4(c.source.data(), ClutLineSize(c.width), c.width, height, out.data()), c.illegal) << c.width;
        EXPECT_EQ(out, c.packed) << c.width;
    }
    EXPECT_EQ(Clut4LineSize(7), 4u);
    EXPECT_EQ(Clut4LineSize(9), 8u);
}

}  // namespace
}  // namespace pixmill
