/*
 * Codes 7-bit colour-mapped lines as RL7 and decodes them, using the shared run coder with mask
 * 0x7F and no lone flag. It also builds the 384-wide canvas used for offset placement. Rl7PlanLine
 * turns width and clipping into the number of pixels coded per line. The bound functions size the
 * output from that plan, and Rl7CodeImage checks that bound before writing. Canvas users call
 * Rl7CanvasHeight to size the canvas, then Rl7PlaceOnCanvas to fill it. The result is coded with
 * width 384 and a line size of 384.
 */
#include "pixmill/tools/runlength/rl7_codec.h"

#include <algorithm>
#include <cstring>

#include "pixmill/tools/runlength/run_coder.h"

namespace pixmill {

// Examples: clip with width 300 gives 300 without the rule; clip with width 500 gives 384 with it;
// no clip with width 500 gives 500 with it; width 1 has no second-to-last pixel, so no rule.
Rl7LinePlan Rl7PlanLine(int width, bool clip) {
    Rl7LinePlan plan;
    if (width <= 0) return plan;
    if (clip && width < kRl7CanvasWidth) {
        plan.length = static_cast<std::size_t>(width);
        plan.sameLastTwo = false;
    } else {
        plan.length = static_cast<std::size_t>(clip ? kRl7CanvasWidth : width);
        plan.sameLastTwo = plan.length >= 2;
    }
    return plan;
}

std::size_t Rl7LineBound(const Rl7LinePlan& plan) {
    return plan.length + (plan.sameLastTwo ? 0 : 1);
}

std::uint64_t Rl7CodedBound(int width, int height, bool clip) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::uint64_t>(Rl7LineBound(Rl7PlanLine(width, clip))) * static_cast<std::uint64_t>(height);
}

std::size_t Rl7CodeLine(const std::uint8_t* line, const Rl7LinePlan& plan, int maxRun, std::uint8_t* out,
                        bool* illegal) {
    // With lone flag 0x00 a single pixel is written as its own index byte.
    return runcoding::CodeLine<0x7F, 0x00>(line, plan.length, plan.sameLastTwo, maxRun, out, illegal);
}

Rl7CodeResult Rl7CodeImage(const std::uint8_t* pixels, int width, int height, std::size_t lineSize, bool clip,
                           int maxRun, std::span<std::uint8_t> out, void (*onLine)()) {
    Rl7CodeResult result;
    const Rl7LinePlan plan = Rl7PlanLine(width, clip);
    // Run counts are written in one byte and the shared coder splits long runs into full runs of
    // maxRun, so only 2..255 is accepted.
    if (plan.length == 0 || height <= 0 || maxRun < 2 || maxRun > kRl7LongRun) return result;
    if (Rl7CodedBound(width, height, clip) > out.size()) return result;
    std::uint8_t* o = out.data();
    for (int y = 0; y < height; ++y) {
        // lineSize is separate from width: the canvas lines are 384 bytes apart, and a source line
        // may carry bytes past its width.
        o += Rl7CodeLine(pixels + static_cast<std::size_t>(y) * lineSize, plan, maxRun, o, &result.illegal);
        if (onLine) onLine();
    }
    result.ok = true;
    result.size = static_cast<std::size_t>(o - out.data());
    return result;
}

bool Rl7DecodeLine(const std::uint8_t** in, const std::uint8_t* end, std::uint8_t* line, int width) {
    if (width <= 0) return false;
    return runcoding::DecodeLine<0x7F>(in, end, line, static_cast<std::size_t>(width));
}

bool Rl7DecodeImage(std::span<const std::uint8_t> coded, int width, int height, std::size_t lineSize,
                    std::span<std::uint8_t> out, void (*onLine)()) {
    // A lineSize below width would make decoded lines overlap.
    if (width <= 0 || height <= 0 || lineSize < static_cast<std::size_t>(width)) return false;
    if (static_cast<std::uint64_t>(lineSize) * static_cast<std::uint64_t>(height) > out.size()) return false;
    const std::uint8_t* p = coded.data();
    const std::uint8_t* end = p + coded.size();
    for (int y = 0; y < height; ++y) {
        // p carries over from line to line; data after the last line is never read.
        if (!Rl7DecodeLine(&p, end, out.data() + static_cast<std::size_t>(y) * lineSize, width)) return false;
        if (onLine) onLine();
    }
    return true;
}

// Examples: height 100 with v 20 gives 240 + 20 = 260 rows; height 300 with v 0 gives 300. A
// negative v counts as 0.
std::uint64_t Rl7CanvasHeight(int height, int v) {
    return static_cast<std::uint64_t>(std::max(height, kRl7CanvasMinHeight)) + static_cast<std::uint64_t>(std::max(v, 0));
}

void Rl7PlaceOnCanvas(const std::uint8_t* pixels, int width, int height, std::size_t lineSize, int h, int v,
                      std::uint8_t transparent, std::span<std::uint8_t> canvas) {
    // The whole canvas is filled first, so uncovered pixels are transparent even when placement
    // stops at once.
    std::memset(canvas.data(), transparent, canvas.size());
    if (h < 0 || v < 0 || width <= 0 || h >= kRl7CanvasWidth) return;
    // Bytes copied per row: h 300 with width 200 gives min(200, 84) = 84.
    const std::size_t fit = std::min<std::size_t>(static_cast<std::size_t>(width), static_cast<std::size_t>(kRl7CanvasWidth - h));
    // Rows below the canvas end are dropped rather than written past it.
    const std::size_t rows = canvas.size() / kRl7CanvasWidth;
    for (int r = 0; r < height; ++r) {
        // v + r is summed in 64 bits so a large v cannot wrap to a row that does fit.
        const std::uint64_t row = static_cast<std::uint64_t>(v) + static_cast<std::uint64_t>(r);
        if (row >= rows) break;
        std::memcpy(canvas.data() + row * kRl7CanvasWidth + static_cast<std::size_t>(h),
                    pixels + static_cast<std::size_t>(r) * lineSize, fit);
    }
}

}  // namespace pixmill
