// Arbitrary bytes as an image file: ImageOpen's recognition and chunk scan, then every reader
// with buffers of exactly the sizes the descriptor asks for, so any read past them is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixmill/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pixmill::ImageHandle image = pixmill::ImageOpenBytes(std::vector<std::uint8_t>(data, data + size));
    if (!image) return 0;

    pixmill::ClutTable clut{};
    pixmill::ImageReadClut(*image, clut);

    const int starts = pixmill::ImageStartCount(*image);
    if (starts >= 0) {
        std::vector<std::uint8_t> triples(3 * std::size_t(starts));
        pixmill::ImageReadStarts(*image, triples);
    }

    // A bank never exceeds what the header describes; keep the fuzzer's memory bounded.
    const std::uint32_t bank = pixmill::ImageBankSize(*image);
    if (bank <= (64u << 20)) {
        std::vector<std::uint8_t> first(bank), second(pixmill::ImageBanks(*image) == 2 ? bank : 0);
        pixmill::ImageReadData(*image, first, second);
    }
    pixmill::LineSizeFor(pixmill::ImageWidth(*image), pixmill::ImageClassOf(*image));
    pixmill::ImageClose(std::move(image));
    return 0;
}
