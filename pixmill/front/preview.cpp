/*
 * Decodes any identified picture into plain RGB pixels. RGB888 and CLUT4 files are read directly,
 * RL3 files are first decoded to CLUT4 by a tool, and other formats go through ConvertIn with
 * output type 1 into a scratch file. ReadImageAsRgb then turns RGB or CLUT image data into three
 * bytes per pixel, looking CLUT indices up in the file's palette. While a quiet preview runs,
 * QuietOwner unsets the owner window so the tools' progress text has nowhere to go.
 */
#include "pixmill/front/preview.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "pixmill/front/pipeline.h"
#include "pixmill/image/image.h"
#include "pixmill/runtime/export_table.h"
#include "pixmill/runtime/output.h"

namespace pixmill {
namespace {

// The owner window is unset while a quiet preview runs, and set again however it ends.
class QuietOwner {
public:
    // The old handle is saved in every case, but the owner is cleared only when quiet is asked for
    // and one is set. The destructor restores it, so every early return restores it too.
    explicit QuietOwner(bool quiet) : saved_(OwnerWindow()), quiet_(quiet && OwnerIsSet()) {
        if (quiet_) SetOwnerHandle(0);
    }
    ~QuietOwner() {
        if (quiet_) SetOwnerHandle(saved_);
    }
    QuietOwner(const QuietOwner&) = delete;
    QuietOwner& operator=(const QuietOwner&) = delete;

private:
    platform::HWND saved_;
    bool quiet_;
};

class ScratchFile {
public:
    ScratchFile() : name_(NextTemporaryName()) {}
    // Removed with std::remove; an empty name, meaning no temporary was obtained, is skipped.
    ~ScratchFile() {
        if (!name_.empty()) std::remove(name_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// Builds "source destination" and calls the tool directly, with no length check and no
// conversion-log entry; status 0 means success.
bool runTool(const char* exportName, const std::string& source, const std::string& destination) {
    const ExportEntry* tool = FindExport(exportName);
    if (!tool || tool->kind != ExportKind::Tool) return false;
    std::string command = source + " " + destination;
    return CallTool(*tool, command.data()) == 0;
}

}  // namespace

bool ReadImageAsRgb(const char* name, RgbPicture& picture) {
    // The picture is reset first, so each failure leaves it empty.
    picture = RgbPicture{};
    ImageHandle image = ImageOpen(name);
    if (!image) return false;
    const ImageClass kind = ImageClassOf(*image);
    const int width = ImageWidth(*image), height = ImageHeight(*image);
    if (width <= 0 || height <= 0) return false;
    if (kind != ImageClass::Rgb888 && kind != ImageClass::Clut8 && kind != ImageClass::Clut7 &&
        kind != ImageClass::Clut4)
        return false;
    if (!ImageHoldsData(*image)) return false;
    try {
        // Allocations here can throw bad_alloc, which is caught below and also clears the picture.
        std::vector<std::uint8_t> data(ImageBankSize(*image));
        if (ImageReadData(*image, data, {}) < 0) return false;
        const std::size_t pixels = std::size_t(width) * std::size_t(height);
        if (kind == ImageClass::Rgb888) {
            // Only the first width×height×3 bytes are kept, so RGB888 data is taken as rows packed
            // end to end.
            data.resize(pixels * 3);
            picture.rgb = std::move(data);
        } else {
            ClutTable clut{};
            ImageReadClut(*image, clut);  // no palette: every entry black
            std::uint8_t colours[256][3] = {};
            // Entries the file does not hold stay black.
            for (int i = 0; i < kClutEntries; ++i)
                if (clut[i].present) colours[i][0] = clut[i].r, colours[i][1] = clut[i].g, colours[i][2] = clut[i].b;
            // CLUT rows are read at the image's own line size, so any padding at the end of a row
            // is skipped.
            const std::size_t lineSize = std::size_t(ImageLineSize(*image));
            picture.rgb.resize(pixels * 3);
            std::uint8_t* out = picture.rgb.data();
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* line = data.data() + std::size_t(y) * lineSize;
                for (int x = 0; x < width; ++x, out += 3) {
                    // CLUT4 packs two pixels per byte, the even pixel in the high nibble: the byte
                    // 0x3A gives index 3 at x=0 and index 10 at x=1.
                    const std::uint8_t index =
                        kind != ImageClass::Clut4 ? line[x] : (x & 1) ? line[x / 2] & 0x0F : line[x / 2] >> 4;
                    std::memcpy(out, colours[index], 3);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        picture = RgbPicture{};
        return false;
    }
    picture.width = width;
    picture.height = height;
    return true;
}

bool PreviewPicture(const char* input, const InputInfo& info, RgbPicture& picture, std::string& reason,
                    const PreviewOptions& options) {
    // Both outputs are reset, so any false return carries only the reason set on its own path.
    picture = RgbPicture{};
    reason.clear();
    QuietOwner quiet(options.quiet);
    // Shared by the RL3 path and the ConvertIn path, which both decode into a scratch file before
    // reading it.
    const auto readBack = [&](const std::string& name) {
        if (ReadImageAsRgb(name.c_str(), picture)) return true;
        reason = "the decoded picture could not be read";
        return false;
    };
    switch (static_cast<InputFormat>(info.format)) {
    case InputFormat::Rgb888Image:
    case InputFormat::Clut4Image:
        if (ReadImageAsRgb(input, picture)) return true;
        reason = "the image could not be read";
        return false;
    case InputFormat::Rl3Image: {
        ScratchFile clut4;
        // RL3 goes through its own tool because ConvertIn rejects RL3 as unsupported.
        if (clut4.name().empty() || !runTool("RL3TOCL4", input, clut4.name())) {
            reason = "rl3tocl4 failed";
            return false;
        }
        return readBack(clut4.name());
    }
    case InputFormat::Clut3Image:
    case InputFormat::PaletteFile:
        reason = Format("no preview for a %s", InputFormatName(info.format));
        return false;
    default: break;
    }
    // Output type 1 asks CONVERT_IN for RGB888; a colour-mapped input whose colour count is
    // unknown (0) may still come back as a CLUT working file, which reads as well.
    ScratchFile working;
    if (working.name().empty()) {
        reason = "no temporary file";
        return false;
    }
    // This replaces the conversion log; output type 1 has colour limit 0, so a colour-mapped input
    // with a known colour count is expanded to RGB888.
    const ConvertInResult in = ConvertIn(input, working.name().c_str(), info, 1);
    if (!in.supported) {
        reason = Format("no preview for a %s", InputFormatName(info.format));
        return false;
    }
    // A supported format whose decoder failed; the tool's own report went to the owner window
    // unless quiet.
    if (!in.written) {
        reason = "the picture could not be decoded";
        return false;
    }
    return readBack(working.name());
}

}  // namespace pixmill
