// RL7: the run-length coding of 7-bit colour-mapped lines, and the 384-wide canvas that places
// a picture at an offset.
//
// A line codes as single pixels (one byte 0x00..0x7F), runs ((0x80 | index), n with n 1..255)
// and ends with the pair (0x80 | index), 0x00: that index to the end of the line.
//
// These are plain functions over buffers: no files, no text. The tools around them read and
// write the images and print the messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixmill {

inline constexpr int kRl7CanvasWidth = 384;
inline constexpr int kRl7CanvasMinHeight = 240;
inline constexpr int kRl7LongRun = 255;
inline constexpr int kRl7ShortRun = 127;  // -s

// How the lines of one picture are coded.
struct Rl7LinePlan {
    std::size_t length = 0;   // pixels coded per line
    bool sameLastTwo = false; // the second-to-last pixel is coded with the value of the last
};

// Without clipping every pixel of the line is coded and the second-to-last rule applies, so the
// final run always covers two pixels. With clipping at most the first 384 pixels are coded; a
// line cut there (width 384 or more) keeps the rule, a narrower one is coded as it stands.
// A line of one pixel has no second-to-last pixel.
Rl7LinePlan Rl7PlanLine(int width, bool clip);

// The largest coding a line can take: one byte per pixel, plus one when the final run may be a
// single pixel (then the line ends in a two-byte pair for one pixel).
std::size_t Rl7LineBound(const Rl7LinePlan& plan);
// Worst case of a whole picture, in wide arithmetic.
std::uint64_t Rl7CodedBound(int width, int height, bool clip);

// Codes one line of plan.length pixels into out, which holds at least Rl7LineBound(plan)
// bytes. Runs are at most maxRun pixels (255, or 127). Pixels with bit 7 set are coded with the
// bit cleared and set *illegal. Returns the bytes written. The source line is not changed.
std::size_t Rl7CodeLine(const std::uint8_t* line, const Rl7LinePlan& plan, int maxRun,
                        std::uint8_t* out, bool* illegal);

struct Rl7CodeResult {
    bool ok = false;       // false: out is smaller than the worst case, nothing coded
    std::size_t size = 0;  // coded bytes
    bool illegal = false;  // a pixel of 128 or more was seen
};

// Codes height lines that start lineSize bytes apart. onLine (may be null) runs after every line.
Rl7CodeResult Rl7CodeImage(const std::uint8_t* pixels, int width, int height, std::size_t lineSize,
                           bool clip, int maxRun, std::span<std::uint8_t> out,
                           void (*onLine)() = nullptr);

// Decodes one line of width pixels from [*in, end) into line and advances *in past its coding.
// The line ends only at its end-of-line pair. False when a pixel or run would pass the line's
// end or the data ends before the pair (the line is then partly written).
bool Rl7DecodeLine(const std::uint8_t** in, const std::uint8_t* end, std::uint8_t* line, int width);

// Decodes height lines into out (height * lineSize bytes, lineSize >= width); the bytes of a
// line past its width are left as they are. Data after the last line is ignored. False on
// incorrect data.
bool Rl7DecodeImage(std::span<const std::uint8_t> coded, int width, int height, std::size_t lineSize,
                    std::span<std::uint8_t> out, void (*onLine)() = nullptr);

// The canvas of offset mode: 384 pixels wide, max(height, 240) + v rows, filled with the
// transparent entry; source row r goes to canvas row v + r from column h. Pixels of a row that
// do not fit its canvas row are cut off: they neither run on into the next row nor leave the
// canvas. h and v must not be negative.
std::uint64_t Rl7CanvasHeight(int height, int v);
void Rl7PlaceOnCanvas(const std::uint8_t* pixels, int width, int height, std::size_t lineSize, int h,
                      int v, std::uint8_t transparent, std::span<std::uint8_t> canvas);

}  // namespace pixmill
