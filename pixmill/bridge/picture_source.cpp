#include "pixmill/bridge/picture_source.h"

#include "pixmill/bridge/source_file.h"

namespace pixmill {

std::optional<SourceError> ReadWholeFile(const char* name, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
    SourceFile file;
    if (!file.open(name)) return SourceError::OpenError;
    bool seekedToEnd = false;
    if (!file.measure(seekedToEnd)) return SourceError::ReadError;
    if (file.size() > limit) return SourceError::NotEnoughMemory;
    if (!file.read(0, file.size(), bytes))
        return file.outOfMemory() ? SourceError::NotEnoughMemory : SourceError::ReadError;
    if (bytes.size() != file.size()) return SourceError::ReadError;
    return std::nullopt;
}

}  // namespace pixmill
