/*
 * Writes CD-i IMAG files from pictures held in memory. Each public writer checks its sizes and
 * works out the total contents size before anything is written. It then writes the CAT and FORM
 * headers and its chunks, in a fixed order, through one ImageFile. Bytes builds the big-endian
 * chunk headers and bodies, InitImagHeader fills the IHDR fields with the line size of the picture
 * type, and ImageFile keeps a sticky success flag that close reports. The size given to create
 * must equal the bytes of the chunks that follow, so each writer's arithmetic mirrors the chunks
 * it then writes; the colour-mapped writers all end in ImageWriteClut, and both DYUV writers in
 * WriteDyuv.
 */
#include "pixmill/image/writers.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "pixmill/image/image.h"

namespace pixmill {

namespace {

// The next multiple of 4 at or above n: 5 gives 8, and 8 stays 8.
std::int64_t RoundUp4(std::int64_t n) { return (n + 3) & ~std::int64_t(3); }
// Adds one to an odd n, so 15 gives 16; chunk bodies are padded to an even length this way.
std::int64_t RoundUpEven(std::int64_t n) { return n + (n & 1); }

// errno -1 marks a bad argument, so a caller can tell it apart from a failure the system reported.
int Fail() {
    errno = -1;
    return -1;
}

// Width and height go into 16-bit IHDR fields, so anything outside 0..65535 is refused before a
// file is created.
bool InRange(int width, int height) { return width >= 0 && width <= 0xFFFF && height >= 0 && height <= 0xFFFF; }

// Big-endian bytes for the chunk headers and the header chunks.
class Bytes {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint32_t v) {
        u8(std::uint8_t(v >> 8));
        u8(std::uint8_t(v));
    }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    // Copies exactly four characters, so text must hold at least four; identifiers such as "CAT "
    // carry their own trailing space.
    void id(const char* text) { bytes_.insert(bytes_.end(), text, text + 4); }
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// The IHDR body is five 16-bit fields and four bytes, 14 bytes in all and 22 with its chunk
// header. The start values 16, 128, 128 reach the file for every picture whose writer leaves them
// unchanged.
struct ImagHeaderFields {
    int width = 0, lineSize = 0, height = 0, type = 0, bits = 0;
    int dyuvKind = 0;
    std::uint8_t startY = 16, startU = 128, startV = 128;
};

// The IHDR every writer starts from; false for a picture type this layer cannot write.
bool InitImagHeader(ImagHeaderFields& header, ImageType type, int width, int height, int bits) {
    const std::int64_t w = width;
    switch (type) {
    case ImageType::RGB888: header.lineSize = int(3 * w); break;
    case ImageType::RGB555:
    case ImageType::DYUV:
    case ImageType::CLUT8:
    case ImageType::CLUT7: header.lineSize = int(RoundUp4(w)); break;
    case ImageType::CLUT4:
    // Two pixels per byte, rounded up to 4: a width of 10 gives 5 bytes, stored as 8.
    case ImageType::RL3: header.lineSize = int(RoundUp4((w + 1) / 2)); break;
    case ImageType::CLUT3:
    case ImageType::RL7:
    case ImageType::PLTE: header.lineSize = width; break;
    default: return false;
    }
    header.width = width;
    header.height = height;
    header.type = int(type);
    header.bits = bits;
    return true;
}

// One output file: the CAT and FORM headers, then chunks. Writes stop at the first failure.
class ImageFile {
public:
    ~ImageFile() {
        if (file_) std::fclose(file_);
    }

    // ImageCreate: the file and the 24 bytes of CAT and FORM headers for contents size C.
    bool create(const char* name, std::uint64_t contents) {
        // The CAT size is contents + 16, counting its IMAG type and the FORM identifier, size and
        // type, and it must fit 32 bits. Refusing here leaves file_ null, so close returns -1 and
        // no file is created.
        if (contents + 16 > 0xFFFFFFFFu) {
            errno = -1;
            return false;
        }
        file_ = std::fopen(name, "wb");
        if (!file_) return false;
        Bytes head;
        // The 24 bytes are the CAT identifier, the CAT size, IMAG, the FORM identifier, the FORM
        // size of contents + 4 (its own IMAG type plus the chunks), and IMAG.
        head.id("CAT ");
        head.u32(std::uint32_t(contents + 16));
        head.id("IMAG");
        head.id("FORM");
        head.u32(std::uint32_t(contents + 4));
        head.id("IMAG");
        return write(head.data());
    }

