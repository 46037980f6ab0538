// Format codes of the conversion front end: what an input is, and what an output should be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pixmill/pixmill.h"

namespace pixmill {

enum class InputFormat : std::uint16_t {
    Rgb888Image = 1001,
    DyuvImage = 1002,
    Rgb555Image = 1003,
    Clut8Image = 1004,
    Clut7Image = 1005,
    Clut4Image = 1006,
    Clut3Image = 1007,
    Rl7Image = 1008,
    Rl3Image = 1009,
    Gif = 1010,
    Pcx = 1011,
    Ilbm = 1012,
    TargaColourMapped = 1013,
    TargaTrueColour = 1014,
    PaletteFile = 1015,
    Png = 1016,
    Jpeg = 1017,
};

const char* InputFormatName(std::uint16_t code);  // "GIF file", ...; "unknown" otherwise

// What the identifying module reports for one input file (declared in the C interface). The
// layout is binding: callers pass it through unchanged, and only the format (byte 0) and the
// colour count (byte 14) are read.
using InputInfo = ::InputInfo;
static_assert(sizeof(InputInfo) == 16 && offsetof(InputInfo, colours) == 14);

inline constexpr int kOutputTypeCount = 17;

struct OutputTypeInfo {
    int code;               // 1..17
    const char* name;       // as the shell shows it: "Run Length 7"
    const char* extension;  // default extension: "RL7"
};

std::span<const OutputTypeInfo> OutputTypes();
const OutputTypeInfo* FindOutputType(int code);
// Reads an output type from its name (case and spaces ignored: "DYUV", "clut7", "Run Length 7"),
// its extension ("rl7") or its code ("12").
std::optional<int> ParseOutputType(std::string_view text);

// The output type an input already has (RGB888 image -> "RGB 888", GIF -> "GIF", ...), if any.
std::optional<int> OutputTypeOfInput(std::uint16_t inputFormat);

}  // namespace pixmill
