#include "pixmill/tools/dyuv/dyuv_cut.h"

#include <algorithm>
#include <cstdlib>

namespace pixmill {
namespace {

// The code whose delta is exactly this value, or 0xFF: the last of the four steps must land on
// its target, so it follows from the first three and need not be searched.
constexpr std::array<std::uint8_t, 256> BuildExactCodes() {
    std::array<std::uint8_t, 256> codes{};
    codes.fill(0xFF);
    for (int c = 0; c < 16; ++c) codes[kDyuvTables.deltaByCode[c]] = static_cast<std::uint8_t>(c);
    return codes;
}
constexpr std::array<std::uint8_t, 256> kExactCode = BuildExactCodes();

// The decoder's state after one more pixel at `position` of a line.
inline void StepPixel(const std::uint8_t* line, std::size_t position, Yuv& state) {
    const std::uint8_t byte = line[position];  // pair position / 2, byte position % 2
    const std::uint8_t* delta = kDyuvTables.deltaByCode.data();
    state.y = static_cast<std::uint8_t>(state.y + delta[byte & 0xF]);
    if (position % 2 == 0)
        state.u = static_cast<std::uint8_t>(state.u + delta[byte >> 4]);
    else
        state.v = static_cast<std::uint8_t>(state.v + delta[byte >> 4]);
}

// Finds the first (c1, c2, c3) in the search order whose largest miss is below `bound`,
// improving only on a strictly smaller miss, so cutting a branch whose miss already reaches
// the best bound can never change which codes win.
bool SearchBelow(std::uint8_t from, const std::array<std::uint8_t, 4>& targets, int bound,
                 std::array<std::uint8_t, 4>& codes) {
    const std::uint8_t* delta = kDyuvTables.deltaByCode.data();
    int best = bound;
    bool found = false;
    for (int c1 = 15; c1 >= 0; --c1) {
        const int p1 = (from + delta[c1]) & 0xFF;
        const int e1 = std::abs(p1 - targets[0]);
        if (e1 >= best) continue;
        for (int c2 = 15; c2 >= 0; --c2) {
            const int p2 = (p1 + delta[c2]) & 0xFF;
            const int e2 = std::max(e1, std::abs(p2 - targets[1]));
            if (e2 >= best) continue;
            for (int c3 = 15; c3 >= 0; --c3) {
                const int p3 = (p2 + delta[c3]) & 0xFF;
                const int e3 = std::max(e2, std::abs(p3 - targets[2]));
                if (e3 >= best) continue;
                const std::uint8_t c4 = kExactCode[(targets[3] - p3) & 0xFF];
                if (c4 == 0xFF) continue;
                best = e3;
                codes = {static_cast<std::uint8_t>(c1), static_cast<std::uint8_t>(c2), static_cast<std::uint8_t>(c3), c4};
                found = true;
            }
        }
    }
    return found;
}

}  // namespace

bool DyuvCutFits(const DyuvCutPlace& place, std::size_t backgroundWidth, std::size_t backgroundHeight) {
    if (place.x < 0 || place.y < 0 || place.width < 0 || place.height < 0) return false;
    if (place.x % 2 != 0 || place.width % 4 != 0) return false;
    // Sizes come from 16-bit header fields, so these sums cannot overflow.
    if (place.x > 0xFFFFFF || place.y > 0xFFFFFF || place.width > 0xFFFFFF || place.height > 0xFFFFFF) return false;
    const long long right = place.x + place.width + static_cast<long long>(kDyuvTransitionPixels);
    return right <= static_cast<long long>(backgroundWidth) &&
           place.y + place.height <= static_cast<long long>(backgroundHeight);
}

bool ComputeDyuvCutStates(std::span<const std::uint8_t> background, std::size_t lineSize, std::size_t backgroundWidth,
                          std::size_t backgroundHeight, std::span<const Yuv> starts, const DyuvCutPlace& place,
                          std::vector<DyuvCutStates>& states) {
    states.clear();
    if (!DyuvCutFits(place, backgroundWidth, backgroundHeight)) return false;
    const std::size_t x = static_cast<std::size_t>(place.x), y = static_cast<std::size_t>(place.y);
    const std::size_t width = static_cast<std::size_t>(place.width), height = static_cast<std::size_t>(place.height);
    const std::size_t end = x + width + kDyuvTransitionPixels;  // one past the last pixel read
    if (lineSize < end) return false;
    if (backgroundHeight != 0 && (lineSize > SIZE_MAX / backgroundHeight || background.size() < lineSize * backgroundHeight))
        return false;
    const bool perLine = starts.size() == backgroundHeight && backgroundHeight > 1;
    if (!perLine && starts.size() != 1) return false;

    states.resize(height);
    for (std::size_t r = 0; r < height; ++r) {
        const std::uint8_t* line = background.data() + (y + r) * lineSize;
        Yuv state = perLine ? starts[y + r] : starts[0];
        std::size_t position = 0;
        for (; position < x; ++position) StepPixel(line, position, state);
        states[r].start = state;
        for (; position < x + width; ++position) StepPixel(line, position, state);
        states[r].after[0] = state;
        for (std::size_t k = 1; k < states[r].after.size(); ++k, ++position) {
            StepPixel(line, position, state);
            states[r].after[k] = state;
        }
    }
    return true;
}

std::array<std::uint8_t, 4> DyuvTransitionCodes(std::uint8_t from, const std::array<std::uint8_t, 4>& targets) {
    // Most transitions come within 25 of their targets; that bound cuts the search short, and
    // only when nothing beats it is every combination looked at.
    std::array<std::uint8_t, 4> codes{};
    if (!SearchBelow(from, targets, 25, codes)) SearchBelow(from, targets, 256, codes);
    return codes;
}

void EncodeDyuvCutLine(const std::uint8_t* rgb, std::size_t width, const DyuvCutStates& states, bool ccir,
                       std::uint8_t* dyuv) {
    const Yuv cutEnd = EncodeDyuvLine(rgb, width, states.start, ccir, dyuv);
    const auto& t = states.after;
    const auto yCodes = DyuvTransitionCodes(cutEnd.y, {t[1].y, t[2].y, t[3].y, t[4].y});
    const auto uCodes = DyuvTransitionCodes(cutEnd.u, {t[1].u, t[3].u, t[5].u, t[7].u});
    const auto vCodes = DyuvTransitionCodes(cutEnd.v, {t[2].v, t[4].v, t[6].v, t[8].v});
    std::array<std::uint8_t, kDyuvTransitionPixels> y{};
    std::copy(yCodes.begin(), yCodes.end(), y.begin());
    // From pixel 4 on Y is back on the background's track: repeat its codes.
    for (std::size_t k = 4; k < kDyuvTransitionPixels; ++k) y[k] = DyuvQuantise(t[k].y, t[k + 1].y);
    std::uint8_t* out = dyuv + width;
    for (std::size_t pair = 0; pair < 4; ++pair) {
        out[2 * pair] = static_cast<std::uint8_t>(uCodes[pair] << 4 | y[2 * pair]);
        out[2 * pair + 1] = static_cast<std::uint8_t>(vCodes[pair] << 4 | y[2 * pair + 1]);
    }
}

}  // namespace pixmill
