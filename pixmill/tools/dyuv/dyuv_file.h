// Reading a DYUV picture for decoding: its pixel data and its start values, both checked to
// cover every line before anything is decoded from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pixmill/image/image.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/dyuv/dyuv.h"

namespace pixmill {

struct DyuvPicture {
    std::size_t width = 0, height = 0;
    std::size_t lineSize = 0;  // as stored in the file
    ToolBlock data;            // height x lineSize bytes (and the block's spare bytes)
    std::vector<Yuv> starts;   // one triple, or one per line
    bool perLineStarts = false;  // the file holds its own triple for every line
};

// The data and start values of an opened DYUV image (the caller has checked its class).
// Failures are the tools' common reports: "Bad file format" when the start values cannot be
// found, read or do not cover every line, "Not enough memory", "Read Error" when the pixel data
// is shorter than height x line size.
std::optional<SourceError> ReadDyuvPicture(const ImageDesc& image, DyuvPicture& picture);

// Bytes the `YUVS` chunk of an IMAG file really holds (its stated size, within the file); the
// start values of every line must fit in it. 0 when the file has none.
std::uint64_t LineStartBytes(const ImageDesc& image);

}  // namespace pixmill
