#include "pixmill/tools/clut/clut_design.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <tuple>

#include "pixmill/runtime/output.h"

namespace pixmill {

namespace {

// A point is one pixel's colour packed as 0x00RRGGBB.
inline unsigned Component(std::uint32_t point, int axis) { return (point >> (16 - 8 * axis)) & 0xFF; }

// Means, and unless fast the variances, bounds and extent. An empty box keeps what it had.
// Sums and squares are 64-bit: a big picture overflows 32 bits long before 16-bit sizes end.
void ComputeStatistics(ClutBox& box, const std::uint32_t* points, bool fast) {
    const std::size_t count = box.end - box.begin;
    box.count = static_cast<std::uint32_t>(count);
    if (count == 0) return;
    const std::uint32_t* p = points + box.begin;
    const std::uint32_t* end = points + box.end;
    std::uint64_t sum[3] = {0, 0, 0};
    if (fast) {
        for (; p != end; ++p) {
            sum[0] += *p >> 16;
            sum[1] += (*p >> 8) & 0xFF;
            sum[2] += *p & 0xFF;
        }
        for (int c = 0; c < 3; ++c) box.mean[c] = static_cast<std::uint8_t>(sum[c] / count);
        return;
    }
    std::uint64_t squares[3] = {0, 0, 0};
    unsigned lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (; p != end; ++p) {
        const unsigned v[3] = {*p >> 16, (*p >> 8) & 0xFF, *p & 0xFF};
        for (int c = 0; c < 3; ++c) {
            sum[c] += v[c];
            squares[c] += v[c] * v[c];
            lo[c] = std::min(lo[c], v[c]);
            hi[c] = std::max(hi[c], v[c]);
        }
    }
    box.varianceMax = 0;
    box.extent = 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint64_t mean = sum[c] / count;  // truncated, as the entry will be
        // Sum of (v - mean)^2 with the truncated mean, exactly, from the sums.
        const std::int64_t deviation = static_cast<std::int64_t>(squares[c]) -
                                       2 * static_cast<std::int64_t>(mean * sum[c]) +
                                       static_cast<std::int64_t>(count * mean * mean);
        box.mean[c] = static_cast<std::uint8_t>(mean);
        box.variance[c] = static_cast<std::uint16_t>(static_cast<std::uint64_t>(deviation) / count);
        box.varianceMax = std::max(box.varianceMax, box.variance[c]);
        box.min[c] = static_cast<std::uint8_t>(lo[c]);
        box.max[c] = static_cast<std::uint8_t>(hi[c]);
        box.extent = std::max(box.extent, static_cast<std::uint8_t>(hi[c] - lo[c]));
    }
}

// The axis of a split: the one strictly widest (then the extent byte halves), or among tied
// widest ones the first in fast mode, else the one with the largest variance, the later one
// on equal variances.
Axis ChooseAxis(ClutBox& box, bool fast) {
    int width[3];
    for (int c = 0; c < 3; ++c) width[c] = box.max[c] - box.min[c];
    const int widest = std::max({width[0], width[1], width[2]});
    int tied = 0, first = -1;
    for (int c = 0; c < 3; ++c)
        if (width[c] == widest) {
            ++tied;
            if (first < 0) first = c;
        }
    if (tied == 1) {
        box.extent = static_cast<std::uint8_t>(box.extent >> 1);
        return static_cast<Axis>(first);
    }
    if (fast) return static_cast<Axis>(first);
    int chosen = first;
    for (int c = first + 1; c < 3; ++c)
        if (width[c] == widest && box.variance[c] >= box.variance[chosen]) chosen = c;
    return static_cast<Axis>(chosen);
}

bool Divisible(const ClutBox& box) {
    for (int c = 0; c < 3; ++c)
        if (box.max[c] > box.min[c]) return true;
    return false;
}

}  // namespace

const char* AxisName(Axis axis) {
    switch (axis) {
    case Axis::Red: return "red";
    case Axis::Green: return "green";
    case Axis::Blue: return "blue";
    }
    return "";
}

