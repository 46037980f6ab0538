/*
 * Holds the steps shared by the tools that read a picture file whole. ReadWholeFile opens,
 * measures and reads a file into memory and maps each failure to the report the tool gives.
 * WriteDecodedAsRgb888 checks a decoded picture's size and writes it as an RGB888 image.
 */
#include "pixmill/bridge/picture_source.h"

#include <cerrno>

#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/bridge/source_file.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/output.h"

namespace pixmill {

std::optional<SourceError> ReadWholeFile(const char* name, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
    SourceFile file;
    if (!file.open(name)) return SourceError::OpenError;
    bool seekedToEnd = false;
    if (!file.measure(seekedToEnd)) return SourceError::ReadError;
    // Checked before reading, so an oversized file is refused without allocating a buffer for it.
    if (file.size() > limit) return SourceError::NotEnoughMemory;
    if (!file.read(0, file.size(), bytes))
        return file.outOfMemory() ? SourceError::NotEnoughMemory : SourceError::ReadError;
    // A read that returns fewer bytes than measured counts as a read error.
    if (bytes.size() != file.size()) return SourceError::ReadError;
    return std::nullopt;
}

bool WriteDecodedAsRgb888(const char* format, const DecodedPicture& picture, const char* destination) {
    // The RGB888 file stores its sizes in 16 bits.
    if (picture.width > 0xFFFF || picture.height > 0xFFFF) {
        ToolFprintf(nullptr, "%s error: %s\n", format, "the picture is wider or higher than 65535 pixels");
        errno = EINVAL;
        return ReportFailure(SourceError::BadFileFormat);
    }
    ToolFprintf(nullptr, "writing rgb image...\n");
    // The writer reports failure with a negative result.
    if (ImageWriteRgb888(destination, picture.width, picture.height, picture.rgb) < 0)
        return ReportFailure(SourceError::WriteError);
    return true;
}

}  // namespace pixmill
