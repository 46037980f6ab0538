/*
 * Codes and decodes DYUV lines and whole images through lookup tables built on first use from the
 * header's formulas. The encoder takes each pixel pair, computes two luminances and the pair's
 * mean U and V, and follows the decoder's own rebuilt values through the next table, so its state
 * matches what a decoder will rebuild. The decoder adds each code's delta modulo 256 and turns Y,
 * U, V into RGB through offset, clamp and green tables. The image functions check buffer sizes
 * with overflow-checked products, then work line by line, calling the hook before each line.
 */
#include "pixmill/tools/dyuv/dyuv.h"

#include <memory>

namespace pixmill {
namespace {

// The per-pixel tables, all filled from the plain formulas of the header.
struct CodecTables {
    // Luminance as a sum of three products (still shifted by 16), full range and studio range.
    std::array<std::int32_t, 256> lumR, lumG, lumB;
    std::array<std::int32_t, 256> studioR, studioG, studioB;
    // Colour difference by (B - Y) or (R - Y) + 255, without and with the CCIR formulas.
    std::array<std::uint8_t, 511> u, v, ccirU, ccirV;
    // The value the decoder rebuilds after the quantiser's step, by previous << 8 | target. The
    // serial chain of previous values along a line is then one load per step from a 64 KB
    // table; the code itself follows from the step (every delta belongs to one code) off that
    // chain.
    std::array<std::uint8_t, 65536> next;
    // Indexed by delta value. The sixteen deltas are distinct, so each maps back to one code; the
    // other entries are never looked up, since every step taken from next is one of those deltas.
    std::array<std::uint8_t, 256> codeOfDelta;

