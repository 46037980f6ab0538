// cltocl4: CLUT7 and CLUT8 images that use only entries 0 to 15 packed into CLUT4 images.
#include <cstdint>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/tools/clut/clut_mapping.h"

namespace pixmill {

namespace {

constexpr const char* kUsage[] = {
    "Syntax:   cltocl4 {<srcclut> <dstclut4>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from CLUT to CLUT4 format\n",
    "          Source images must use only the 16 first clut entries\n",
};

// No options but -?. The frame's option code works on int members; an empty struct makes GCC
// warn about it even though no option can reach it.
struct Settings {
    int unused = 0;
};

// This tool has always reported its source problems bare, without the common frame.
bool Fail(const char* text) {
    ToolFprintf(nullptr, "%s\n", text);
    return false;
}

bool Convert(Settings&, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading clut image...\n");
    ImageHandle image = ImageOpen(source);
    if (!image) return Fail("Open error");
    const ImageClass kind = ImageClassOf(*image);
    if (kind != ImageClass::Clut7 && kind != ImageClass::Clut8) return Fail("Bad file format");
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    ClutTable table{};
    const int entries = ImageReadClut(*image, table);
    ToolFprintf(nullptr, "width = %d, height = %d, clut size = %d\n", width, height, entries);
    if (!ImageHoldsData(*image)) return Fail("Read Error");
    ToolBlock indices = ToolAlloc(ImageBankSize(*image));
    if (!indices) return Fail("Not enough memory");
    if (ImageReadData(*image, indices.bytes(), {}) < 0) return Fail("Read Error");
    const std::size_t lineSize = std::size_t(ImageLineSize(*image));
    ImageClose(std::move(image));

    const std::uint64_t packedSize = std::uint64_t(height) * Clut4LineSize(std::size_t(width));
    if (packedSize > 0xFFFFFFFFu) return false;
    ToolBlock packed = ToolAlloc(std::uint32_t(packedSize));
    if (!packed) return false;
    if (ImageTestCreate(destination) < 0) return false;
    ToolFprintf(nullptr, "converting to clut4 image...\n");
    if (PackClut4(indices.data(), lineSize, width, height, packed.data()))
        ToolFprintf(nullptr, "warning: found illegal values ( > 16 )\n");
    ToolFree(indices);

    ToolFprintf(nullptr, "writing clut4 image ...\n");
    return ImageWriteClut4(destination, width, height, table, packed.bytes().first(std::size_t(packedSize))) >= 0;
}

constexpr PairTool<Settings> kTool{"cltocl4", kUsage, {}, nullptr, Convert};

}  // namespace

int Cltocl4Main(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
