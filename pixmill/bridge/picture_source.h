// The common start of the tools that read a PC picture whole: the file's bytes in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pixmill/runtime/report.h"

namespace pixmill {

// Reads the whole file (at most `limit` bytes: a larger file is refused as too large to hold).
// The failure is the report the tool gives: "Open error", "Read Error" or "Not enough memory".
std::optional<SourceError> ReadWholeFile(const char* name, std::uint64_t limit, std::vector<std::uint8_t>& bytes);

struct DecodedPicture;

// The common end of the PNG and JPEG readers: a decoded picture written as an RGB888 file. A
// picture over 65535 pixels either way (the file's sizes are 16-bit) is refused with
// "<format> error: ..."; false after the tool's report.
bool WriteDecodedAsRgb888(const char* format, const DecodedPicture& picture, const char* destination);

}  // namespace pixmill
