/*
 * Does the per-pixel work over whole images: RGB lines are mapped to indices through an
 * InverseClut, indices are expanded back through a WorkingClut, and index bytes are packed two per
 * byte. For the mapping, the coefficient picks one of three error-carry modes, line by line.
 * Source and destination line starts are computed separately because their strides differ, and
 * padding at each output line end is zeroed. Mapping and expansion call PumpMessages after each
 * line so the owner window keeps running during long images.
 */
#include "pixmill/tools/clut/clut_mapping.h"

#include <algorithm>
#include <cstring>

#include "pixmill/runtime/output.h"

namespace pixmill {

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void MapLinePlain(const std::uint8_t* in, int width, const InverseClut& cube, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, in += 3) out[x] = cube.lookup(in[0], in[1], in[2]);
}

void MapLineDiffused(const std::uint8_t* in, int width, const WorkingClut& clut, const InverseClut& cube,
                     int coefficient, std::uint8_t* out) {
    // Errors start at zero on each line and only carry to the right. With coefficient 64, red 200
    // mapped to an entry of red 180 carries 20*64/256 = 5, while an error of -3 carries -192/256 =
    // 0.
    int eR = 0, eG = 0, eB = 0;
    for (int x = 0; x < width; ++x, in += 3) {
        const int r = Clamp255(in[0] + eR);
        const int g = Clamp255(in[1] + eG);
        const int b = Clamp255(in[2] + eB);
        const std::uint8_t index = cube.lookup(r, g, b);
        out[x] = index;
        // C division truncates toward zero, which is the rule at these coefficients.
        eR = (r - clut.red[index]) * coefficient / 256;
        eG = (g - clut.green[index]) * coefficient / 256;
        eB = (b - clut.blue[index]) * coefficient / 256;
    }
}

void MapLineHalved(const std::uint8_t* in, int width, const WorkingClut& clut, const InverseClut& cube,
                   std::uint8_t* out) {
    // As if a pixel adjusted to (0, 0, 0) had just been mapped to entry 0.
    int r = 0, g = 0, b = 0;
    std::uint8_t index = 0;
    // r, g and b hold the previous adjusted pixel, so the carried error is that pixel minus its
    // entry's colour. A previous 100 mapped to 97 adds 3>>1 = 1, while 97 mapped to 100 adds -3>>1
    // = -2.
    for (int x = 0; x < width; ++x, in += 3) {
        // >> on a negative int rounds toward minus infinity.
        r = Clamp255(in[0] + ((r - clut.red[index]) >> 1));
        g = Clamp255(in[1] + ((g - clut.green[index]) >> 1));
        b = Clamp255(in[2] + ((b - clut.blue[index]) >> 1));
        index = cube.lookup(r, g, b);
        out[x] = index;
    }
}

}  // namespace

void MapRgbToClut(const std::uint8_t* source, std::size_t sourceLineSize, int width, int height,
                  const WorkingClut& clut, const InverseClut& cube, int coefficient,
                  std::uint8_t* destination) {
    // The destination stride is the padded CLUT line. Width 5 gives 8 bytes, and the memset below
    // zeroes the 3 bytes past the pixels.
    const std::size_t lineSize = ClutLineSize(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceLineSize;
        std::uint8_t* out = destination + static_cast<std::size_t>(y) * lineSize;
        // Anything at or below 0 maps plainly, and anything at or above the maximum acts as
        // halving. Coefficient 200, for example, behaves like 128.
        if (coefficient <= 0)
            MapLinePlain(in, width, cube, out);
        else if (coefficient >= kMaxDitherCoefficient)
            MapLineHalved(in, width, clut, cube, out);
        else
            MapLineDiffused(in, width, clut, cube, coefficient, out);
        std::memset(out + width, 0, lineSize - static_cast<std::size_t>(width));
        PumpMessages();
    }
}

void ExpandClutToRgb(const std::uint8_t* source, std::size_t sourceLineSize, int width, int height,
                     const WorkingClut& clut, std::uint8_t* destination) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceLineSize;
        std::uint8_t* out = destination + static_cast<std::size_t>(y) * 3 * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = in[x];
            *out++ = clut.red[index];
            *out++ = clut.green[index];
            *out++ = clut.blue[index];
        }
        PumpMessages();
    }
}

bool PackClut4(const std::uint8_t* source, std::size_t sourceLineSize, int width, int height,
               std::uint8_t* destination) {
    const std::size_t inSize = sourceLineSize;
    // Width 9 with a 12-byte source line gives 6 pairs into an 8-byte CLUT4 line, so 2 bytes are
    // zeroed. Width 5 with an 8-byte source gives 4 pairs filling a 4-byte line exactly.
    const std::size_t outSize = Clut4LineSize(static_cast<std::size_t>(width));
    // A line of the width rounded up to 4 never gives more pairs than the CLUT4 line holds.
    const std::size_t pairs = std::min(inSize / 2, outSize);
    bool illegal = false;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * inSize;
        std::uint8_t* out = destination + static_cast<std::size_t>(y) * outSize;
        for (std::size_t i = 0; i < pairs; ++i) {
            const std::uint8_t first = in[2 * i], second = in[2 * i + 1];
            // Source padding bytes are packed and checked too. Either byte above 15 sets the flag,
            // and only its low nibble is stored.
            illegal |= (first | second) > 15;
            out[i] = static_cast<std::uint8_t>(((first & 15) << 4) | (second & 15));
        }
        std::memset(out + pairs, 0, outSize - pairs);
    }
    return illegal;
}

}  // namespace pixmill
