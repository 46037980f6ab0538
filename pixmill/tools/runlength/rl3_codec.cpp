/*
 * Codes CLUT4 lines as RL3 and decodes them back, using the shared run coder with mask 0x77, which
 * keeps the two 3-bit pixels of a byte, and lone flag 0x08. Rl3PlanLine fixes how many bytes of
 * each line are coded; the bound functions give the worst-case output from that plan. Rl3CodeImage
 * checks the whole-picture bound before it writes anything. It then lays the lines end to end
 * through one output pointer. Rl3DecodeImage walks one input pointer across all lines, so each
 * line's coding must start exactly where the previous line's ended.
 */
#include "pixmill/tools/runlength/rl3_codec.h"

#include "pixmill/tools/runlength/run_coder.h"

namespace pixmill {

// Examples: lineSize 200 gives length 200 without the rule; lineSize 500 gives length 384 with it;
// lineSize 0 gives an empty plan, which every caller refuses.
Rl3LinePlan Rl3PlanLine(std::size_t lineSize) {
    Rl3LinePlan plan;
    if (lineSize == 0) return plan;
    // A line of exactly 384 bytes counts as cut too, as a 384-wide RL7 line under clipping does:
    // the player's line ends there either way.
    plan.length = lineSize < kRl3MaxCodedBytes ? lineSize : kRl3MaxCodedBytes;
    plan.sameLastTwo = lineSize >= kRl3MaxCodedBytes;
    return plan;
}

std::size_t Rl3LineBound(const Rl3LinePlan& plan) {
    return plan.length + (plan.sameLastTwo ? 0 : 1);
}

// Worked in 64 bits so a tall picture cannot wrap the product; empty input gives 0.
std::uint64_t Rl3CodedBound(std::size_t lineSize, int height) {
    if (lineSize == 0 || height <= 0) return 0;
    return static_cast<std::uint64_t>(Rl3LineBound(Rl3PlanLine(lineSize))) * static_cast<std::uint64_t>(height);
}

std::size_t Rl3CodeLine(const std::uint8_t* line, const Rl3LinePlan& plan, std::uint8_t* out, bool* illegal) {
    return runcoding::CodeLine<0x77, 0x08>(line, plan.length, plan.sameLastTwo, 255, out, illegal);
}

Rl3CodeResult Rl3CodeImage(const std::uint8_t* bytes, std::size_t lineSize, int height, std::span<std::uint8_t> out,
                           void (*onLine)()) {
    Rl3CodeResult result;
    const Rl3LinePlan plan = Rl3PlanLine(lineSize);
    // A failed result has ok false and size 0, and nothing has been written to out.
    if (plan.length == 0 || height <= 0) return result;
    if (Rl3CodedBound(lineSize, height) > out.size()) return result;
    std::uint8_t* o = out.data();
    for (int y = 0; y < height; ++y) {
        // Line y starts y × lineSize bytes into the source, whatever part of it the plan codes. o
        // moves on by the bytes that line took.
        o += Rl3CodeLine(bytes + static_cast<std::size_t>(y) * lineSize, plan, o, &result.illegal);
        if (onLine) onLine();
    }
    result.ok = true;
    result.size = static_cast<std::size_t>(o - out.data());
    return result;
}

bool Rl3DecodeLine(const std::uint8_t** in, const std::uint8_t* end, std::uint8_t* line, std::size_t lineSize) {
    if (lineSize == 0) return false;
    return runcoding::DecodeLine<0x77>(in, end, line, lineSize);
}

bool Rl3DecodeImage(std::span<const std::uint8_t> coded, std::size_t lineSize, int height,
                    std::span<std::uint8_t> out, void (*onLine)()) {
    if (lineSize == 0 || height <= 0) return false;
    // out must hold every decoded line; the product is taken in 64 bits.
    if (static_cast<std::uint64_t>(lineSize) * static_cast<std::uint64_t>(height) > out.size()) return false;
    const std::uint8_t* p = coded.data();
    const std::uint8_t* end = p + coded.size();
    for (int y = 0; y < height; ++y) {
        // On the first incorrect line the decoding stops; the lines before it are already written.
        if (!Rl3DecodeLine(&p, end, out.data() + static_cast<std::size_t>(y) * lineSize, lineSize)) return false;
        if (onLine) onLine();
    }
    return true;
}

}  // namespace pixmill
