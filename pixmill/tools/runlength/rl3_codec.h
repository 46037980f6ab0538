// RL3: the run-length coding of 3-bit colour-mapped lines at double horizontal resolution.
//
// The unit is a pair byte (first pixel << 4) | second pixel, each pixel 0..7 — a CLUT4 byte
// whose bits 7 and 3 are clear. A line codes as single pairs (one byte with bit 7 clear; the
// coder sets bit 3, the decoder ignores bits 7 and 3), runs ((0x80 | pair), n with n 1..255)
// and ends with (0x80 | pair), 0x00: that pair to the end of the line.
//
// A line is a whole CLUT4 line, line-end bytes included; at most its first 384 bytes
// (768 pixels) are coded. Plain functions over buffers: no files, no text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pixmill {

inline constexpr std::size_t kRl3MaxCodedBytes = 384;

struct Rl3LinePlan {
    std::size_t length = 0;    // bytes coded per line
    bool sameLastTwo = false;  // the line was cut at 384 bytes: byte 382 is coded as byte 383
};

// A line of 384 bytes or more is cut at 384 and keeps the rule that its last two coded bytes
// are equal; a shorter line is coded as it stands.
Rl3LinePlan Rl3PlanLine(std::size_t lineSize);
std::size_t Rl3LineBound(const Rl3LinePlan& plan);
std::uint64_t Rl3CodedBound(std::size_t lineSize, int height);

// Codes plan.length bytes of one line into out (at least Rl3LineBound(plan) bytes). Bytes with
// bit 7 or bit 3 set (a pixel above 7) are coded with both bits cleared and set *illegal.
std::size_t Rl3CodeLine(const std::uint8_t* line, const Rl3LinePlan& plan, std::uint8_t* out, bool* illegal);

struct Rl3CodeResult {
    bool ok = false;
    std::size_t size = 0;
    bool illegal = false;
};

// Codes height CLUT4 lines of lineSize bytes each.
Rl3CodeResult Rl3CodeImage(const std::uint8_t* bytes, std::size_t lineSize, int height,
                           std::span<std::uint8_t> out, void (*onLine)() = nullptr);

// Decodes one line of lineSize bytes; the line ends only at its end-of-line pair. False when a
// pair or run would pass the line's end or the data ends before the pair.
bool Rl3DecodeLine(const std::uint8_t** in, const std::uint8_t* end, std::uint8_t* line, std::size_t lineSize);

// Decodes height lines into out (height * lineSize bytes). Data after the last line is ignored.
bool Rl3DecodeImage(std::span<const std::uint8_t> coded, std::size_t lineSize, int height,
                    std::span<std::uint8_t> out, void (*onLine)() = nullptr);

}  // namespace pixmill
