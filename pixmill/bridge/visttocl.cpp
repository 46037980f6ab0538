// visttocl: 8-bit colour-mapped Targa ("Vista") pictures to CLUT7 or CLUT8 images.
#include <cerrno>
#include <cstdint>
#include <vector>

#include "pixmill/bridge/source_file.h"
#include "pixmill/bridge/targa.h"
#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"

namespace pixmill {

namespace {

struct VisttoclSettings {};

constexpr const char* kUsage[] = {
    "Syntax:   visttocl {<srcvist8> <dstclut> }\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from vist8 to our CLUT format\n",
};

bool ConvertVista(VisttoclSettings&, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading color-mapped image...\n");
    SourceFile file;
    bool seekedToEnd = false;
    // The header is read only after the size is known; a failed measure is reported as a read
    // error here.
    if (!file.open(source)) return ReportFailure(SourceError::OpenError);
    if (!file.measure(seekedToEnd)) return ReportFailure(SourceError::ReadError);

    std::vector<std::uint8_t> headerBytes;
    if (!file.read(0, kTargaHeaderSize, headerBytes)) return ReportFailure(SourceError::ReadError);
    TargaHeader header;
    // The size line is printed whenever the width, height and depth were read, even when the
    // header is then rejected.
    const HeaderCheck check = CheckColourMappedHeader(headerBytes, header);
    if (check.sizeKnown)
        ToolFprintf(nullptr, "width = %d, height =%d, depth = %d\n", header.width, header.height, header.depth);
    if (check.fault == HeaderFault::Short) return ReportFailure(SourceError::ReadError);
    if (check.fault == HeaderFault::BadFormat) return ReportFailure(SourceError::BadFileFormat);

    // A fresh table for every picture: no colour of an earlier picture ends up in this one.
    ClutTable clut{};
    // The colour map starts right after the image ID. A header without a map asks for zero bytes
    // here.
    const std::uint64_t mapOffset = kTargaHeaderSize + std::uint64_t{header.idLength};
    std::vector<std::uint8_t> map;
    if (!file.read(mapOffset, TargaColourMapBytes(header), map)) return ReportFailure(SourceError::ReadError);
    // A map that reaches past entry 255 or has an unreadable entry size is a format error. A map
    // cut short by the end of the file is a read error.
    switch (ReadVistaColourMap(map, header, clut)) {
    case HeaderFault::None: break;
    case HeaderFault::Short: return ReportFailure(SourceError::ReadError);
    case HeaderFault::BadFormat: return ReportFailure(SourceError::BadFileFormat);
    }
    // This is the map's first index plus its length. First 0 and length 128 gives 128, but first 1
    // and length 128 gives 129.
    const unsigned colours = VistaColourCount(header);

    const std::uint64_t pixelBytes = std::uint64_t{header.width} * header.height;
    std::vector<std::uint8_t> pixels;
    if (!file.read(TargaPixelOffset(header), pixelBytes, pixels))
        return ReportFailure(file.outOfMemory() ? SourceError::NotEnoughMemory : SourceError::ReadError);
    // The read may return fewer bytes than asked, so a file that ends inside the pixel data is
    // caught here.
    if (pixels.size() < pixelBytes) return ReportFailure(SourceError::ReadError);
    file.close();

    ToolFprintf(nullptr, "converting to our clut image...\n");
    // The destination is tested before any conversion memory is taken, and a failure here returns
    // without a report from this function.
    if (ImageTestCreate(destination) < 0) return false;

    // Each output row is padded to the CLUT8 line size, so rows are lineSize apart rather than
    // width apart.
    const std::int32_t lineSize = LineSizeFor(header.width, ImageClass::Clut8);
    const std::uint64_t uprightBytes = std::uint64_t(lineSize) * header.height;
    std::vector<std::uint8_t> upright;
    // A size the vector cannot take throws; that case reports a memory failure and ends the tool
    // instead of returning.
    try {
        upright.resize(uprightBytes);
    } catch (const std::exception&) {
        ReportFailure(SourceError::NotEnoughMemory);
        WINEXIT(1);
    }
    VistaPixelsToClutRows(pixels, header.width, header.height, static_cast<std::size_t>(lineSize), upright);
    PumpMessages();

    ToolFprintf(nullptr, "writing clut image...\n");
    // At most 128 colours gives CLUT7, for example a 128-entry map from index 0. Anything more
    // gives CLUT8.
    const ImageType type = colours <= 128 ? ImageType::CLUT7 : ImageType::CLUT8;
    if (ImageWriteClut(destination, header.width, header.height, clut, upright, static_cast<int>(colours), 8,
                       static_cast<std::uint32_t>(uprightBytes), type) < 0)
        return ReportFailure(SourceError::WriteError);
    return true;
}

constexpr PairTool<VisttoclSettings> kVisttocl{"visttocl", kUsage, {}, nullptr, ConvertVista};

}  // namespace

int VisttoclMain(int argc, char** argv) { return RunPairTool(kVisttocl, argc, argv); }


}  // namespace pixmill
