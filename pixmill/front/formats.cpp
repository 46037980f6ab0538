/*
 * Translates the front end's format codes to text and back. Input-format codes 1001..1017 get
 * display names. Output-type codes 1..17 index a fixed table of display name and default
 * extension. ParseOutputType turns what a user typed into one of those codes. OutputTypeOfInput
 * pairs an input format with the output type of the same format, when there is one.
 */
#include "pixmill/front/formats.h"

#include <cctype>
#include <string>

namespace pixmill {
namespace {

// Entry i holds code i+1, and FindOutputType depends on that order. Both Targa entries carry the
// extension "TGA".
constexpr OutputTypeInfo kOutputTypes[kOutputTypeCount] = {
    {1, "RGB 888", "888"},       {2, "Cut RGB 888", "8"},   {3, "RGB 555", "555"},    {4, "DYUV", "D"},
    {5, "DYUV Overlay", "PDY"},  {6, "Targa RGB", "TGA"},   {7, "Targa CLUT", "TGA"}, {8, "CLUT 8", "CL8"},
    {9, "CLUT 7", "CL7"},        {10, "CLUT 4", "CL4"},     {11, "CLUT 3", "CL3"},    {12, "Run Length 7", "RL7"},
    {13, "Run Length 3", "RL3"}, {14, "GIF", "GIF"},        {15, "PCX", "PCX"},       {16, "LBM", "LBM"},
    {17, "PNG", "PNG"},
};

// Drops only the space character, not tabs, and lowercases byte by byte. The unsigned char cast
// keeps tolower defined for bytes above 127.
std::string squeezeLower(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const char* InputFormatName(std::uint16_t code) {
    switch (static_cast<InputFormat>(code)) {
    case InputFormat::Rgb888Image: return "RGB888 IFF image";
    case InputFormat::DyuvImage: return "DYUV IFF image";
    case InputFormat::Rgb555Image: return "RGB555 IFF image";
    case InputFormat::Clut8Image: return "CLUT8 IFF image";
    case InputFormat::Clut7Image: return "CLUT7 IFF image";
    case InputFormat::Clut4Image: return "CLUT4 IFF image";
    case InputFormat::Clut3Image: return "CLUT3 IFF image";
    case InputFormat::Rl7Image: return "RL7 IFF image";
    case InputFormat::Rl3Image: return "RL3 IFF image";
    case InputFormat::Gif: return "GIF file";
    case InputFormat::Pcx: return "PCX file";
    case InputFormat::Ilbm: return "ILBM (LBM) file";
    case InputFormat::TargaColourMapped: return "Targa colour-mapped file";
    case InputFormat::TargaTrueColour: return "Targa true-colour file";
    case InputFormat::PaletteFile: return "IFF palette (PLTE) file";
    case InputFormat::Png: return "PNG file";
    case InputFormat::Jpeg: return "JPEG file";
    }
    // Reached only for numbers that match no enumerator, such as 0 or 1018.
    return "unknown";
}

std::span<const OutputTypeInfo> OutputTypes() { return kOutputTypes; }

// Direct indexing by code: 17 gives the PNG entry; 0 or 18 gives nullptr.
const OutputTypeInfo* FindOutputType(int code) {
    return code >= 1 && code <= kOutputTypeCount ? &kOutputTypes[code - 1] : nullptr;
}

std::optional<int> ParseOutputType(std::string_view text) {
    const std::string wanted = squeezeLower(text);
    if (wanted.empty()) return std::nullopt;
    // A number is a code, unless it is no code but an extension ("555", "8").
    if (wanted.find_first_not_of("0123456789") == std::string::npos) {
        // Only one or two digits go to stoi, so a long digit string cannot overflow. "12" gives
        // code 12. A lone "8" is the valid code 8 (CLUT 8) and returns at once. "555" becomes 0,
        // fails the lookup and goes on to the extension match, which gives 3.
        const int code = wanted.size() <= 2 ? std::stoi(wanted) : 0;
        if (FindOutputType(code)) return code;
    }
    // Names compare after squeezing: "Run Length 7" becomes "runlength7" and "clut7" matches "CLUT
    // 7".
    for (const OutputTypeInfo& type : kOutputTypes)
        if (squeezeLower(type.name) == wanted) return type.code;
    // Extensions are shared by the two Targa outputs; the first (true colour) wins.
    for (const OutputTypeInfo& type : kOutputTypes)
        if (squeezeLower(type.extension) == wanted) return type.code;
    // Nothing matched: not a code, a name or an extension, as for "00" or "jpg".
    return std::nullopt;
}

// The palette file and JPEG inputs, and unknown codes, give no output type.
std::optional<int> OutputTypeOfInput(std::uint16_t inputFormat) {
    switch (static_cast<InputFormat>(inputFormat)) {
    case InputFormat::Rgb888Image: return 1;
    case InputFormat::DyuvImage: return 4;
    case InputFormat::Rgb555Image: return 3;
    case InputFormat::Clut8Image: return 8;
    case InputFormat::Clut7Image: return 9;
    case InputFormat::Clut4Image: return 10;
    case InputFormat::Clut3Image: return 11;
    case InputFormat::Rl7Image: return 12;
    case InputFormat::Rl3Image: return 13;
    case InputFormat::Gif: return 14;
    case InputFormat::Pcx: return 15;
    case InputFormat::Ilbm: return 16;
    // Colour-mapped Targa maps to Targa CLUT (7) and true-colour Targa to Targa RGB (6).
    case InputFormat::TargaColourMapped: return 7;
    case InputFormat::TargaTrueColour: return 6;
    case InputFormat::PaletteFile: return std::nullopt;
    case InputFormat::Png: return 17;
    case InputFormat::Jpeg: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace pixmill
