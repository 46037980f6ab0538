// PNG and JPEG fixtures written in the tests with libpng and libjpeg themselves, with the RGB
// pixels each should decode to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pixmill::testing {

struct PngSpec {
    int colourType = 2;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    bool transparentColour = false;  // a tRNS chunk
    int width = 5, height = 3;
};

struct PngFixture {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> rgb;  // what a reader shows, transparency over black
};

PngFixture MakePng(const PngSpec& spec);
std::string DescribePng(const PngSpec& spec);

// A smooth colour picture (or grey) as JPEG; `rgb` is the picture before coding.
struct JpegFixture {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> rgb;
};
JpegFixture MakeJpeg(int width, int height, bool progressive, bool grey, int quality = 95);

}  // namespace pixmill::testing
