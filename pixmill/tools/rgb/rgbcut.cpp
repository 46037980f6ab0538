// rgbcut: cuts the same rectangle out of every RGB888 picture of an IFF file.
//
//     rgbcut <x> <y> <width> <height> <src888> <dest888>
//
// The arguments are taken by position; "-?" shows the usage and ends with success.
#include <cstring>
#include <string>

#include "pixmill/iff/iff.h"
#include "pixmill/iff/imag.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/memory.h"
#include "pixmill/runtime/output.h"
#include "pixmill/tools/rgb/iff_pictures.h"

namespace pixmill {

namespace {

constexpr const char* kUsage =
    "Function: Cut out part of an RGB888 image.\n"
    "Syntax:   rgbcut <x> <y> <width> <height> <src888> <dest888>\n"
    "Where:    X,Y is the screen coordinate for the top left corner of the image.\n"
    "Options:  no options.\n\n";

// Filled by position: x and y are the top-left corner of the cut, width and height its size.
struct Arguments {
    int x = 0, y = 0, width = 0, height = 0;
    const char* source = nullptr;
    const char* destination = nullptr;
};

// Prints the message and ends the tool with status 1; it never returns.
[[noreturn]] void Fail(const char* message) {
    ToolFprintf(nullptr, "%s", message);
    WINEXIT(1);
}

// Shows the whole usage text before the specific complaint, then ends with status 1.
[[noreturn]] void UsageFail(const std::string& complaint) {
    ToolFputs(kUsage, nullptr);
    ToolFprintf(nullptr, "%s", complaint);
    WINEXIT(1);
}

// Options and positional arguments may be mixed: each argument without a dash fills the next of
// six slots in order, a seventh is refused and fewer than six end the tool.
Arguments ReadArguments(int argc, char** argv) {
    Arguments args;
    int filled = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            // Scans the characters after the dash up to the first one below '!', so a lone "-" is
            // skipped; only '?' is accepted, and any other character ends with the usage.
            for (const char* p = arg + 1; *p >= '!'; ++p) {
                if (*p == '?') {
                    ToolFputs(kUsage, nullptr);
                    WINEXIT(0);
                }
                UsageFail(std::string("'") + *p + "' illegal option\n");
            }
            continue;
        }
        switch (filled++) {
        // Numbers are taken as given here; RectangleFits checks them against each picture's
        // header.
        case 0: args.x = AtoiValue(arg); break;
        case 1: args.y = AtoiValue(arg); break;
        case 2: args.width = AtoiValue(arg); break;
        case 3: args.height = AtoiValue(arg); break;
        case 4: args.source = arg; break;
        case 5: args.destination = arg; break;
        default: UsageFail(std::string("'") + arg + "' illegal argument\n");
        }
    }
    if (filled < 6) UsageFail("too few arguments\n");
    return args;
}

// The rectangle must lie inside the picture, worked out in wide arithmetic so that no corner
// near the 16-bit limits wraps round into range; one that starts before the picture or has no
// pixels is refused as well.
bool RectangleFits(const Arguments& a, const ImagHeader& header) {
    if (a.x < 0 || a.y < 0 || a.width < 1 || a.height < 1) return false;
    // With a picture 100 pixels wide, x 90 and width 10 fit (90 + 10 = 100) but width 11 does not.
    return std::int64_t(a.x) + a.width <= header.width && std::int64_t(a.y) + a.height <= header.height;
}

}  // namespace

