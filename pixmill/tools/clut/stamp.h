// Stamps: 96 x 70 previews of a picture, each pixel an index into the fixed stamp palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pixmill/tools/clut/clut_tables.h"

namespace pixmill {

inline constexpr int kStampWidth = 96;
inline constexpr int kStampHeight = 70;
inline constexpr std::size_t kStampSize = std::size_t(kStampWidth) * kStampHeight;  // 6720
inline constexpr int kStampBits = 5;

using StampBuffer = std::array<std::uint8_t, kStampSize>;

// The stamp palette. Its black entries (0..15, 127..143, 255) belong to the player's own
// display and are never chosen.
const WorkingClut& StampPalette();
// Excluded for the black entries, usable for the others.
EntryStates StampEntryStates();

// The 5-bit lookup of the stamp palette.
InverseClutStatus BuildStampLookup(InverseClut& cube);

// Samples `height` lines of `width` RGB888 pixels (lines `lineSize` bytes apart) into the stamp:
// steps width/96 and height/70 accumulated in single precision, top row first. Needs a picture
// of at least one pixel.
void SampleStamp(const std::uint8_t* rgb, std::size_t lineSize, int width, int height,
                 const InverseClut& cube, std::uint8_t* stamp);

}  // namespace pixmill
