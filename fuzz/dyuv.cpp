// Arbitrary DYUV files through the decoder and through dyucut's background reader.
//
// Input: 8 bytes giving a cut's x, y, width and height (16-bit big-endian each), then the
// bytes of an image file. The file is read as dyutorgb reads it and decoded; then it serves as
// a background for a cut at that place, as dyucut reads it, and one cut line is coded from the
// states.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixmill/image/image.h"
#include "pixmill/tools/dyuv/dyuv.h"
#include "pixmill/tools/dyuv/dyuv_cut.h"
#include "pixmill/tools/dyuv/dyuv_file.h"

using namespace pixmill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    auto be16 = [&](std::size_t at) { return static_cast<long long>(data[at] << 8 | data[at + 1]); };
    const DyuvCutPlace place{be16(0), be16(2), be16(4), be16(6)};

    ImageHandle image = ImageOpenBytes(std::vector<std::uint8_t>(data + 8, data + size));
    if (!image || ImageClassOf(*image) != ImageClass::Dyuv) return 0;
    // Keep one run's memory small: the picture's own bytes are bounded by the input, its RGB
    // form is three times the pixel count.
    if (static_cast<std::uint64_t>(ImageWidth(*image)) * ImageHeight(*image) > (1u << 22)) return 0;
    DyuvPicture picture;
    if (ReadDyuvPicture(*image, picture)) return 0;

    std::vector<std::uint8_t> rgb(picture.width * picture.height * 3);
    DecodeDyuvImage(picture.data.bytes(), picture.lineSize, picture.width, picture.height, picture.starts, rgb);

    if (!DyuvCutFits(place, picture.width, picture.height) || place.width > 4096 || place.height > 4096) return 0;
    std::vector<DyuvCutStates> states;
    if (!ComputeDyuvCutStates(picture.data.bytes(), picture.lineSize, picture.width, picture.height, picture.starts,
                              place, states))
        __builtin_trap();  // a background that fits must give its states
    if (states.empty()) return 0;
    const std::size_t width = static_cast<std::size_t>(place.width);
    std::vector<std::uint8_t> cut(width * 3, 0x80), line(width + kDyuvTransitionPixels);
    EncodeDyuvCutLine(cut.data(), width, states.back(), false, line.data());
    return 0;
}
