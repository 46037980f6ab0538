// What a player shows of any picture the kit reads, as plain RGB pixels: the preview that the
// command line writes as PNG and that a window can paint.
//
// The picture goes the way a conversion goes: through CONVERT_IN into an RGB888 (or CLUT)
// working file, which is then read; CLUT4 images are read directly and RL3 images decoded to
// CLUT4 first (CONVERT_IN takes neither). Colour-mapped pictures show their CLUT colours, DYUV
// and RGB555 pictures what their decoders make of them, RL3 and CLUT4 pictures at their pixel
// width (double the horizontal resolution of the other codings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixmill/front/formats.h"

namespace pixmill {

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // height x 3 x width bytes R, G, B, top row first
};

struct PreviewOptions {
    // Holds back the tools' progress text (the owner window is unset for the call), for a
    // window that previews on every selection.
    bool quiet = false;
};

// Decodes `input`, which the identifying module described as `info`. False, with a one-line
// reason, for a format without a decoder (CLUT3, palette files, unknown) or a failed decoder
// (whose own report went to the owner window, unless quiet). Uses the conversion front end:
// the conversion log of the last call is replaced.
bool PreviewPicture(const char* input, const InputInfo& info, RgbPicture& picture, std::string& reason,
                    const PreviewOptions& options = {});

// The pixels of an RGB888, CLUT8, CLUT7 or CLUT4 image file (CLUT entries the file does not
// hold show black). False for any other file.
bool ReadImageAsRgb(const char* name, RgbPicture& picture);

}  // namespace pixmill
