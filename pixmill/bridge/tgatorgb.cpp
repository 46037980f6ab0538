// tgatorgb: true-colour Targa files (16, 24 or 32 bits, plain or run-length) to RGB888 images.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#include "pixmill/bridge/source_file.h"
#include "pixmill/bridge/targa.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"

namespace pixmill {

namespace {

struct TgatorgbSettings {};

constexpr const char* kUsage[] = {
    "Syntax:   tgatorgb {<srctarga> <dst888>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from targa to RGB888 format\n",
};

// Blocks are sized in 32 bits, like the image files' chunk sizes.
constexpr std::uint64_t kLargestBlock = std::numeric_limits<std::uint32_t>::max() - kToolAllocSpare;
// Bytes of plain pixel data read at a time.
constexpr std::uint64_t kReadBlock = 1u << 20;

// Run-length pixel data expanded in memory. A picture the packets cannot fill (the data ends
// early) fails the expansion; a packet reaching past the picture is cut at its end.
bool ExpandRunLength(SourceFile& file, std::uint64_t offset, const TargaHeader& header, ToolBlock& expanded) {
    errno = 0;
    const unsigned bytesPerPixel = header.depth / 8u;
    const std::uint64_t expandedSize = TargaLineBytes(header) * header.height;
    // No packet is longer than one pixel and its header per pixel, so nothing past that is read.
    const std::uint64_t compressedSize = file.size() > offset ? file.size() - offset : 0;
    const std::uint64_t mostNeeded = expandedSize / bytesPerPixel * (1 + bytesPerPixel);
    std::vector<std::uint8_t> compressed;
    if (!file.read(offset, std::min(compressedSize, mostNeeded), compressed)) {
        ToolFprintf(nullptr, file.outOfMemory() ? "can't allocate input buffer, error = %d\n"
                                                : "can't read image data, error = %d\n",
                    errno);
        return false;
    }
    if (expandedSize > TargaRleMaxExpansion(compressed.size())) return false;  // cannot be filled
    if (expandedSize > kLargestBlock || !(expanded = ToolAlloc(static_cast<std::uint32_t>(expandedSize)))) {
        errno = ENOMEM;
        ToolFprintf(nullptr, "can't allocate output buffer, error = %d\n", errno);
        return false;
    }
    PumpMessages();
    return ExpandTargaRle(compressed, bytesPerPixel, expanded.bytes().first(static_cast<std::size_t>(expandedSize)));
}

bool ConvertTarga(TgatorgbSettings&, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading inputfile...\n");
    SourceFile file;
    if (!file.open(source)) return ReportFailure(SourceError::OpenError);
    bool seekedToEnd = false;
    if (!file.measure(seekedToEnd)) {
        ToolFprintf(nullptr, seekedToEnd ? "Can't seek to start of input file" : "Can't get size of input file");
        return false;
    }

    std::vector<std::uint8_t> headerBytes;
    if (!file.read(0, kTargaHeaderSize, headerBytes)) return ReportFailure(SourceError::ReadError);
    TargaHeader header;
    const HeaderCheck check = CheckTrueColourHeader(headerBytes, header);
    if (check.sizeKnown)
        ToolFprintf(nullptr, "width = %d, height =%d, depth = %d\n", header.width, header.height, header.depth);
    if (check.fault == HeaderFault::Short) return ReportFailure(SourceError::ReadError);
    if (check.fault == HeaderFault::BadFormat) return ReportFailure(SourceError::BadFileFormat);

    const std::uint64_t offset = TargaPixelOffset(header);
    const std::uint64_t lineBytes = TargaLineBytes(header);
    const std::uint64_t pixelBytes = lineBytes * header.height;

    const bool runLength = header.imageType == 10;
    ToolBlock expanded;  // run-length files: all the file's lines, bottom row first
    if (runLength) {
        ToolFprintf(nullptr, "CSAVE file - expanding run length data...\n");
        if (!ExpandRunLength(file, offset, header, expanded)) {
            ToolFprintf(nullptr, "Can't expand rl data, error number %d\n", errno);
            WINEXIT(1);  // a failed expansion is a failure whatever errno says
        }
        file.close();
    }
    ToolFprintf(nullptr, "converting...\n");
    // Lines that are not in the file cannot be read; no picture is made for them.
    if (!runLength && file.size() < offset + pixelBytes) return ReportFailure(SourceError::ReadError);

    const std::uint64_t rowBytes = std::uint64_t{3} * header.width;
    const std::uint64_t pictureBytes = rowBytes * header.height;
    ToolBlock picture;
    if (pictureBytes > kLargestBlock || !(picture = ToolAlloc(static_cast<std::uint32_t>(pictureBytes))))
        return ReportFailure(SourceError::NotEnoughMemory);

    // The first picture row is the file's last line. Plain files are read backwards in blocks of
    // whole lines, so only a bounded part of the file is held at a time.
    const std::uint64_t linesPerBlock = lineBytes ? std::max<std::uint64_t>(1, kReadBlock / lineBytes) : 1;
    std::vector<std::uint8_t> block;
    std::uint64_t blockFirst = header.height;  // the block holds file lines blockFirst up to blockEnd
    for (std::uint64_t row = 0; row < header.height; ++row) {
        const std::uint64_t fileLine = header.height - 1 - row;
        const std::uint8_t* line = nullptr;
        if (runLength) {
            line = expanded.data() + fileLine * lineBytes;
        } else if (lineBytes > 0) {
            if (fileLine < blockFirst) {
                const std::uint64_t blockEnd = blockFirst;
                blockFirst = blockEnd > linesPerBlock ? blockEnd - linesPerBlock : 0;
                const std::uint64_t want = (blockEnd - blockFirst) * lineBytes;
                if (!file.read(offset + blockFirst * lineBytes, want, block))
                    return ReportFailure(file.outOfMemory() ? SourceError::NotEnoughMemory : SourceError::ReadError);
                if (block.size() < want) return ReportFailure(SourceError::ReadError);
            }
            line = block.data() + (fileLine - blockFirst) * lineBytes;
        }
        if (line) TargaLineToRgb888(line, header.width, header.depth, picture.data() + row * rowBytes);
        PumpMessages();
    }
    file.close();
    block = {};
    ToolFree(expanded);

    if (ImageWriteRgb888(destination, header.width, header.height,
                         picture.bytes().first(static_cast<std::size_t>(pictureBytes))) < 0)
        return ReportFailure(SourceError::WriteError);
    return true;
}

constexpr PairTool<TgatorgbSettings> kTgatorgb{"tgatorgb", kUsage, {}, nullptr, ConvertTarga};

}  // namespace

int TgatorgbMain(int argc, char** argv) { return RunPairTool(kTgatorgb, argc, argv); }

}  // namespace pixmill
