// A tool's source picture, read whole, with the common failure reports.
#pragma once

#include "pixmill/image/image.h"
#include "pixmill/runtime/memory.h"

namespace pixmill {

// Opens the source and checks its class: null after the "Open error" or "Bad file format"
// report.
ImageHandle OpenSource(const char* source, ImageClass expected);

// The picture's pixel data (one bank) in one block: an empty block after the "Not enough
// memory" or "Read Error" report.
ToolBlock ReadSourceData(const ImageDesc& image);

}  // namespace pixmill