    bool write(std::span<const std::uint8_t> bytes) {
        // ok_ is sticky: once a write fails, or no file is open, every later write is skipped and
        // returns false. Callers may therefore ignore each result and check only close.
        ok_ = ok_ && file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
        return ok_;
    }
    bool write(const std::vector<std::uint8_t>& bytes) { return write(std::span<const std::uint8_t>(bytes)); }
    bool padByte() {
        const std::uint8_t zero = 0;
        return write(std::span<const std::uint8_t>(&zero, 1));
    }

    // WriteImageChunk: identifier, size, data; no pad byte.
    bool chunk(const char* id, std::span<const std::uint8_t> data) {
        // The size is cut to 32 bits; every caller keeps data under that limit. A failed header
        // write carries through ok_ into the returned result.
        chunkHeader(id, std::uint32_t(data.size()));
        return write(data);
    }
    bool chunkHeader(const char* id, std::uint32_t size) {
        Bytes head;
        head.id(id);
        head.u32(size);
        return write(head.data());
    }

    bool imagHeader(const ImagHeaderFields& h) {
        Bytes body;
        body.u16(std::uint32_t(h.width));
        body.u16(std::uint32_t(h.lineSize));
        body.u16(std::uint32_t(h.height));
        body.u16(std::uint32_t(h.type));
        body.u16(std::uint32_t(h.bits));
        body.u8(std::uint8_t(h.dyuvKind));
        body.u8(h.startY);
        body.u8(h.startU);
        body.u8(h.startV);
        return chunk("IHDR", body.data());
    }

    // Eight 2-byte fields and six bytes give a 22-byte body, which is 30 bytes with the chunk
    // header; these are the 30 bytes WriteDyuv counts for an IPAR.
    bool ipar(const IparRecord& record) {
        Bytes body;
        for (std::uint16_t field : record.fields) body.u16(field);
        for (std::uint8_t byte : record.bytes) body.u8(byte);
        return chunk("IPAR", body.data());
    }

    // The result of closing the file, or -1 when anything failed (errno as the failure left it).
    int close() {
        // A file that was never opened, because create refused or fopen failed, gives -1 with
        // errno as that step left it.
        if (!file_) return -1;
        const int closed = std::fclose(file_);
        file_ = nullptr;
        // The file is closed even after a failed write; 0 comes only from a run with no failed
        // write and a clean fclose.
        return ok_ && closed == 0 ? 0 : -1;
    }

private:
    std::FILE* file_ = nullptr;
    bool ok_ = true;
};

// Each line is rounded to 4 bytes, so the size is a multiple of 4 and IDAT needs no pad byte; 10 x
// 3 gives 12 x 3 = 36.
std::uint64_t DyuvDataSize(int width, int height) { return std::uint64_t(height) * std::uint64_t(RoundUp4(width)); }

int WriteDyuv(const char* name, int width, int height, std::array<std::uint8_t, 3> start, bool perLine,
              std::span<const std::uint8_t> starts, std::span<const std::uint8_t> pixels, const IparRecord* ipar) {
    if (!InRange(width, height)) return Fail();
    const std::uint64_t d = DyuvDataSize(width, height);
    // The YUVS body holds three bytes per line, rounded to even: 5 lines give 15 bytes and a size
    // of 16.
    const std::uint64_t y = perLine ? std::uint64_t(RoundUpEven(3 * std::int64_t(height))) : 0;
    if (pixels.size() < d || (perLine && starts.size() < 3 * std::uint64_t(height))) return Fail();
    // The 30 is the IHDR (22 bytes) plus the IDAT chunk header (8); YUVS adds its 8-byte header
    // and an IPAR adds 30. The chunks below are written in the same order as these terms.
    const std::uint64_t contents = d + 30 + (perLine ? y + 8 : 0) + (ipar ? 30 : 0);

    ImagHeaderFields header;
    InitImagHeader(header, ImageType::DYUV, width, height, 8);
    if (perLine) {
        // Kind 1 says the start values are given per line in YUVS; the header triple keeps its
        // defaults.
        header.dyuvKind = 1;
    } else {
        header.startY = start[0];
        header.startU = start[1];
        header.startV = start[2];
    }
    ImageFile file;
    // close reports the failure of create, with errno -1 when the contents size is past 32 bits.
    if (!file.create(name, contents)) return file.close();
    file.imagHeader(header);
    if (ipar) file.ipar(*ipar);
    if (perLine) {
        // The pad byte of an odd line count is counted in the YUVS size.
        file.chunkHeader("YUVS", std::uint32_t(y));
        file.write(starts.first(3 * std::size_t(height)));
        if (y != 3 * std::uint64_t(height)) file.padByte();
    }
    // Only the first d bytes are written; any extra bytes in pixels are ignored.
    file.chunk("IDAT", pixels.first(d));
    return file.close();
}

}  // namespace

// The descriptor is closed before its number is returned, so a caller can compare it with -1 but
// cannot use it.
int ImageTestCreate(const char* name) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return -1;
    ::close(fd);
    return fd;
}

