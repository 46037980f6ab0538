// Building image files byte by byte for the image layer's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pixmill::testing {

class FileBytes {
public:
    FileBytes& id(const char* text) {
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(text[i]));
        return *this;
    }
    FileBytes& be16(std::uint32_t v) { return u8(v >> 8).u8(v); }
    FileBytes& be32(std::uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    FileBytes& le16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    FileBytes& u8(std::uint32_t v) {
        bytes.push_back(std::uint8_t(v));
        return *this;
    }
    FileBytes& raw(const std::vector<std::uint8_t>& more) {
        for (std::uint8_t b : more) bytes.push_back(b);
        return *this;
    }
    FileBytes& fill(std::size_t count, std::uint8_t value) {
        for (std::size_t i = 0; i < count; ++i) bytes.push_back(value);
        return *this;
    }
    // A chunk with its size as the data's size.
    FileBytes& chunk(const char* name, const std::vector<std::uint8_t>& data) {
        return id(name).be32(std::uint32_t(data.size())).raw(data);
    }
    // An IHDR chunk: width, stated line size, height, picture type, bits, DYUV kind and starts.
    FileBytes& ihdr(int width, int lineSize, int height, int type, int bits, int kind = 0, int y = 16, int u = 128,
                    int v = 128) {
        return id("IHDR").be32(14).be16(width).be16(lineSize).be16(height).be16(type).be16(bits).u8(kind).u8(y).u8(u).u8(v);
    }
    // CAT and FORM headers with sizes that do not matter to the reader.
    FileBytes& catForm() { return id("CAT ").be32(0).id("IMAG").id("FORM").be32(0).id("IMAG"); }

    std::vector<std::uint8_t> bytes;
};

inline std::vector<std::uint8_t> Sequence(std::size_t count, std::uint8_t start = 0) {
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = std::uint8_t(start + i);
    return out;
}

}  // namespace pixmill::testing