DesignResult DesignClut(const std::uint8_t* rgb, std::size_t lineSize, int width, int height, int wanted,
                        const DesignSettings& settings, const DesignTrace* trace) {
    DesignResult result;
    wanted = std::clamp(wanted, 1, 256);
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
    std::vector<std::uint32_t> points;
    std::vector<ClutBox> boxes;
    try {
        points.resize(w * h);
        boxes.resize(256);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return result;
    }
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* in = rgb + y * lineSize;
        std::uint32_t* out = points.data() + y * w;
        for (std::size_t x = 0; x < w; ++x, in += 3)
            out[x] = (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    }

    const bool fast = settings.fast && !settings.variance;
    const auto small = [&](const ClutBox& box) {
        // An empty box is never kept, whatever the threshold.
        return box.count == 0 || static_cast<std::int64_t>(box.count) <= settings.discard;
    };

    ClutBox& all = boxes[0];
    all.begin = 0;
    all.end = points.size();
    for (int c = 0; c < 3; ++c) {
        all.min[c] = 0;
        all.max[c] = 255;
    }
    all.extent = 255;
    ComputeStatistics(all, points.data(), fast);

    int k = 1;
    while (k < wanted) {
        int chosen = -1;
        std::uint64_t bestKey = 0;
        for (int i = 0; i < k; ++i) {
            const ClutBox& box = boxes[i];
            // Splits halve dyadic ranges, so a box whose bounds hold one colour has an extent
            // of 0 already; the test only makes sure such a box is never chosen again and again.
            if (box.extent <= settings.resolution || small(box) || !Divisible(box)) continue;
            const std::uint64_t key = settings.variance ? box.varianceMax : box.count;
            if (key > bestKey) {
                bestKey = key;
                chosen = i;
            }
        }
        if (chosen < 0) {
            result.ranOutOfBoxes = true;
            break;
        }
        if (trace && trace->beforeSplit) trace->beforeSplit(std::span<const ClutBox>(boxes.data(), k), chosen);

        ClutBox& a = boxes[chosen];
        const Axis axis = ChooseAxis(a, fast);
        if (trace && trace->split) trace->split(chosen, k, axis);
        const int c = static_cast<int>(axis);
        const std::uint8_t mid = static_cast<std::uint8_t>((a.min[c] + a.max[c]) >> 1);
        ClutBox& b = boxes[k];
        b = a;
        a.max[c] = mid;
        b.min[c] = static_cast<std::uint8_t>(mid + 1);
        const auto split = std::partition(points.begin() + a.begin, points.begin() + a.end,
                                          [&](std::uint32_t p) { return Component(p, c) <= mid; });
        a.end = b.begin = static_cast<std::size_t>(split - points.begin());
        ComputeStatistics(a, points.data(), fast);
        ComputeStatistics(b, points.data(), fast);

        if (small(b)) {
            // dropped: its points leave the design
        } else if (small(a)) {
            a = b;
        } else {
            ++k;
        }
        PumpMessages();
    }

    result.ok = true;
    result.entries = k;
    for (int i = 0; i < k; ++i) {
        result.clut.red[i] = boxes[i].mean[0];
        result.clut.green[i] = boxes[i].mean[1];
        result.clut.blue[i] = boxes[i].mean[2];
    }
    return result;
}

void SortClut(WorkingClut& clut, int count) {
    // A fixed table: sorting never needs memory it might not get.
    count = std::clamp(count, 0, 256);
    std::array<std::tuple<int, int, int, int>, 256> keys;
    for (int i = 0; i < count; ++i)
        keys[i] = {clut.red[i] + clut.green[i] + clut.blue[i], clut.red[i], clut.green[i], clut.blue[i]};
    std::sort(keys.begin(), keys.begin() + count);
    for (int i = 0; i < count; ++i) {
        clut.red[i] = static_cast<std::uint8_t>(std::get<1>(keys[i]));
        clut.green[i] = static_cast<std::uint8_t>(std::get<2>(keys[i]));
        clut.blue[i] = static_cast<std::uint8_t>(std::get<3>(keys[i]));
    }
}

void ReserveEntries(WorkingClut& clut, int count, int reserve) {
    if (reserve <= 0) return;
    reserve = std::min(reserve, 256);
    count = std::clamp(count, 0, 256 - reserve);
    for (int i = count - 1; i >= 0; --i) {
        clut.red[i + reserve] = clut.red[i];
        clut.green[i + reserve] = clut.green[i];
        clut.blue[i + reserve] = clut.blue[i];
    }
    for (int i = 0; i < reserve; ++i) clut.red[i] = clut.green[i] = clut.blue[i] = 0;
}

}  // namespace pixmill