    // Decoder: B = clamp(Y + blue[U]), R = clamp(Y + red[V]) through clamp[Y + offset + 256];
    // G = green[Y + greenR[R] - greenB[B] + kGreenBias].
    std::array<std::int16_t, 256> blue, red;
    // Covers sums from -256 to 511: indices below 256 give 0 and indices above 511 give 255. With
    // U = 0 the blue offset is -221, so Y = 10 reads index 45 and gives 0.
    std::array<std::uint8_t, 768> clamp;
    std::array<std::int16_t, 256> greenR, greenB;
    static constexpr int kGreenBias = 128;
    // PutPixel can only form the indices 23 .. 383, because greenR runs from 0 down to -76 and
    // greenB from 0 up to 29.
    std::array<std::uint8_t, 384 + 128> green;
};

std::unique_ptr<CodecTables> MakeTables() {
    auto t = std::make_unique<CodecTables>();
    for (int i = 0; i < 256; ++i) {
        // The full-range coefficients sum to 65536, so white gives exactly 255 << 16, which is Y =
        // 255. The studio set gives (255 x 56284) >> 16 + 16 = 235.
        t->lumR[i] = 19595 * i;
        t->lumG[i] = 38470 * i;
        t->lumB[i] = 7471 * i;
        t->studioR[i] = 16829 * i;
        t->studioG[i] = 33039 * i;
        t->studioB[i] = 6416 * i;
    }
    // Any (R, G, B) whose Y gives this difference yields the same U (or V): take a colour
    // with that luminance and run the reference formula on it.
    for (int difference = -255; difference <= 255; ++difference) {
        auto hi = [](std::int32_t x) { return x < 0 ? -(-x >> 16) : x >> 16; };
        auto clamp = [](std::int32_t x) { return static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
        // Indexed by difference + 255 because B - Y and R - Y span -255 .. 255. For a difference
        // of 100, 3696200 >> 16 = 56, so U = 184.
        t->u[difference + 255] = clamp(hi(difference * 36962) + 128);
        t->v[difference + 255] = clamp(hi(difference * 46727) + 128);
        t->ccirU[difference + 255] = static_cast<std::uint8_t>(hi(difference * 32469) + 128);
        t->ccirV[difference + 255] = static_cast<std::uint8_t>(hi(difference * 41046) + 128);
    }
    for (int previous = 0; previous < 256; ++previous)
        for (int target = 0; target < 256; ++target) {
            const std::uint8_t code = DyuvQuantise(static_cast<std::uint8_t>(previous), static_cast<std::uint8_t>(target));
            // For previous 16 and target 100, the difference 84 falls under code 7 with delta 79.
            // The rebuilt 95 misses by 5, which is within the wrap limit, so next holds 95.
            t->next[previous << 8 | target] = static_cast<std::uint8_t>(previous + kDyuvTables.deltaByCode[code]);
        }
    for (int code = 0; code < 16; ++code) t->codeOfDelta[kDyuvTables.deltaByCode[code]] = static_cast<std::uint8_t>(code);
    for (int i = 0; i < 256; ++i) {
        // Integer division truncates toward zero here exactly as in YuvToRgb, so U = 0 gives
        // -221824 / 1000 = -221 in both.
        t->blue[i] = static_cast<std::int16_t>(((i - 128) * 1733) / 1000);
        t->red[i] = static_cast<std::int16_t>(((i - 128) * 1371) / 1000);
        t->greenR[i] = static_cast<std::int16_t>((-299 * i) / 1000);
        t->greenB[i] = static_cast<std::int16_t>((114 * i) / 1000);
    }
    for (int i = 0; i < 768; ++i) t->clamp[i] = static_cast<std::uint8_t>(i < 256 ? 0 : i > 511 ? 255 : i - 256);
    for (int i = 0; i < static_cast<int>(t->green.size()); ++i) {
        const int sum = i - CodecTables::kGreenBias;  // Y + greenR - greenB: -105 .. 255
        // From a sum of 150 on, the result is 255 (150000 / 587 = 255). Negative sums give 0.
        const int g = (sum * 1000) / 587;
        t->green[i] = static_cast<std::uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
    }
    return t;
}

const CodecTables& Tables() {
    static const std::unique_ptr<CodecTables> tables = MakeTables();
    return *tables;
}

template <bool Ccir>
Yuv EncodeLine(const CodecTables& t, const std::uint8_t* rgb, std::size_t pairs, Yuv start, std::uint8_t* out) {
    // Ccir is a template argument, so each instantiation picks its tables and luminance formula at
    // compile time.
    const auto& uOf = Ccir ? t.ccirU : t.u;
    const auto& vOf = Ccir ? t.ccirV : t.v;
    const std::uint8_t* next = t.next.data();
    const std::uint8_t* codeOf = t.codeOfDelta.data();
    unsigned y = start.y, u = start.u, v = start.v;
    for (std::size_t i = 0; i < pairs; ++i, rgb += 6, out += 2) {
        const unsigned r1 = rgb[0], g1 = rgb[1], b1 = rgb[2], r2 = rgb[3], g2 = rgb[4], b2 = rgb[5];
        const int full1 = (t.lumR[r1] + t.lumG[g1] + t.lumB[b1]) >> 16;
        const int full2 = (t.lumR[r2] + t.lumG[g2] + t.lumB[b2]) >> 16;
        // Under CCIR the coded Y is studio range, but U and V below still come from the full-range
        // luminance, as in RgbToYuv.
        const unsigned y1 = Ccir ? ((t.studioR[r1] + t.studioG[g1] + t.studioB[b1]) >> 16) + 16 : full1;
        const unsigned y2 = Ccir ? ((t.studioR[r2] + t.studioG[g2] + t.studioB[b2]) >> 16) + 16 : full2;
        // One U and one V serve a whole pair, so the two pixels' values are averaged, truncating.
        const unsigned uMean = (uOf[b1 - full1 + 255] + uOf[b2 - full2 + 255]) >> 1;
        const unsigned vMean = (vOf[r1 - full1 + 255] + vOf[r2 - full2 + 255]) >> 1;

        // Each step looks up the decoder's rebuilt value from the current state. yEnd chains from
        // yMid, so the two Y steps must run in this order. Each code is then recovered from the
        // rebuilt delta modulo 256.
        const unsigned u1 = next[u << 8 | uMean];
        const unsigned yMid = next[y << 8 | y1];
        const unsigned v1 = next[v << 8 | vMean];
        const unsigned yEnd = next[yMid << 8 | y2];
        out[0] = static_cast<std::uint8_t>(codeOf[(u1 - u) & 0xFF] << 4 | codeOf[(yMid - y) & 0xFF]);
        out[1] = static_cast<std::uint8_t>(codeOf[(v1 - v) & 0xFF] << 4 | codeOf[(yEnd - yMid) & 0xFF]);
        u = u1;
        v = v1;
        y = yEnd;
    }
    return {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
}

inline void PutPixel(const CodecTables& t, unsigned y, int blueOffset, int redOffset, std::uint8_t* rgb) {
    // y is 0 .. 255, the blue offsets are -221 .. 220 and the red offsets -175 .. 174, so every
    // clamp index lies in 35 .. 731.
    const unsigned b = t.clamp[y + blueOffset + 256];
    const unsigned r = t.clamp[y + redOffset + 256];
    rgb[0] = static_cast<std::uint8_t>(r);
    rgb[1] = t.green[y + t.greenR[r] - t.greenB[b] + CodecTables::kGreenBias];
    rgb[2] = static_cast<std::uint8_t>(b);
}

// a * b when it fits in size_t.
bool Product(std::size_t a, std::size_t b, std::size_t& result) {
    // For a nonzero a, a * b exceeds SIZE_MAX exactly when b > SIZE_MAX / a; a zero a always fits.
    if (a != 0 && b > SIZE_MAX / a) return false;
    result = a * b;
    return true;
}

}  // namespace

Yuv EncodeDyuvLine(const std::uint8_t* rgb, std::size_t width, Yuv start, bool ccir, std::uint8_t* dyuv) {
    const CodecTables& t = Tables();
    return ccir ? EncodeLine<true>(t, rgb, width / 2, start, dyuv) : EncodeLine<false>(t, rgb, width / 2, start, dyuv);
}

void DecodeDyuvLine(const std::uint8_t* dyuv, std::size_t width, Yuv start, std::uint8_t* rgb) {
    const CodecTables& t = Tables();
    const std::uint8_t* delta = kDyuvTables.deltaByCode.data();
    unsigned y = start.y, u = start.u, v = start.v;
    // U changes on the first byte and V on the second. The first pixel of a pair therefore decodes
    // with the new U but the V left by the previous pair (or by the start), and the second pixel
    // with both new values.
    int redOffset = t.red[v];
    for (std::size_t i = width / 2; i > 0; --i, dyuv += 2, rgb += 6) {
        const unsigned b0 = dyuv[0], b1 = dyuv[1];
        y = (y + delta[b0 & 0xF]) & 0xFF;
        u = (u + delta[b0 >> 4]) & 0xFF;
        const int blueOffset = t.blue[u];
        PutPixel(t, y, blueOffset, redOffset, rgb);
        y = (y + delta[b1 & 0xF]) & 0xFF;
        v = (v + delta[b1 >> 4]) & 0xFF;
        redOffset = t.red[v];
        PutPixel(t, y, blueOffset, redOffset, rgb + 3);
    }
}

bool EncodeDyuvImage(std::span<const std::uint8_t> rgb, std::size_t width, std::size_t height, bool ccir,
                     bool perLine, Yuv global, std::span<std::uint8_t> dyuv, std::span<Yuv> starts,
                     DyuvLineHook lineHook) {
    // Stored lines are padded to a multiple of 4: width 6 fills 6 bytes of an 8-byte line.
    const std::size_t lineSize = DyuvLineSize(width);
    std::size_t rgbLine = 0, rgbBytes = 0, dyuvBytes = 0;
    if (!Product(width, 3, rgbLine) || !Product(rgbLine, height, rgbBytes) || !Product(lineSize, height, dyuvBytes))
        return false;
    if (rgb.size() < rgbBytes || dyuv.size() < dyuvBytes || (perLine && starts.size() < height)) return false;
    const CodecTables& t = Tables();
    for (std::size_t line = 0; line < height; ++line) {
        if (lineHook) lineHook();
        const std::uint8_t* source = rgb.data() + line * rgbLine;
        Yuv start = global;
        // The line's first pixel becomes its start triple; an empty line just records global.
        if (perLine && width > 0) start = starts[line] = RgbToYuv(source[0], source[1], source[2], ccir);
        else if (perLine) starts[line] = start;
        std::uint8_t* out = dyuv.data() + line * lineSize;
        // The returned state is dropped, because each line restarts from its own start triple.
        if (ccir)
            EncodeLine<true>(t, source, width / 2, start, out);
        else
            EncodeLine<false>(t, source, width / 2, start, out);
    }
    return true;
}

bool DecodeDyuvImage(std::span<const std::uint8_t> dyuv, std::size_t dyuvLineSize, std::size_t width,
                     std::size_t height, std::span<const Yuv> starts, std::span<std::uint8_t> rgb,
                     DyuvLineHook lineHook) {
    std::size_t rgbLine = 0, rgbBytes = 0, dyuvBytes = 0;
    if (!Product(width, 3, rgbLine) || !Product(rgbLine, height, rgbBytes) ||
        !Product(dyuvLineSize, height, dyuvBytes))
        return false;
    // Each line's pairs must lie inside its own stored line.
    if (dyuvLineSize < width / 2 * 2 || dyuv.size() < dyuvBytes || rgb.size() < rgbBytes) return false;
    // A single-line image uses its one triple as the global start. With height 0 and no starts,
    // the loop does nothing and the call succeeds.
    const bool perLine = starts.size() == height && height != 1;
    if (!perLine && starts.size() != 1) return false;
    for (std::size_t line = 0; line < height; ++line) {
        if (lineHook) lineHook();
        DecodeDyuvLine(dyuv.data() + line * dyuvLineSize, width, perLine ? starts[line] : starts[0],
                       rgb.data() + line * rgbLine);
    }
    return true;
}

}  // namespace pixmill
