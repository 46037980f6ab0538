// The colour look-up table as it travels between image files and the CLUT tools: 256 entries
// in index order, each a present flag and a colour. Entries that are not present are neither
// read into nor written from a file.
#pragma once

#include <array>
#include <cstdint>

namespace pixmill {

struct ClutEntry {
    std::uint8_t present = 0;  // 1: the entry exists
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const ClutEntry&, const ClutEntry&) = default;
};

inline constexpr int kClutEntries = 256;
using ClutTable = std::array<ClutEntry, kClutEntries>;

}  // namespace pixmill
