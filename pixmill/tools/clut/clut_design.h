// findclut's CLUT design: the colour space is cut into boxes, starting from one box holding
// every pixel; the most populous box (or the one with the largest variance) is split in two
// until enough boxes exist, and each box's mean colour becomes an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pixmill/tools/clut/clut_tables.h"

namespace pixmill {

enum class Axis { Red = 0, Green = 1, Blue = 2 };
const char* AxisName(Axis axis);  // "red", "green", "blue"

struct ClutBox {
    std::uint32_t count = 0;
    std::uint8_t min[3] = {0, 0, 0};  // indexed by Axis
    std::uint8_t max[3] = {0, 0, 0};
    // The largest (max - min) after the last statistics, or as the last split left it.
    std::uint8_t extent = 0;
    std::uint8_t mean[3] = {0, 0, 0};
    std::uint16_t variance[3] = {0, 0, 0};
    std::uint16_t varianceMax = 0;
    // Its points: a range of the point array, which splits partition in place.
    std::size_t begin = 0, end = 0;

    std::uint64_t volume() const {
        return std::uint64_t(max[0] - min[0] + 1) * std::uint64_t(max[1] - min[1] + 1) *
               std::uint64_t(max[2] - min[2] + 1);
    }
};

struct DesignSettings {
    bool variance = false;  // choose by largest variance instead of largest count
    bool fast = false;      // means only: bounds and variances are left as splits leave them
    int discard = 3;        // boxes of at most this many points are neither split nor kept
    std::uint8_t resolution = 8;  // boxes whose extent is at most this are not split
};

// Hooks for the trace: before every split (the boxes so far, the chosen one) and at the split.
struct DesignTrace {
    std::function<void(std::span<const ClutBox> boxes, int chosen)> beforeSplit;
    std::function<void(int box, int newBox, Axis axis)> split;
};

struct DesignResult {
    bool ok = false;            // false: no memory for the points
    int entries = 0;            // boxes formed
    bool ranOutOfBoxes = false; // stopped before the wanted number: no box could be split
    WorkingClut clut;           // entries 0..entries-1: the boxes' mean colours in box order
};

// Designs up to `wanted` (1..256) entries for `height` lines of `width` RGB888 pixels.
DesignResult DesignClut(const std::uint8_t* rgb, std::size_t lineSize, int width, int height, int wanted,
                        const DesignSettings& settings, const DesignTrace* trace = nullptr);

// Sorts entries 0..count-1 ascending by R + G + B, then R, then G, then B.
void SortClut(WorkingClut& clut, int count);

// Moves entries 0..count-1 up by `reserve` and makes entries 0..reserve-1 black; the caller
// keeps count + reserve <= 256.
void ReserveEntries(WorkingClut& clut, int count, int reserve);

}  // namespace pixmill
