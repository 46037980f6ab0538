#include "pixmill/image/tool_source.h"

#include <cstdint>

#include "pixmill/runtime/report.h"

namespace pixmill {

ImageHandle OpenSource(const char* source, ImageClass expected) {
    ImageHandle image = ImageOpen(source);
    if (!image) {
        ReportFailure(SourceError::OpenError);
        return nullptr;
    }
    if (ImageClassOf(*image) != expected) {
        ReportFailure(SourceError::BadFileFormat);
        return nullptr;
    }
    return image;
}

ToolBlock ReadSourceData(const ImageDesc& image) {
    // The bank in full width: a picture whose header claims more than a block can hold is
    // refused here, not read as an empty one.
    const std::uint64_t bank = std::uint64_t(image.height < 0 ? 0 : image.height) *
                               std::uint64_t(image.lineSize < 0 ? 0 : image.lineSize);
    if (bank > 0xFFFFFFFFu - kToolAllocSpare) {
        ReportFailure(SourceError::NotEnoughMemory);
        return {};
    }
    // A short file is a read error before anything is allocated for what its header claims.
    if (!ImageHoldsData(image)) {
        ReportFailure(SourceError::ReadError);
        return {};
    }
    ToolBlock block = ToolAlloc(std::uint32_t(bank));
    if (!block) {
        ReportFailure(SourceError::NotEnoughMemory);
        return {};
    }
    if (ImageReadData(image, block.bytes(), {}) < 0) {
        ReportFailure(SourceError::ReadError);
        return {};
    }
    return block;
}

}  // namespace pixmill
