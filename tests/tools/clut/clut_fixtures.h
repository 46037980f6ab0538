// Pictures for the CLUT tool tests: written through the image layer, read back through it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "tests/support/temp_dir.h"

namespace pixmill::testing {

using Bytes = std::vector<std::uint8_t>;

inline void WriteRgb(const std::string& path, int width, int height, const Bytes& rgb) {
    ASSERT_EQ(ImageWriteRgb888(path.c_str(), width, height, rgb), 0) << path;
}

// One colour repeated: width x height pixels.
inline Bytes Flat(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bytes rgb;
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

struct ClutImage {
    bool ok = false;
    int type = 0;  // the IHDR picture type
    int width = 0, height = 0;
    int entries = -1;  // as ImageReadClut reports them
    int firstEntry = -1;
    ClutTable clut{};
    Bytes data;
};

inline ClutImage ReadClutImage(const std::string& path) {
    ClutImage image;
    const Bytes file = ReadFileBytes(path);
    if (file.size() < 40) return image;
    image.type = (file[38] << 8) | file[39];
    ImageHandle handle = ImageOpenBytes(file);
    if (!handle) return image;
    image.width = ImageWidth(*handle);
    image.height = ImageHeight(*handle);
    image.entries = ImageReadClut(*handle, image.clut);
    for (int i = 0; i < kClutEntries && image.firstEntry < 0; ++i)
        if (image.clut[i].present) image.firstEntry = i;
    image.data.resize(ImageBankSize(*handle));
    image.ok = ImageReadData(*handle, image.data, {}) == 0;
    return image;
}

}  // namespace pixmill::testing