int ImageWriteClut(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> data,
                   int entries, int bitsPerPixel, std::uint32_t dataSize, ImageType type) {
    if (!InRange(width, height) || data.size() < dataSize) return Fail();
    // The palette is one run of present entries: the first present one and those after it
    // without a gap.
    const int limit = entries < 0 ? 0 : (entries > kClutEntries ? kClutEntries : entries);
    // limit holds entries within 0..kClutEntries. Present entries 3, 4, 5 and 7 among 16 give
    // first 3 and count 3. With none present, first ends at limit and count is 0.
    int first = 0;
    while (first < limit && !clut[first].present) ++first;
    int count = 0;
    while (first + count < limit && clut[first + count].present) ++count;
    // Three bytes per colour, rounded to even: 3 colours take 9 bytes, and 10 with the pad byte
    // written below.
    const std::int64_t p = RoundUpEven(3 * count);

    std::uint64_t contents;
    if (dataSize != 0) {
        // The 42 is the IHDR (22), the PLTE header with its first and count words (8 + 4), and the
        // IDAT header (8). The pad byte of an odd IDAT is counted here.
        contents = 42 + p + dataSize + (dataSize & 1);
    } else {
        // With no IDAT, its 8-byte header drops out of the 42, leaving 34.
        contents = 34 + p;
        type = ImageType::PLTE;
    }
    ImagHeaderFields header;
    // A type that cannot be written is refused before any file exists; PLTE always passes, with a
    // line size equal to the width.
    if (!InitImagHeader(header, type, width, height, bitsPerPixel)) return Fail();

    ImageFile file;
    if (!file.create(name, contents)) return file.close();
    Bytes palette;
    palette.u16(std::uint32_t(first));
    palette.u16(std::uint32_t(count));
    for (int i = 0; i < count; ++i) {
        palette.u8(clut[first + i].r);
        palette.u8(clut[first + i].g);
        palette.u8(clut[first + i].b);
    }
    // 3 x count is odd exactly when count is odd, so this byte matches the rounding in p.
    if (count & 1) palette.u8(0);
    file.imagHeader(header);
    file.chunk("PLTE", palette.data());
    if (dataSize != 0) {
        file.chunk("IDAT", data.first(dataSize));
        if (dataSize & 1) file.padByte();
    }
    return file.close();
}

