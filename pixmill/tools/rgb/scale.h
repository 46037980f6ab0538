// Box-filter scaling of RGB888 pictures in exact integer arithmetic.
//
// Every output pixel is the area-weighted mean of the source pixels it covers, rounded to the
// nearest value with halves rounded up. Positions are measured in units of 1/X of a source
// pixel, X chosen per axis so that one output pixel is a whole (even) number of units wide;
// with sizes up to 2048 an output pixel spans at most 4096 units, so every total of
// 255 x span x span fits in 32 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pixmill {

inline constexpr int kScaleMaxSize = 2048;

// The source pixels under each output pixel along one axis, with their weights in units.
class ScaleAxis {
public:
    ScaleAxis(int sourceSize, int destinationSize);

    struct Tap {
        std::uint32_t index;
        std::uint32_t weight;
    };
    std::uint32_t unit() const { return unit_; }  // X
    std::uint32_t span() const { return span_; }  // units per output pixel (sx)
    std::span<const Tap> taps(int outputIndex) const {
        return std::span(taps_).subspan(first_[outputIndex], first_[outputIndex + 1] - first_[outputIndex]);
    }

private:
    std::uint32_t unit_ = 0;
    std::uint32_t span_ = 0;
    std::vector<std::uint32_t> first_;  // taps of output i: first_[i] .. first_[i + 1]
    std::vector<Tap> taps_;
};

// Scales a W x H picture (lines 3W bytes apart) to w x h (lines 3w apart). All four sizes must
// be 1 to kScaleMaxSize and the buffers hold the pictures. perLine, when given, runs after each
// output line (the tools let the message pump run there).
void ScaleRgb888(std::span<const std::uint8_t> source, int sourceWidth, int sourceHeight,
                 std::span<std::uint8_t> destination, int width, int height, void (*perLine)() = nullptr);

}  // namespace pixmill
