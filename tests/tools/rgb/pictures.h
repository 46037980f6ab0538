// IFF files of several IMAG pictures for the rgbcut and scalergb tests: built byte by byte,
// read back through the IFF library.
#pragma once

#include <array>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "pixmill/iff/imag.h"
#include "tests/image/image_bytes.h"
#include "tests/support/temp_dir.h"

namespace pixmill::testing {

struct Picture {
    int width = 0, height = 0;
    int type = 1, bits = 24;
    std::vector<std::uint8_t> pixels;
    std::array<std::uint16_t, 8> ipar{};  // written when not all zero
    bool withHeader = true;
    std::vector<std::uint8_t> palette;  // R, G, B triples from index 0, written as PLTE when given

    friend bool operator==(const Picture&, const Picture&) = default;
};

// width x height RGB888 pixels, each byte a function of its place and the seed.
inline Picture Rgb(int width, int height, int seed = 0) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(std::size_t(3) * width * height);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = std::uint8_t(i * 7 + seed * 31 + i / 3);
    return p;
}

inline std::vector<std::uint8_t> FormBytes(const Picture& p) {
    FileBytes body;
    body.id("IMAG");
    if (p.withHeader) body.ihdr(p.width, 3 * p.width, p.height, p.type, p.bits, 0, 16, 128, 128);
    if (p.ipar != std::array<std::uint16_t, 8>{}) {
        body.id("IPAR").be32(22);
        for (auto v : p.ipar) body.be16(v);
        body.fill(6, 0);
    }
    if (!p.palette.empty()) {
        FileBytes plte;
        plte.be16(0).be16(std::uint32_t(p.palette.size() / 3)).raw(p.palette);
        if (p.palette.size() & 1) plte.u8(0);
        body.chunk("PLTE", plte.bytes);
    }
    body.chunk("IDAT", p.pixels);
    if (p.pixels.size() & 1) body.u8(0);
    FileBytes form;
    form.id("FORM").be32(std::uint32_t(body.bytes.size())).raw(body.bytes);
    return form.bytes;
}

inline void WritePictures(const std::string& name, const std::vector<Picture>& pictures) {
    FileBytes contents;
    contents.id("IMAG");
    for (const Picture& p : pictures) contents.raw(FormBytes(p));
    FileBytes file;
    file.id("CAT ").be32(std::uint32_t(contents.bytes.size())).raw(contents.bytes);
    WriteFileBytes(name, file.bytes);
}

// Every IMAG picture of the file; false when the file does not read as a whole.
inline bool ReadPictures(const std::string& name, std::vector<Picture>& pictures) {
    pictures.clear();
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool ok = true;
    if (IffContextPtr input = IffOpen(fd, kIffInput, kIdImag)) {
        for (;;) {
            const IffForm form = IffNextForm(*input);
            if (form.status != IffFormStatus::Form) {
                ok = form.status == IffFormStatus::EndOfFile;
                break;
            }
            ImagHeader header;
            const std::int64_t size = ImagReadHeader(*input, &header);
            if (size < 0) {
                ok = false;
                break;
            }
            Picture p;
            p.width = header.width;
            p.height = header.height;
            p.type = int(header.imageType);
            p.bits = header.bitsPerPixel;
            p.ipar = header.ipar;
            p.palette.assign(header.palette.begin(), header.palette.begin() + 3 * header.clutCount);
            p.pixels.resize(std::size_t(3) * p.width * p.height);
            if (header.lineSize != 3 * p.width ||
                IffReadData(*input, p.pixels.data(), std::uint32_t(p.pixels.size())) != std::int64_t(p.pixels.size())) {
                ok = false;
                break;
            }
            pictures.push_back(p);
        }
    } else {
        ok = false;
    }
    ::close(fd);
    return ok;
}

}  // namespace pixmill::testing