namespace {

int WriteClutPixels(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> pixels,
                    int entries, int bits, ImageClass imageClass, ImageType type) {
    if (!InRange(width, height)) return Fail();
    // LineSizeFor of the picture class gives the bytes per line, and the product must fit the
    // 32-bit IDAT size.
    const std::uint64_t size = std::uint64_t(height) * std::uint64_t(LineSizeFor(width, imageClass));
    if (size > 0xFFFFFFFFu) return Fail();
    return ImageWriteClut(name, width, height, clut, pixels, entries, bits, std::uint32_t(size), type);
}

int WriteCoded(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> coded,
               int entries, int bits, ImageType type) {
    // Coded data has no fixed line size, so its whole length becomes the IDAT size.
    if (coded.size() > 0xFFFFFFFFu) return Fail();
    return ImageWriteClut(name, width, height, clut, coded, entries, bits, std::uint32_t(coded.size()), type);
}

}  // namespace

int ImageWriteClut8(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> pixels) {
    // 256 palette entries are considered at 8 bits per pixel; Clut7 below considers 128 at 8 bits,
    // and Clut4 considers 16 at 4.
    return WriteClutPixels(name, width, height, clut, pixels, 256, 8, ImageClass::Clut8, ImageType::CLUT8);
}

int ImageWriteClut7(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> pixels) {
    return WriteClutPixels(name, width, height, clut, pixels, 128, 8, ImageClass::Clut7, ImageType::CLUT7);
}

int ImageWriteClut4(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> pixels) {
    return WriteClutPixels(name, width, height, clut, pixels, 16, 4, ImageClass::Clut4, ImageType::CLUT4);
}

int ImageWriteRl7(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> coded) {
    return WriteCoded(name, width, height, clut, coded, 128, 8, ImageType::RL7);
}

int ImageWriteRl3(const char* name, int width, int height, const ClutTable& clut, std::span<const std::uint8_t> coded) {
    // RL3 looks at the first 8 palette entries at 4 bits per pixel; RL7 above looks at 128 at 8
    // bits.
    return WriteCoded(name, width, height, clut, coded, 8, 4, ImageType::RL3);
}

int ImageWriteDyuv(const char* name, int width, int height, std::array<std::uint8_t, 3> start,
                   std::span<const std::uint8_t> pixels, const IparRecord* ipar) {
    return WriteDyuv(name, width, height, start, false, {}, pixels, ipar);
}

int ImageWriteDyuvEach(const char* name, int width, int height, std::span<const std::uint8_t> starts,
                       std::span<const std::uint8_t> pixels, const IparRecord* ipar) {
    // The triple passed here is not used: per-line mode leaves the header's default start values.
    return WriteDyuv(name, width, height, {16, 128, 128}, true, starts, pixels, ipar);
}

int ImageWriteRgb888(const char* name, int width, int height, std::span<const std::uint8_t> pixels) {
    if (!InRange(width, height)) return Fail();
    // Three bytes per pixel with no line rounding, so d may be odd: 1 x 1 gives 3 bytes and a pad
    // byte.
    const std::uint64_t d = std::uint64_t(height) * 3 * std::uint64_t(width);
    if (pixels.size() < d) return Fail();
    ImagHeaderFields header;
    InitImagHeader(header, ImageType::RGB888, width, height, 24);
    ImageFile file;
    // The FORM size leaves out the pad byte after an odd IDAT; it is the FORM's own pad.
    if (!file.create(name, d + 30)) return file.close();
    file.imagHeader(header);
    file.chunk("IDAT", pixels.first(d));
    if (d & 1) file.padByte();
    return file.close();
}

int ImageWriteRgb555(const char* name, int width, int height, std::span<const std::uint8_t> first,
                     std::span<const std::uint8_t> second) {
    if (!InRange(width, height)) return Fail();
    // Each bank is height lines of width rounded to 4 bytes. Both banks go into one IDAT of 2 x
    // bank bytes, first bank then second, whose even size needs no pad.
    const std::uint64_t bank = std::uint64_t(height) * std::uint64_t(RoundUp4(width));
    if (first.size() < bank || second.size() < bank) return Fail();
    ImagHeaderFields header;
    InitImagHeader(header, ImageType::RGB555, width, height, 16);
    ImageFile file;
    if (!file.create(name, 2 * bank + 30)) return file.close();
    file.imagHeader(header);
    file.chunkHeader("IDAT", std::uint32_t(2 * bank));
    file.write(first.first(bank));
    file.write(second.first(bank));
    return file.close();
}

}  // namespace pixmill
