#include "pixmill/tools/runlength/decode_tool.h"

#include "pixmill/image/writers.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"
#include "pixmill/tools/runlength/compression_rate.h"

namespace pixmill {

bool DecodeRunLengthPicture(const RunLengthDecoding& decoding, const char* source, const char* destination) {
    ToolFputs("reading rl image...\n", nullptr);
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    if (ImageClassOf(*image) != decoding.source) return ReportFailure(SourceError::BadFileFormat);
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    const std::uint32_t codedSize = ImageDataSize(*image);
    // No lines, no columns or no coded data: nothing to decode, and no divisor for the rate.
    if (width <= 0 || height <= 0 || codedSize == 0) return ReportFailure(SourceError::BadFileFormat);
    const std::int32_t lineSize = LineSizeFor(width, decoding.destination);
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(height) * static_cast<std::uint32_t>(lineSize);
    if (imageBytes > 0xFFFFFFFFull - kToolAllocSpare) return ReportFailure(SourceError::NotEnoughMemory);
    // Every coded line takes two bytes at least (its end pair): data too short for the height
    // cannot decode, and such a file must not make us take a picture-sized buffer first.
    const bool tooShort = codedSize < 2ull * static_cast<std::uint64_t>(height);
    ToolBlock pixels = tooShort ? ToolBlock{} : ToolAlloc(static_cast<std::uint32_t>(imageBytes));
    if (!tooShort && !pixels) return ReportFailure(SourceError::NotEnoughMemory);
    ToolBlock coded = ToolAlloc(codedSize);
    if (!coded) return ReportFailure(SourceError::NotEnoughMemory);
    ClutTable clut{};
    if (ImageReadClut(*image, clut) < 0) return ReportFailure(SourceError::BadFileFormat);
    if (ImageReadData(*image, coded.bytes(), {}) < 0) return ReportFailure(SourceError::ReadError);
    ImageClose(std::move(image));

    const CompressionRate rate = RateOf(imageBytes, codedSize);
    ToolFprintf(nullptr, "compession rate = 1/%d.%02d\n", rate.whole, rate.hundredths);

    ToolFputs("converting to clut image...\n", nullptr);
    if (tooShort || !decoding.decode(coded.bytes().first(codedSize), width, height, static_cast<std::size_t>(lineSize),
                                     pixels.bytes())) {
        ToolFputs("conversion aborted: incorrect format\n", nullptr);
        return false;
    }
    ToolFree(coded);
    // Only now is the destination created: incorrect coded data must not cost the user a file
    // that already stands under the destination's name.
    if (ImageTestCreate(destination) < 0) return false;

    ToolFputs("writing clut image...\n", nullptr);
    if (decoding.write(destination, width, height, clut, pixels.bytes().first(imageBytes)) < 0)
        return ReportFailure(SourceError::WriteError);
    return true;
}

}  // namespace pixmill
