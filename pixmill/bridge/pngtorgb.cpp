// pngtorgb: PNG pictures of every colour type and depth to RGB888 images.
#include <cerrno>

#include "pixmill/bridge/picture_source.h"
#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"

namespace pixmill {

namespace {

// An empty settings type: pngtorgb takes no options.
struct PngtorgbSettings {};

constexpr const char* kUsage[] = {
    "Syntax:   pngtorgb {<srcpng> <dst888>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from PNG to RGB888 format\n",
    "Function: palette, grey and 16-bit pictures are expanded to 8 bits per colour,\n",
    "Function: transparent parts are composited over black\n",
};

// The palette test comes first, so a palette picture is labelled by it whatever `channels` holds;
// any channel count other than 1 is labelled rgb.
const char* kindOf(const DecodedPicture& p) {
    if (p.palette) return p.alpha ? "palette with transparency" : "palette";
    if (p.channels == 1) return p.alpha ? "grey with alpha" : "grey";
    return p.alpha ? "rgb with alpha" : "rgb";
}

bool ConvertPng(PngtorgbSettings&, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading png image...\n");
    std::vector<std::uint8_t> file;
    // The file is read whole, capped at the same byte limit the decoder applies to the decoded
    // pixels.
    if (const auto failure = ReadWholeFile(source, kMaxDecodedBytes, file)) return ReportFailure(*failure);
    // The signature is checked before decoding, so a file that is not PNG at all gets errno EINVAL
    // and a format error rather than a library message.
    if (!IsPngSignature(file)) {
        errno = EINVAL;
        return ReportFailure(SourceError::BadFileFormat);
    }
    DecodedPicture picture;
    const DecodeResult decoded = DecodePng(file, picture);
    // Frees the compressed bytes once decoded, so only the pixels stay held while the RGB888 file
    // is written.
    file = {};
    if (!decoded.ok) {
        ToolFprintf(nullptr, "png error: %s\n", decoded.message.c_str());
        // Only an over-limit picture maps to ENOMEM and NotEnoughMemory; every other decoder
        // complaint is reported as a bad format.
        errno = decoded.tooLarge ? ENOMEM : EINVAL;
        return ReportFailure(decoded.tooLarge ? SourceError::NotEnoughMemory : SourceError::BadFileFormat);
    }
    ToolFprintf(nullptr, "width = %d, height = %d, depth = %d, %s%s\n", picture.width, picture.height,
                picture.bitDepth, kindOf(picture), picture.interlaced ? ", interlaced" : "");
    return WriteDecodedAsRgb888("png", picture, destination);
}

// No options and no settings check: the two empty slots match where rgbtotga passes its option
// table and depth check.
constexpr PairTool<PngtorgbSettings> kPngtorgb{"pngtorgb", kUsage, {}, nullptr, ConvertPng};

}  // namespace

int PngtorgbMain(int argc, char** argv) { return RunPairTool(kPngtorgb, argc, argv); }

}  // namespace pixmill
