// scalergb: resizes every RGB888 picture of an IFF file by exact area averaging.
//
//     scalergb newwidth newheight [<iff888.orig> <iff888.scaled>]
//
// With only the two sizes there is no picture to scale: a library tool has no standard input
// and output of its own, and on the command line standard output carries the tool's text. So
// the sizes are checked as always, then the usage is shown and the call fails with
// "scalergb: no file specified".
#include "pixmill/iff/iff.h"
#include "pixmill/iff/imag.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/output.h"
#include "pixmill/tools/rgb/iff_pictures.h"
#include "pixmill/tools/rgb/scale.h"

namespace pixmill {

namespace {

void PrintScaleUsage() {
    ToolFprintf(nullptr, "Syntax: scalergb newwidth newheight [<iff888.orig> <iff888.scaled>]\n");
    ToolFprintf(nullptr, "Version:  %I% %G%  Kestrel\n");
    ToolFprintf(nullptr, "Maximum oldwidth = %d, Maximum newwidth = %d, Maximum oldheight=%d, Maximum newheight=%d\n",
                kScaleMaxSize, kScaleMaxSize, kScaleMaxSize, kScaleMaxSize);
}

[[noreturn]] void Fail(const char* message) {
    ToolFprintf(nullptr, "%s", message);
    WINEXIT(1);
}

[[noreturn]] void OutOfBounds() {
    ToolFprintf(nullptr, "Error, Width or Height arguement out of bounds ( %d, %d).\n", kScaleMaxSize, kScaleMaxSize);
    WINEXIT(1);
}

bool InBounds(std::int64_t size) { return size >= 1 && size <= kScaleMaxSize; }

}  // namespace

int ScalergbMain(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        PrintScaleUsage();
        WINEXIT(0);
    }
    const int width = AtoiValue(argv[1]);
    const int height = AtoiValue(argv[2]);
    if (!InBounds(width) || !InBounds(height)) OutOfBounds();
    if (argc == 3) {
        PrintScaleUsage();
        ToolFprintf(nullptr, "scalergb: no file specified\n");
        WINEXIT(1);
    }
    const char* sourceName = argv[3];
    const char* destinationName = argv[4];

    FileHandle source = OpenForRead(sourceName);
    if (source) RefuseSameFile("scalergb", sourceName, destinationName);
    NewDestination made(destinationName);
    FileHandle destination = source ? OpenForWrite(destinationName) : FileHandle();
    if (!source || !destination) {
        ToolFprintf(nullptr, "Can't open %s or %s\n", sourceName, destinationName);
        WINEXIT(1);
    }
    IffContextPtr input = IffOpen(source.get(), kIffInput, kIdImag);
    if (!input) Fail("Can't open IFF context for input.\n");
    IffContextPtr output = IffOpen(destination.get(), kIffOutput, kIdImag);
    if (!output) Fail("Can't open IFF context for output.\n");
    ToolFprintf(nullptr, "Reading file...\n");

    ToolBlock sourcePicture, scaled;
    const std::uint64_t scaledBytes = Rgb888Bytes(width, height);
    for (;;) {
        const IffForm form = IffNextForm(*input);
        if (form.status == IffFormStatus::EndOfFile) break;
        if (form.status == IffFormStatus::Error) Fail("Can't read start of next FORM.\n");
        if (form.type != kIdImag) Fail("FORM type must be IMAG.\n");

        // A fresh record per picture: no size, palette or line starts of the previous one.
        ImagHeader header;
        const std::int64_t dataSize = ImagReadHeader(*input, &header);
        if (dataSize < 0) Fail("Error reading IMAG header.\n");
        if (header.imageType != ImageType::RGB888 || header.bitsPerPixel != 24) Fail("Must be an RGB888 image.\n");
        // The scaler's units hold for sizes up to the maximum only, and an empty picture has
        // nothing to average.
        if (!InBounds(header.width) || !InBounds(header.height)) OutOfBounds();
        const std::uint64_t pictureBytes = Rgb888Bytes(header.width, header.height);
        if (!EnsureBlock(sourcePicture, pictureBytes)) Fail("Can't allocate input buffer.\n");
        if (!EnsureBlock(scaled, scaledBytes)) Fail("Can't allocate output buffer.\n");
        if (std::uint64_t(dataSize) < pictureBytes ||
            IffReadData(*input, sourcePicture.data(), std::uint32_t(pictureBytes)) != std::int64_t(pictureBytes))
            Fail("Error reading IMAG data.\n");

        ImagHeader result = header;
        result.width = std::uint16_t(width);
        result.lineSize = std::uint16_t(3 * width);
        result.height = std::uint16_t(height);

        ToolFprintf(nullptr, "Converting...\n");
        ScaleRgb888(sourcePicture.bytes(), header.width, header.height, scaled.bytes(), width, height, PumpMessages);

        ToolFprintf(nullptr, "Writing file...\n");
        if (ImagWriteHeader(*output, result, std::uint32_t(scaledBytes)) < 0) Fail("Can't write IMAG header.\n");
        if (IffWriteData(*output, scaled.data(), std::uint32_t(scaledBytes)) != std::int64_t(scaledBytes))
            Fail("Can't write IMAG data.\n");
        if (IffEndChunk(*output) < 0) Fail("Can't write IMAG end.\n");
    }

    ToolFree(sourcePicture);
    ToolFree(scaled);
    if (IffClose(input) < 0) Fail("Can't close input context.\n");
    if (IffClose(output) < 0) Fail("Can't close output context.\n");
    source.close();
    if (destination.close() < 0) Fail("Can't close output file.\n");
    made.keep();
    return 0;
}

}  // namespace pixmill
