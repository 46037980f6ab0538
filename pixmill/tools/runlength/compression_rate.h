// The compression rate the run-length tools print: image bytes per coded byte, in hundredths.
#pragma once

#include <cstdint>

namespace pixmill {

struct CompressionRate {
    std::int64_t whole = 0;
    std::int64_t hundredths = 0;
};

// (image bytes * 100) / coded bytes, worked in 64 bits: in 32 the product overflows for
// pictures above 21 MB. The callers never pass 0 coded bytes (they refuse empty pictures).
inline CompressionRate RateOf(std::uint64_t imageBytes, std::uint64_t codedBytes) {
    if (codedBytes == 0) return {};
    const std::uint64_t r = imageBytes * 100 / codedBytes;
    return {static_cast<std::int64_t>(r / 100), static_cast<std::int64_t>(r % 100)};
}

}  // namespace pixmill
