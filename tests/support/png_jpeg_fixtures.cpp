/*
 * Builds PNG and JPEG test images in memory, each with the 8-bit RGB a decoder should produce for
 * it. For PNG, a Plan holds the header, palette and transparency settings. Samples come from a
 * fixed formula and are packed into rows at the requested depth. At the same time they become
 * expected colours, composited over black by their alpha. libpng then writes the rows through a
 * callback into the fixture's byte vector. For JPEG, a gradient is compressed by libjpeg into a
 * memory buffer, and the expected RGB is the input gradient.
 */
#include "tests/support/png_jpeg_fixtures.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace pixmill::testing {
namespace {

// Appends each chunk libpng writes to the vector given to png_set_write_fn. onFlush does nothing
// because the bytes already sit in that vector.
void onWrite(png_structp png, png_bytep data, std::size_t count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}
void onFlush(png_structp) {}

struct Plan {
    png_uint_32 width, height;
    int depth, colourType, interlace;
    png_color palette[256];
    int paletteEntries;
    png_byte trans[256];
    int transCount;
    png_color_16 transColour;
    bool trns;
};

bool writeAll(png_structp png, png_infop info, const Plan* p, png_bytepp rows) {
    // libpng reports errors by longjmp to this point. A non-zero return from setjmp means writing
    // failed, so the function returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, p->width, p->height, p->depth, p->colourType, p->interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (p->paletteEntries) png_set_PLTE(png, info, p->palette, p->paletteEntries);
    // For palette images, tRNS carries one alpha value per entry. For the other types transCount
    // stays 0, so a null array is passed and only transColour counts.
    if (p->trns) png_set_tRNS(png, info, p->transCount ? p->trans : nullptr, p->transCount, &p->transColour);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// A sample of `bits` bits for pixel (x, y), channel c.
unsigned sampleAt(int x, int y, int c, int bits) {
    // Example: pixel (1, 0), channel 0 gives (7+3)*37 = 370. At 8 bits that is 370 & 0xFF = 114;
    // at 2 bits it is 370 & 3 = 2.
    const unsigned v = unsigned((x * 7 + y * 13 + c * 5 + 3) * 37);
    return bits >= 8 ? v & 0xFF : v & ((1u << bits) - 1);
}

// Scales a colour by alpha with rounding, which composites it over black. For example, c 200 and a
// 128 give (25600+127)/255 = 100.
unsigned composite(unsigned c, unsigned a) { return (c * a + 127) / 255; }

}  // namespace

std::string DescribePng(const PngSpec& s) {
    return "type " + std::to_string(s.colourType) + " depth " + std::to_string(s.bitDepth) +
           (s.interlaced ? " interlaced" : "") + (s.transparentColour ? " tRNS" : "") + " " + std::to_string(s.width) +
           "x" + std::to_string(s.height);
}

PngFixture MakePng(const PngSpec& s) {
    PngFixture fixture;
    Plan plan{};
    plan.width = png_uint_32(s.width);
    plan.height = png_uint_32(s.height);
    plan.depth = s.bitDepth;
    plan.colourType = s.colourType;
    plan.interlace = s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    // Colour types 0 (grey) and 3 (palette) have one channel, 4 (grey with alpha) has two, 2 (RGB)
    // has three, and any other type has four.
    const int channels = s.colourType == 0 || s.colourType == 3 ? 1 : s.colourType == 4 ? 2 : s.colourType == 2 ? 3 : 4;
    const bool wide = s.bitDepth == 16;
    const int sampleBits = wide ? 8 : s.bitDepth;  // 16-bit samples are 8-bit values times 257
    if (s.colourType == 3) {
        // The palette has 2^depth entries, capped at 20: depth 1 gives 2, depth 4 gives 16, depth
        // 8 gives 20.
        plan.paletteEntries = std::min(1 << s.bitDepth, 20);
        for (int i = 0; i < plan.paletteEntries; ++i)
            plan.palette[i] = {png_byte(i * 12), png_byte(255 - i * 10), png_byte(i * 7)};
    }
    if (s.transparentColour) {
        plan.trns = true;
        if (s.colourType == 3) {
            // At most the first five entries get alpha 0, 40, 80, 120 and 160. Entries past
            // transCount stay opaque.
            plan.transCount = std::min(plan.paletteEntries, 5);
            for (int i = 0; i < plan.transCount; ++i) plan.trans[i] = png_byte(i * 40);
        } else {
            // The colour of pixel (1, 0) is the transparent one.
            const unsigned scale = wide ? 257 : 1;
            plan.transColour.gray = png_uint_16(sampleAt(1, 0, 0, sampleBits) * scale);
            plan.transColour.red = png_uint_16(sampleAt(1, 0, 0, sampleBits) * scale);
            plan.transColour.green = png_uint_16(sampleAt(1, 0, 1, sampleBits) * scale);
            plan.transColour.blue = png_uint_16(sampleAt(1, 0, 2, sampleBits) * scale);
        }
    }

    // Bits are rounded up to whole bytes. For example, width 5 with one channel at depth 2 is 10
    // bits, so 2 bytes.
    const std::size_t rowBytes = (std::size_t(s.width) * channels * s.bitDepth + 7) / 8;
    std::vector<std::uint8_t> raw(rowBytes * s.height);
    fixture.rgb.resize(std::size_t(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            unsigned samples[4];
            for (int c = 0; c < channels; ++c) {
                unsigned v = sampleAt(x, y, c, sampleBits);
                // For a palette image the index replaces the formula. Taking (x + 3y) modulo the
                // entry count always gives a valid entry.
                if (s.colourType == 3) v = unsigned(x + 3 * y) % unsigned(plan.paletteEntries);
                samples[c] = v;
                std::uint8_t* row = raw.data() + std::size_t(y) * rowBytes;
                const std::size_t index = std::size_t(x) * channels + c;
                if (wide) {
                    // Writing the same byte twice stores v*257 in big-endian order, so the 16-bit
                    // sample keeps the 8-bit value the expected colour uses.
                    row[index * 2] = std::uint8_t(v), row[index * 2 + 1] = std::uint8_t(v);  // v * 257
                } else {
                    const std::size_t bit = index * s.bitDepth;
                    // Samples smaller than a byte are packed from the high bits down. For example,
                    // depth 2 at index 1 starts at bit 2, so v is shifted left by 8-2-2 = 4.
                    row[bit / 8] |= std::uint8_t(v << (8 - s.bitDepth - bit % 8));
                }
            }
            // The expected colour, 8 bits per sample.
            auto to8 = [&](unsigned v) { return sampleBits == 8 ? v : v * 255 / ((1u << sampleBits) - 1); };
            unsigned r, g, b, a = 255;
            if (s.colourType == 3) {
                const png_color& e = plan.palette[samples[0]];
                r = e.red, g = e.green, b = e.blue;
                if (s.transparentColour && int(samples[0]) < plan.transCount) a = plan.trans[samples[0]];
            } else if (channels <= 2) {
                r = g = b = to8(samples[0]);
                if (channels == 2) a = samples[1];
                // Any grey pixel whose sample equals pixel (1, 0)'s becomes fully transparent. The
                // comparison uses the unscaled value, because the 257 factor goes only into the
                // tRNS chunk.
                if (s.transparentColour && samples[0] == sampleAt(1, 0, 0, sampleBits)) a = 0;
            } else {
                r = samples[0], g = samples[1], b = samples[2];
                if (channels == 4) a = samples[3];
                // PNG allows RGB only at depths 8 and 16, so sampleBits is 8 here and the
                // comparison at 8 bits matches the stored samples.
                if (s.transparentColour && r == sampleAt(1, 0, 0, 8) && g == sampleAt(1, 0, 1, 8) &&
                    b == sampleAt(1, 0, 2, 8))
                    a = 0;
            }
            std::uint8_t* out = fixture.rgb.data() + (std::size_t(y) * s.width + x) * 3;
            out[0] = std::uint8_t(composite(r, a)), out[1] = std::uint8_t(composite(g, a));
            out[2] = std::uint8_t(composite(b, a));
        }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &fixture.file, onWrite, onFlush);
    std::vector<png_bytep> rows(static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) rows[y] = raw.data() + std::size_t(y) * rowBytes;
    // After a libpng error the partial bytes are dropped. An empty file then marks the failure,
    // while rgb stays filled.
    if (!writeAll(png, info, &plan, rows.data())) fixture.file.clear();
    png_destroy_write_struct(&png, &info);
    return fixture;
}

JpegFixture MakeJpeg(int width, int height, bool progressive, bool grey, int quality) {
    JpegFixture fixture;
    const int channels = grey ? 1 : 3;
    std::vector<std::uint8_t> samples(std::size_t(width) * height * channels);
    fixture.rgb.resize(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red rises across the image, green rises down it, and blue runs diagonally from 64 to
            // 191. std::max(1, ...) keeps the divisor non-zero for images one pixel wide or high.
            const std::uint8_t r = std::uint8_t(x * 255 / std::max(1, width - 1));
            const std::uint8_t g = std::uint8_t(y * 255 / std::max(1, height - 1));
            const std::uint8_t b = std::uint8_t((x + y) * 127 / std::max(1, width + height - 2) + 64);
            std::uint8_t* out = fixture.rgb.data() + (std::size_t(y) * width + x) * 3;
            std::uint8_t* in = samples.data() + (std::size_t(y) * width + x) * channels;
            if (grey) {
                // Grey input is the mean of red and green, repeated in all three expected
                // channels; blue is not used.
                in[0] = out[0] = out[1] = out[2] = std::uint8_t((r + g) / 2);
            } else {
                in[0] = out[0] = r, in[1] = out[1] = g, in[2] = out[2] = b;
            }
        }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the buffer itself. It is copied into the fixture and then
    // released with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = channels;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after the image fields are set and
    // before quality and progression are changed.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Writes one row per call until next_scanline reaches the image height.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = samples.data() + std::size_t(info.next_scanline) * width * channels;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    fixture.file.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return fixture;
}

}  // namespace pixmill::testing
