// PNG through libpng: the decoder with its transforms to 8-bit RGB, and the writers.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "pixmill/bridge/png_jpeg.h"

namespace pixmill {
namespace {

// What libpng's callbacks reach through their pointers. Plain data only: a longjmp may leave
// any callback.
struct PngReadSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    char message[200];
    char warning[200];  // the last warning: libpng often gives the detail there ("Invalid IHDR data")
    std::size_t largestBlock;  // no single allocation of libpng may be larger
};

// libpng takes an ancillary chunk's memory before it reads the chunk, and a chunk that is too
// long is only a warning to it: a 300-byte file could make it ask for gigabytes. No block it
// needs is longer than the file or an inflated profile (8 MB), plus its rows (512 KB at most
// for 65535 pixels of 16-bit RGBA); a refused block ends the reading as any error does.
png_voidp onMalloc(png_structp png, png_alloc_size_t size) {
    const PngReadSource* source = static_cast<const PngReadSource*>(png_get_mem_ptr(png));
    return size <= source->largestBlock ? std::malloc(size) : nullptr;
}

void onFree(png_structp, png_voidp block) { std::free(block); }

void keepMessage(char (&message)[200], const char* text) {
    std::snprintf(message, sizeof message, "%s", text ? text : "unknown error");
}

void onReadError(png_structp png, png_const_charp text) {
    keepMessage(static_cast<PngReadSource*>(png_get_error_ptr(png))->message, text);
    png_longjmp(png, 1);
}

void onReadWarning(png_structp png, png_const_charp text) {
    keepMessage(static_cast<PngReadSource*>(png_get_error_ptr(png))->warning, text);
}

void onWarning(png_structp, png_const_charp) {}

std::string complaintOf(const PngReadSource& source) {
    std::string text = source.message;
    if (source.warning[0]) text += std::string(" (") + source.warning + ")";
    return text;
}

void onRead(png_structp png, png_bytep out, std::size_t count) {
    PngReadSource* source = static_cast<PngReadSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "the file ends inside the picture");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

struct PngLayout {
    png_uint_32 width, height;
    int bitDepth, colourType, interlace;
    int paletteEntries;
    bool transparentColour;
    int channels;  // after the transforms: 3 or 4
    std::size_t rowBytes;
};

// Reads the header and sets up the transforms to 8-bit RGB or RGBA.
void readLayout(png_structp png, png_infop info, PngLayout* layout) {
    png_read_info(png, info);
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->bitDepth = png_get_bit_depth(png, info);
    layout->colourType = png_get_color_type(png, info);
    layout->interlace = png_get_interlace_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) == 0) entries = 0;
    layout->paletteEntries = entries;
    layout->transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    if (layout->colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (layout->colourType == PNG_COLOR_TYPE_GRAY && layout->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (layout->transparentColour) png_set_tRNS_to_alpha(png);
    if (layout->bitDepth == 16) png_set_scale_16(png);
    if (!(layout->colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout->channels = png_get_channels(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
}

// The two stages that may jump: nothing with a destructor lives in these frames.
bool guardedLayout(png_structp png, png_infop info, PngLayout* layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    readLayout(png, info, layout);
    return true;
}

bool guardedRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Over black: c * a / 255, rounded.
void compositeOverBlack(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* rgb) {
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
        const unsigned a = rgba[3];
        rgb[0] = std::uint8_t((rgba[0] * a + 127) / 255);
        rgb[1] = std::uint8_t((rgba[1] * a + 127) / 255);
        rgb[2] = std::uint8_t((rgba[2] * a + 127) / 255);
    }
}

}  // namespace

bool IsPngSignature(std::span<const std::uint8_t> file) {
    return file.size() >= 8 && png_sig_cmp(file.data(), 0, 8) == 0;
}

DecodeResult DecodePng(std::span<const std::uint8_t> file, DecodedPicture& picture, std::size_t maxBytes) {
    DecodeResult result;
    picture = DecodedPicture{};
    if (!IsPngSignature(file)) {
        result.message = "not a PNG file";
        return result;
    }
    PngReadSource source{file.data(), file.size(), 0, {}, {}, 0};
    source.largestBlock = std::max<std::size_t>(file.size(), std::size_t(8) << 20) + (std::size_t(1) << 20);
    ReadStructs s;
    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &source, onReadError, onReadWarning, &source, onMalloc,
                                     onFree);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        result.message = "out of memory";
        result.tooLarge = true;
        return result;
    }
    png_set_read_fn(s.png, &source, onRead);
    // No picture file of the kit can state a larger size, and libpng sizes its row buffers by
    // the width before the pixel limit below can be checked.
    png_set_user_limits(s.png, 0xFFFF, 0xFFFF);
    png_set_chunk_malloc_max(s.png, std::max<std::size_t>(file.size(), std::size_t(8) << 20));

    PngLayout layout{};
    if (!guardedLayout(s.png, s.info, &layout)) {
        result.message = complaintOf(source);
        return result;
    }
    picture.bitDepth = layout.bitDepth;
    picture.channels = (layout.colourType & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    picture.palette = layout.colourType == PNG_COLOR_TYPE_PALETTE;
    picture.alpha = layout.channels == 4;
    picture.interlaced = layout.interlace != PNG_INTERLACE_NONE;
    picture.paletteEntries = layout.paletteEntries;
    if (layout.channels != 3 && layout.channels != 4) {
        result.message = "unexpected channel count";
        return result;
    }
    const std::uint64_t rgbBytes = std::uint64_t(layout.width) * layout.height * 3;
    const std::uint64_t readBytes = std::uint64_t(layout.rowBytes) * layout.height;
    const std::uint64_t needed = rgbBytes + (layout.channels == 4 ? readBytes : 0);
    if (layout.width > 0x7FFFFFFF / 4 || layout.height > 0x7FFFFFFF || needed > maxBytes ||
        layout.rowBytes != std::size_t(layout.width) * layout.channels) {
        result.message = "the picture is too large";
        result.tooLarge = true;
        return result;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(rgbBytes));
    std::vector<std::uint8_t> rgba(layout.channels == 4 ? std::size_t(readBytes) : 0);
    std::uint8_t* target = layout.channels == 4 ? rgba.data() : rgb.data();
    std::vector<png_bytep> rows(layout.height);
    for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = target + std::size_t(y) * layout.rowBytes;
    if (!guardedRows(s.png, rows.data())) {
        result.message = complaintOf(source);
        return result;
    }
    if (layout.channels == 4) compositeOverBlack(rgba.data(), std::size_t(layout.width) * layout.height, rgb.data());
    picture.width = int(layout.width);
    picture.height = int(layout.height);
    picture.rgb = std::move(rgb);
    result.ok = true;
    return result;
}

namespace {

struct PngWriteSink {
    std::vector<std::uint8_t>* bytes;
    bool outOfMemory;
};

void onWriteError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void onWrite(png_structp png, png_bytep data, std::size_t count) {
    PngWriteSink* sink = static_cast<PngWriteSink*>(png_get_io_ptr(png));
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + count);
    } catch (...) {
        sink->outOfMemory = true;
    }
    if (sink->outOfMemory) png_error(png, "out of memory");
}