int RgbcutMain(int argc, char** argv) {
    const Arguments args = ReadArguments(argc, argv);

    FileHandle source = OpenForRead(args.source);
    if (!source) {
        ToolFprintf(nullptr, "can't open '%s' for read\n", args.source);
        WINEXIT(1);
    }
    // Called before OpenForWrite, which truncates the destination with O_TRUNC.
    RefuseSameFile("rgbcut", args.source, args.destination);
    // made.keep() is reached only after every close has succeeded.
    NewDestination made(args.destination);
    FileHandle destination = OpenForWrite(args.destination);
    if (!destination) {
        ToolFprintf(nullptr, "can't open '%s' for write\n", args.destination);
        WINEXIT(1);
    }
    // The contexts take the raw descriptors, which stay owned by the FileHandles and are closed
    // only after the contexts.
    IffContextPtr input = IffOpen(source.get(), kIffInput, kIdImag);
    if (!input) Fail("Can't open IFF context for input.\n");
    IffContextPtr output = IffOpen(destination.get(), kIffOutput, kIdImag);
    if (!output) Fail("Can't open IFF context for output.\n");

    ToolBlock buffer;
    // One pass per FORM: each IMAG picture is read, cut and written as its own FORM until the
    // input reports end of file.
    for (;;) {
        const IffForm form = IffNextForm(*input);
        if (form.status == IffFormStatus::EndOfFile) break;
        if (form.status == IffFormStatus::Error) Fail("Can't read start of next FORM.\n");
        if (form.type != kIdImag) Fail("FORM type must be IMAG.\n");

        // A fresh record per picture: nothing of the previous picture's header is carried on.
        ImagHeader header;
        const std::int64_t dataSize = ImagReadHeader(*input, &header);
        if (dataSize < 0) Fail("Error reading IMAG header.\n");
        if (header.imageType != ImageType::RGB888 || header.bitsPerPixel != 24) Fail("Must be an RGB888 image.\n");
        if (!RectangleFits(args, header)) {
            input.reset();
            Fail("Cut size too large.\n");
        }
        const std::uint64_t pictureBytes = Rgb888Bytes(header.width, header.height);
        // The buffer is reused across pictures and replaced only when a picture needs more room
        // than it has.
        if (!EnsureBlock(buffer, pictureBytes)) Fail("Can't allocate input buffer.\n");

        ToolFprintf(nullptr, "Reading file...\n");
        // The chunk must hold at least the whole picture; only pictureBytes are read from it.
        if (std::uint64_t(dataSize) < pictureBytes ||
            IffReadData(*input, buffer.data(), std::uint32_t(pictureBytes)) != std::int64_t(pictureBytes))
            Fail("Error reading IMAG data.\n");

        // Every other header field is copied from the source picture; lineSize becomes 3 bytes per
        // pixel with no padding.
        ImagHeader cut = header;
        cut.width = std::uint16_t(args.width);
        cut.lineSize = std::uint16_t(3 * args.width);
        cut.height = std::uint16_t(args.height);

        ToolFprintf(nullptr, "Converting...\n");
        const std::size_t sourceLine = 3 * std::size_t(header.width);
        const std::size_t cutLine = 3 * std::size_t(args.width);
        for (int line = 0; line < args.height; ++line) {
            // The rectangle is packed at the start of the same buffer; lines may overlap.
            std::memmove(buffer.data() + line * cutLine,
                         buffer.data() + (std::size_t(args.y) + line) * sourceLine + 3 * std::size_t(args.x), cutLine);
            PumpMessages();
        }

        ToolFprintf(nullptr, "Writing file...\n");
        // Cannot exceed pictureBytes, which EnsureBlock already kept within 32 bits.
        const std::uint32_t cutBytes = std::uint32_t(cutLine * std::size_t(args.height));
        if (ImagWriteHeader(*output, cut, cutBytes) < 0) Fail("Can't write IMAG header.\n");
        if (IffWriteData(*output, buffer.data(), cutBytes) != std::int64_t(cutBytes)) Fail("Can't write IMAG data.\n");
        // Each picture's chunk is ended before the next FORM is read.
        if (IffEndChunk(*output) < 0) Fail("Can't write IMAG end.\n");
    }

    ToolFree(buffer);
    // The contexts are closed before their file handles, and a failed close of either file still
    // ends with status 1.
    if (IffClose(input) < 0) Fail("Can't close input context.\n");
    if (IffClose(output) < 0) Fail("Can't close output context.\n");
    if (source.close() < 0) Fail("Can't close input file.\n");
    if (destination.close() < 0) Fail("Can't close output file.\n");
    made.keep();
    return 0;
}

}  // namespace pixmill
