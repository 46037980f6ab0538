// The picture type code of an IHDR chunk, shared by everything that reads or writes IMAG forms.
#pragma once

#include <cstdint>

namespace pixmill {

enum class ImageType : std::uint16_t {
    RGB888 = 1,
    RGB555 = 2,
    DYUV = 3,
    CLUT8 = 4,
    CLUT7 = 5,
    CLUT4 = 6,
    CLUT3 = 7,
    RL7 = 8,
    RL3 = 9,
    PLTE = 10,  // a palette without image data
};

// "RGB888" ... "PLTE", or "UNKNOWN" for any other code.
constexpr const char* ImageTypeName(std::uint16_t code) {
    constexpr const char* names[] = {"RGB888", "RGB555", "DYUV", "CLUT8", "CLUT7",
                                     "CLUT4",  "CLUT3",  "RL7",  "RL3",   "PLTE"};
    return code >= 1 && code <= 10 ? names[code - 1] : "UNKNOWN";
}

}  // namespace pixmill