void onFlush(png_structp) {}

struct PngHeader {
    png_uint_32 width, height;
    int bitDepth, colourType;
    const png_color* palette;
    int paletteEntries;
};

void writeAll(png_structp png, png_infop info, const PngHeader* header, png_bytepp rows) {
    png_set_IHDR(png, info, header->width, header->height, header->bitDepth, header->colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (header->palette) png_set_PLTE(png, info, header->palette, header->paletteEntries);
    png_write_info(png, info);
    if (header->bitDepth < 8) png_set_packing(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
}

bool guardedWrite(png_structp png, png_infop info, const PngHeader* header, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    writeAll(png, info, header, rows);
    return true;
}

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

std::vector<std::uint8_t> encode(const PngHeader& header, std::vector<png_bytep>& rows) {
    std::vector<std::uint8_t> bytes;
    PngWriteSink sink{&bytes, false};
    WriteStructs s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onWriteError, onWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) return {};
    png_set_write_fn(s.png, &sink, onWrite, onFlush);
    // Paeth alone at zlib level 3: about three times as fast as libpng's defaults (adaptive
    // filtering, level 6) on photographs, for files some 7% larger. Previews are written often.
    png_set_compression_level(s.png, 3);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    if (!guardedWrite(s.png, s.info, &header, rows.data())) return {};
    return bytes;
}

bool sizeUsable(int width, int height) { return width > 0 && height > 0 && width <= 0xFFFFFF && height <= 0xFFFFFF; }

}  // namespace

std::vector<std::uint8_t> EncodePngRgb(int width, int height, std::span<const std::uint8_t> rgb) {
    if (!sizeUsable(width, height) || rgb.size() < std::uint64_t(width) * height * 3) return {};
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgb.data() + std::size_t(y) * width * 3);
    const PngHeader header{png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, nullptr, 0};
    return encode(header, rows);
}

std::vector<std::uint8_t> EncodePngPalette(int width, int height, std::span<const std::uint8_t> indices,
                                           std::size_t lineSize, const ClutTable& clut, int entries) {
    if (!sizeUsable(width, height) || lineSize < std::size_t(width) || entries < 1 || entries > kClutEntries ||
        indices.size() < std::uint64_t(lineSize) * height)
        return {};
    png_color palette[kClutEntries];
    for (int i = 0; i < entries; ++i) {
        const ClutEntry& e = clut[i];
        palette[i] = {png_byte(e.present ? e.r : 0), png_byte(e.present ? e.g : 0), png_byte(e.present ? e.b : 0)};
    }
    const int depth = entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
    // An index past the palette would make the file unreadable to strict readers: such pixels
    // (a CLUT image whose data outruns its palette) become entry 0.
    std::vector<std::uint8_t> checked(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = indices.data() + std::size_t(y) * lineSize;
        std::uint8_t* out = checked.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) out[x] = line[x] < entries ? line[x] : 0;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[y] = checked.data() + std::size_t(y) * width;
    const PngHeader header{png_uint_32(width), png_uint_32(height), depth, PNG_COLOR_TYPE_PALETTE, palette, entries};
    return encode(header, rows);
}

}  // namespace pixmill
