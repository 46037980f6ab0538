// Partial DYUV update: coding a cut-out that is placed into a DYUV background line at column x
// so that the background to the right of it still decodes unchanged.
//
// Each cut line starts from the decoder state the background has at column x. After the cut's
// w pixels come eight transition pixels (four pairs) that lead the decoder back to exactly the
// background's state after pixel x + w + 7; the background's own codes take over from there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pixmill/tools/dyuv/dyuv.h"

namespace pixmill {

inline constexpr std::size_t kDyuvTransitionPixels = 8;

// The background's decoder states for one cut line.
struct DyuvCutStates {
    Yuv start;                  // after background pixels 0 .. x - 1 (the line's start for x = 0)
    std::array<Yuv, 9> after;   // after[k]: after background pixel x + w - 1 + k
};

// Where the cut lands on the background: offsets and size in pixels.
struct DyuvCutPlace {
    long long x = 0, y = 0;
    long long width = 0, height = 0;
};

// True when the cut and its transition pixels lie on the background: x even and not negative,
// the width a multiple of 4, lines y .. y + height - 1 and pixels x .. x + width + 7 present.
bool DyuvCutFits(const DyuvCutPlace& place, std::size_t backgroundWidth, std::size_t backgroundHeight);

// The states of every cut line, from the background's data (`lineSize` bytes per stored line)
// and its start triples (one for the image or one per line). False when the cut does not fit,
// the buffers are too small for the background or the starts are neither.
bool ComputeDyuvCutStates(std::span<const std::uint8_t> background, std::size_t lineSize, std::size_t backgroundWidth,
                          std::size_t backgroundHeight, std::span<const Yuv> starts, const DyuvCutPlace& place,
                          std::vector<DyuvCutStates>& states);

// Four codes that lead one component from `from` to exactly targets[3], keeping the largest
// miss against targets[0..2] as small as possible; among equal misses the first in the order
// c1, c2, c3, c4, each tried from 15 down to 0.
std::array<std::uint8_t, 4> DyuvTransitionCodes(std::uint8_t from, const std::array<std::uint8_t, 4>& targets);

// Codes one cut line: width (a multiple of 4) RGB888 pixels from states.start, then the four
// transition pairs. Writes width + 8 bytes to `dyuv`.
void EncodeDyuvCutLine(const std::uint8_t* rgb, std::size_t width, const DyuvCutStates& states, bool ccir,
                       std::uint8_t* dyuv);

}  // namespace pixmill
