#include "pixmill/tools/rgb/scale.h"

#include <algorithm>
#include <bit>

namespace pixmill {

ScaleAxis::ScaleAxis(int sourceSize, int destinationSize) {
    const auto source = std::uint32_t(sourceSize), destination = std::uint32_t(destinationSize);
    // The unit makes source x unit / destination a whole number: the destination's odd part
    // times enough powers of two.
    int k = std::countr_zero(destination) - std::countr_zero(source);
    k = k > 0 ? k + 1 : 1;
    unit_ = (destination >> std::countr_zero(destination)) << k;
    span_ = source * unit_ / destination;

    first_.reserve(destination + 1);
    taps_.reserve(std::size_t(source) + 2 * destination);
    auto edge = [&](std::uint32_t i) {
        if (i == destination) return std::pair<std::uint32_t, std::uint32_t>{source, 0};
        const std::uint32_t s = i * span_;
        return std::pair<std::uint32_t, std::uint32_t>{s / unit_, s % unit_};
    };
    for (std::uint32_t i = 0; i < destination; ++i) {
        first_.push_back(std::uint32_t(taps_.size()));
        const auto [b, f] = edge(i);
        const auto [b2, f2] = edge(i + 1);
        if (b == b2) {
            taps_.push_back({b, f2 - f});
            continue;
        }
        taps_.push_back({b, unit_ - f});
        for (std::uint32_t x = b + 1; x < b2; ++x) taps_.push_back({x, unit_});
        if (f2 != 0) taps_.push_back({b2, f2});  // weight 0 at the far edge reads nothing
    }
    first_.push_back(std::uint32_t(taps_.size()));
}

namespace {

// Horizontal sums of one source line for every output column, three components each.
void HorizontalSums(const std::uint8_t* line, const ScaleAxis& columns, int width, std::uint32_t* sums) {
    for (int c = 0; c < width; ++c) {
        std::uint32_t r = 0, g = 0, b = 0;
        for (const ScaleAxis::Tap& tap : columns.taps(c)) {
            const std::uint8_t* p = line + 3 * std::size_t(tap.index);
            r += tap.weight * p[0];
            g += tap.weight * p[1];
            b += tap.weight * p[2];
        }
        sums[3 * c] = r;
        sums[3 * c + 1] = g;
        sums[3 * c + 2] = b;
    }
}

}  // namespace

void ScaleRgb888(std::span<const std::uint8_t> source, int sourceWidth, int sourceHeight,
                 std::span<std::uint8_t> destination, int width, int height, void (*perLine)()) {
    const ScaleAxis columns(sourceWidth, width);
    const ScaleAxis lines(sourceHeight, height);
    // Totals stay below 255 x area + area / 2 < 2^32 (area at most 4096 x 4096), so they are
    // summed in 32 bits and divided by the area through a 64-bit reciprocal, which is exact
    // for every 32-bit numerator (area >= 4).
    const std::uint32_t area = columns.span() * lines.span();
    const std::uint32_t half = area / 2;
    const std::uint64_t reciprocal = ~std::uint64_t(0) / area + 1;
    const std::size_t sourceLine = 3 * std::size_t(sourceWidth);
    const std::size_t destinationLine = 3 * std::size_t(width);

    // Source lines are visited in order, and the last line of one output line is usually the
    // first of the next: one cached line of sums saves computing it twice.
    std::vector<std::uint32_t> sums(destinationLine);
    std::vector<std::uint32_t> totals(destinationLine);
    std::int64_t cachedLine = -1;
    for (int r = 0; r < height; ++r) {
        std::fill(totals.begin(), totals.end(), half);
        for (const ScaleAxis::Tap& tap : lines.taps(r)) {
            if (std::int64_t(tap.index) != cachedLine) {
                HorizontalSums(source.data() + tap.index * sourceLine, columns, width, sums.data());
                cachedLine = tap.index;
            }
            const std::uint32_t weight = tap.weight;
            for (std::size_t i = 0; i < destinationLine; ++i) totals[i] += weight * sums[i];
        }
        std::uint8_t* out = destination.data() + std::size_t(r) * destinationLine;
        for (std::size_t i = 0; i < destinationLine; ++i)
            out[i] = std::uint8_t((static_cast<unsigned __int128>(reciprocal) * totals[i]) >> 64);
        if (perLine) perLine();
    }
}

}  // namespace pixmill
