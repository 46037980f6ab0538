// jpgtorgb: JPEG pictures (baseline, progressive, grey, CMYK) to RGB888 images.
#include <cerrno>

#include "pixmill/bridge/picture_source.h"
#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/output.h"
#include "pixmill/runtime/report.h"

namespace pixmill {

namespace {

// The tool has no options; the empty struct only fills PairTool's settings slot.
struct JpgtorgbSettings {};

constexpr const char* kUsage[] = {
    "Syntax:   jpgtorgb {<srcjpeg> <dst888>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: Convert images from JPEG to RGB888 format\n",
    "Function: baseline and progressive, colour, grey and CMYK pictures\n",
};

// Named from the file's channel count: 1 is grey, 4 is CMYK and anything else is colour.
const char* kindOf(const DecodedPicture& p) { return p.channels == 1 ? "grey" : p.channels == 4 ? "cmyk" : "colour"; }

bool ConvertJpeg(JpgtorgbSettings&, const char* source, const char* destination) {
    ToolFprintf(nullptr, "reading jpeg image...\n");
    std::vector<std::uint8_t> file;
    if (const auto failure = ReadWholeFile(source, kMaxDecodedBytes, file)) return ReportFailure(*failure);
    // Checked before decoding so that a file of another kind is reported as a bad format with
    // EINVAL.
    if (!IsJpegSignature(file)) {
        errno = EINVAL;
        return ReportFailure(SourceError::BadFileFormat);
    }
    DecodedPicture picture;
    const DecodeResult decoded = DecodeJpeg(file, picture);
    // Frees the file bytes before writing, since only the decoded RGB is needed from here on.
    file = {};
    if (!decoded.ok) {
        ToolFprintf(nullptr, "jpeg error: %s\n", decoded.message.c_str());
        // tooLarge maps to ENOMEM and NotEnoughMemory; every other failure maps to EINVAL and
        // BadFileFormat.
        errno = decoded.tooLarge ? ENOMEM : EINVAL;
        return ReportFailure(decoded.tooLarge ? SourceError::NotEnoughMemory : SourceError::BadFileFormat);
    }
    if (!decoded.warning.empty()) ToolFprintf(nullptr, "jpeg warning: %s\n", decoded.warning.c_str());
    ToolFprintf(nullptr, "width = %d, height = %d, %s%s\n", picture.width, picture.height, kindOf(picture),
                picture.interlaced ? ", progressive" : "");
    return WriteDecodedAsRgb888("jpeg", picture, destination);
}

constexpr PairTool<JpgtorgbSettings> kJpgtorgb{"jpgtorgb", kUsage, {}, nullptr, ConvertJpeg};

}  // namespace

int JpgtorgbMain(int argc, char** argv) { return RunPairTool(kJpgtorgb, argc, argv); }

}  // namespace pixmill
