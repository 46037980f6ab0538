// cl4torl3: CLUT4 image whose pixels use entries 0..7 to RL3.
#include <cstdint>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/tools/runlength/compression_rate.h"
#include "pixmill/tools/runlength/rl3_codec.h"

namespace pixmill {
namespace {

constexpr const char* kUsage[] = {
    "Syntax:   cl4torl3 {<srcclut4> <dstrl3>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from CLUT4 to RL3 format\n",
    "     Source images must use only the 8 first clut entries\n",
};

// No options but -?.
struct Settings {};

bool Fail(const char* text) {
    ToolFprintf(nullptr, "%s\n", text);
    return false;
}

// Reads the whole CLUT4 picture into one buffer and closes the source. It then takes a worst-case
// coded buffer and checks that the destination can be created before any coding starts. It codes
// every line, prints the warnings and the rate, and writes the RL3 file.
bool Convert(Settings&, const char* source, const char* destination) {
    ToolFputs("reading clut4 image...\n", nullptr);
    ImageHandle image = ImageOpen(source);
    if (!image) return Fail("Open error");
    if (ImageClassOf(*image) != ImageClass::Clut4) return Fail("Bad file format");
    ClutTable clut{};
    const int clutSize = ImageReadClut(*image, clut);
    const int width = ImageWidth(*image);
    const int height = ImageHeight(*image);
    ToolFprintf(nullptr, "width = %d, height = %d, clut size = %d\n", width, height, clutSize);
    // No lines (a palette-only file) or no columns: nothing to code, no divisor for the rate.
    if (width <= 0 || height <= 0) return Fail("Bad file format");
    const std::size_t lineSize = static_cast<std::size_t>(ImageLineSize(*image));
    const std::uint32_t bankSize = ImageBankSize(*image);
    // An empty bank, or one that does not hold the data, is refused before any memory is taken for
    // it.
    if (bankSize == 0 || !ImageHoldsData(*image)) return Fail("Read Error");
    ToolBlock bytes = ToolAlloc(bankSize);
    if (!bytes) return Fail("Not enough memory");
    if (ImageReadData(*image, bytes.bytes(), {}) < 0) return Fail("Read Error");
    // The clut, width and height were copied out beforehand, so the handle is no longer needed.
    ImageClose(std::move(image));

    // Rl3CodedBound is height × (coded bytes per line + 1, or + 0 for a cut line): lineSize 200
    // over 100 lines gives 201 × 100 = 20100; lineSize 500 gives 384 per line. ToolAlloc takes 32
    // bits, so the bound must fit below that limit minus kToolAllocSpare.
    const std::uint64_t bound = Rl3CodedBound(lineSize, height);
    if (bound > 0xFFFFFFFFull - kToolAllocSpare) return Fail("Not enough memory");
    ToolBlock coded = ToolAlloc(static_cast<std::uint32_t>(bound));
    if (!coded) return Fail("Not enough memory");
    // A negative result stops the tool before coding, without a message from Fail.
    if (ImageTestCreate(destination) < 0) return false;
    ToolFputs("converting to rl image...", nullptr);
    const Rl3CodeResult result = Rl3CodeImage(bytes.data(), lineSize, height, coded.bytes(), &PumpMessages);
    // Rl3CodeImage refuses only an empty plan, a height of zero or less, or a buffer below the
    // bound; none of these can occur after the checks above.
    if (!result.ok) return Fail("Not enough memory");

    // Set when some coded byte had bit 7 or bit 3 set, that is, a pixel above 7; such pixels were
    // coded with those bits cleared.
    if (result.illegal) ToolFputs("warning: found illegal values ( >7 )\n", nullptr);
    // The rate compares all height × lineSize source bytes with the coded size: 100 lines of 200
    // bytes coded into 500 bytes give 40.00, printed as "1 / 40.00".
    const CompressionRate rate = RateOf(static_cast<std::uint64_t>(height) * lineSize, result.size);
    ToolFprintf(nullptr, "compession rate = 1 / %d.%02d\n", rate.whole, rate.hundredths);
    ToolFprintf(nullptr, "Size of run length data %d\n", static_cast<std::int64_t>(result.size));

    // The source buffer goes before the write; only the coded buffer is still needed.
    ToolFree(bytes);
    ToolFputs("writing rl3 image...\n", nullptr);
    // Only the result.size bytes actually coded are written, not the whole worst-case buffer.
    if (ImageWriteRl3(destination, width, height, clut, coded.bytes().first(result.size)) < 0)
        return Fail("Write error");
    return true;
}

constexpr PairTool<Settings> kTool{"cl4torl3", kUsage, {}, nullptr, Convert};

}  // namespace

int Cl4torl3Main(int argc, char** argv) { return RunPairTool(kTool, argc, argv); }

}  // namespace pixmill
