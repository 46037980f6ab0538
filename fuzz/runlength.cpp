// Arbitrary run-length data through both decoders. The first four bytes give the picture's
// size (width 1..1024, height 1..64); the rest is the coded data. A picture that decodes is
// coded again and must decode to itself (with the coder's second-to-last rule applied).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "pixmill/tools/runlength/rl3_codec.h"
#include "pixmill/tools/runlength/rl7_codec.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void Rl7(std::span<const std::uint8_t> coded, int width, int height) {
    // Lines are padded to a multiple of four bytes: width 5 gives lineSize 8.
    const std::size_t lineSize = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    std::vector<std::uint8_t> image(lineSize * height);
    if (!pixmill::Rl7DecodeImage(coded, width, height, lineSize, image)) return;
    for (int y = 0; y < height; ++y)
        for (std::size_t x = width; x < lineSize; ++x) Check(image[y * lineSize + x] == 0);
    std::vector<std::uint8_t> again(pixmill::Rl7CodedBound(width, height, false));
    const auto r = pixmill::Rl7CodeImage(image.data(), width, height, lineSize, false, 255, again);
    Check(r.ok && !r.illegal);
    again.resize(r.size);
    std::vector<std::uint8_t> back(image.size());
    Check(pixmill::Rl7DecodeImage(again, width, height, lineSize, back));
    // Each line's second-to-last pixel takes the last one's value before comparing: 10 20 30 is
    // expected back as 10 30 30. Width 1 is skipped.
    for (int y = 0; y < height && width >= 2; ++y) image[y * lineSize + width - 2] = image[y * lineSize + width - 1];
    Check(back == image);
}

void Rl3(std::span<const std::uint8_t> coded, int width, int height) {
    // Two pixels to a byte, then padding to four bytes: width 9 needs 5 bytes, giving lineSize 8.
    const std::size_t lineSize = ((static_cast<std::size_t>(width) + 1) / 2 + 3) / 4 * 4;
    std::vector<std::uint8_t> image(lineSize * height);
    if (!pixmill::Rl3DecodeImage(coded, lineSize, height, image)) return;
    // No decoded byte may have bit 3 or bit 7 set.
    for (auto b : image) Check((b & 0x88) == 0);
    std::vector<std::uint8_t> again(pixmill::Rl3CodedBound(lineSize, height));
    const auto r = pixmill::Rl3CodeImage(image.data(), lineSize, height, again);
    Check(r.ok && !r.illegal);
    again.resize(r.size);
    std::vector<std::uint8_t> back(image.size());
    Check(pixmill::Rl3DecodeImage(again, lineSize, height, back));
    // Lines of 384 bytes or more are expected back with every byte from 382 on equal to byte 383.
    if (lineSize >= 384)
        for (int y = 0; y < height; ++y) {
            std::uint8_t* line = &image[y * lineSize];
            for (std::size_t x = 382; x < lineSize; ++x) line[x] = line[383];
        }
    Check(back == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // The low ten bits of the first two bytes, read little-endian, plus one give the width: 0xFF
    // 0x07 gives 1023+1 = 1024. The low six bits of byte 2, plus one, give the height, 1 to 64.
    const int width = 1 + ((data[0] | data[1] << 8) & 1023);
    const int height = 1 + (data[2] & 63);
    const std::span<const std::uint8_t> coded(data + 4, size - 4);
    // The lowest bit of the fourth byte picks RL3 when it is set and RL7 when it is clear.
    if (data[3] & 1)
        Rl3(coded, width, height);
    else
        Rl7(coded, width, height);
    return 0;
}
