// cltovist: CLUT7 and CLUT8 images to 8-bit colour-mapped Targa ("Vista") files.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "pixmill/bridge/targa.h"
#include "pixmill/image/image.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"

namespace pixmill {

namespace {

struct CltovistSettings {};

constexpr const char* kUsage[] = {
    "Syntax:   cltovist {<srcclut8> <dsttarga>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert clut 7 or 8 images to vista format\n",
};

bool Fail(std::FILE* destination, const char* reason) {
    if (destination) std::fclose(destination);
    ToolFprintf(nullptr, "Something went wrong\n==> %s\n", reason);
    return false;
}

bool ConvertClut(CltovistSettings&, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading clut image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return ReportFailure(SourceError::OpenError);
    const ImageClass imageClass = ImageClassOf(*image);
    if ((imageClass != ImageClass::Clut7 && imageClass != ImageClass::Clut8) || ImageWidth(*image) <= 0 ||
        ImageHeight(*image) <= 0)
        return ReportFailure(SourceError::BadFileFormat);
    const auto width = static_cast<std::uint16_t>(ImageWidth(*image));
    const auto height = static_cast<std::uint16_t>(ImageHeight(*image));
    const auto lineSize = static_cast<std::size_t>(ImageLineSize(*image));
    if (!ImageHoldsData(*image)) return ReportFailure(SourceError::ReadError);
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(ImageBankSize(*image));
    } catch (const std::exception&) {
        return ReportFailure(SourceError::NotEnoughMemory);
    }
    // A colour-mapped Targa file without its map would show nothing: no palette is a read failure.
    ClutTable clut{};
    if (ImageReadClut(*image, clut) < 0 || ImageReadData(*image, pixels, {}) < 0)
        return ReportFailure(SourceError::ReadError);
    ImageClose(std::move(image));

    // The map runs from index 0 to the palette's last entry, so that a palette starting above 0
    // keeps its colours at the indices the pixels use (the entries below it are written black).
    unsigned mapLength = 0;
    for (unsigned i = 0; i < clut.size(); ++i)
        if (clut[i].present) mapLength = i + 1;
    const std::vector<std::uint8_t> file = EncodeVista(clut, mapLength, width, height, pixels, lineSize);
    if (file.empty()) return ReportFailure(SourceError::BadFileFormat);

    ToolFprintf(nullptr, "writing vista image...\n");
    std::FILE* out = std::fopen(destination, "wb");
    if (!out) return Fail(nullptr, "Can not create output file");
    if (std::fwrite(file.data(), 1, kTargaHeaderSize, out) != kTargaHeaderSize) return Fail(out, "Write error");
    ToolFprintf(nullptr, "width = %d, height =%d, depth = %d\n", width, height, 8);
    const std::size_t rest = file.size() - kTargaHeaderSize;
    if (std::fwrite(file.data() + kTargaHeaderSize, 1, rest, out) != rest) return Fail(out, "Write error");
    PumpMessages();
    if (std::fclose(out) != 0) return Fail(nullptr, "Write error");
    return true;
}

constexpr PairTool<CltovistSettings> kCltovist{"cltovist", kUsage, {}, nullptr, ConvertClut};

}  // namespace

int CltovistMain(int argc, char** argv) { return RunPairTool(kCltovist, argc, argv); }


}  // namespace pixmill
