// The line coder and decoder that RL7 and RL3 share; they differ only in which bits of a byte
// carry the value and in how a lone value is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pixmill::runcoding {

// Codes `length` values of a line. With sameLastTwo the second-to-last value is taken as the
// last one, so the line's final run covers at least two values (length >= 2).
//
// Equal values (compared under kMask) form a run. A run of K values is written as full runs of
// maxRun while more than maxRun are left, then the rest: one value alone as (v | kSingle), two
// or more as (0x80 | v), count. The line's final run is written as (0x80 | v), 0x00 alone: the
// full runs it would have started with are covered by "to the end of the line".
template <std::uint8_t kMask, std::uint8_t kSingle>
inline std::size_t CodeLine(const std::uint8_t* line, std::size_t length, bool sameLastTwo, int maxRun,
                            std::uint8_t* out, bool* illegal) {
    const std::uint8_t lastValue = line[length - 1];
    // Values [0, plain) come from the line; the rest, when the rule applies, are the last value.
    const std::size_t plain = sameLastTwo ? length - 2 : length;

    std::uint8_t seen = 0;
    for (std::size_t i = 0; i < plain; ++i) seen |= line[i];
    seen |= lastValue;
    if (seen & static_cast<std::uint8_t>(~kMask)) *illegal = true;

    std::uint8_t* o = out;
    const std::size_t max = static_cast<std::size_t>(maxRun);
    std::size_t i = 0;
    for (;;) {
        const std::uint8_t v = (i < plain ? line[i] : lastValue) & kMask;
        std::size_t j = i + 1;
        while (j < plain && ((line[j] ^ v) & kMask) == 0) ++j;
        if (j >= plain && ((lastValue ^ v) & kMask) == 0) j = length;
        if (j >= length) {
            *o++ = static_cast<std::uint8_t>(0x80 | v);
            *o++ = 0x00;
            return static_cast<std::size_t>(o - out);
        }
        std::size_t count = j - i;
        while (count > max) {
            *o++ = static_cast<std::uint8_t>(0x80 | v);
            *o++ = static_cast<std::uint8_t>(max);
            count -= max;
        }
        if (count == 1) {
            *o++ = static_cast<std::uint8_t>(v | kSingle);
        } else {
            *o++ = static_cast<std::uint8_t>(0x80 | v);
            *o++ = static_cast<std::uint8_t>(count);
        }
        i = j;
    }
}

// Decodes one line of `length` units. A lone unit is (byte & kMask); a run takes its unit from
// (byte & kMask) and its count from the next byte. Every line's coding ends with a run of count
// 0, "the rest of the line" (which may be empty): a full line is not yet an ended one, so a
// unit or run after it is refused rather than taken as the start of the next line.
template <std::uint8_t kMask>
inline bool DecodeLine(const std::uint8_t** in, const std::uint8_t* end, std::uint8_t* line, std::size_t length) {
    const std::uint8_t* p = *in;
    std::size_t x = 0;
    for (;;) {
        if (p == end) return false;
        const std::uint8_t b = *p++;
        if (!(b & 0x80)) {
            if (x == length) return false;
            line[x++] = b & kMask;
            continue;
        }
        if (p == end) return false;
        const std::size_t n = *p++;
        const std::uint8_t value = b & kMask;
        if (n == 0) {
            std::memset(line + x, value, length - x);
            *in = p;
            return true;
        }
        if (n > length - x) return false;
        std::memset(line + x, value, n);
        x += n;
    }
}

}  // namespace pixmill::runcoding
