// The six file types of rud_ad: GIF, ILBM/PBM, PCX, and the CD-i CLUT7, CLUT8 and RGB888
// image files. Each handler prints its own progress lines and reports; the formats' bytes are
// in the codecs beside this file.
#include "pixmill/bridge/rud_ad_handlers.h"

#include <algorithm>
#include <cstring>

#include "pixmill/bridge/cdi_files.h"
#include "pixmill/bridge/gif_codec.h"
#include "pixmill/bridge/ilbm_codec.h"
#include "pixmill/bridge/pcx_codec.h"
#include "pixmill/bridge/rud_ad_files.h"
#include "pixmill/runtime/output.h"

namespace pixmill::rudad {
namespace {

// Prints what a reader tells: its dimension line in the format's words, and its reports.
class PrintedEvents : public ReadEvents {
public:
    // With no name given, as for PCX and CLUT files, the dimension line leaves out the third value
    // even when the reader passes one; GIF passes "colors" and ILBM "planes".
    explicit PrintedEvents(const char* thirdName = nullptr) : thirdName_(thirdName) {}
    void dimensions(int width, int height, int third) override {
        if (thirdName_)
            ToolPrintf("width (%d) x height (%d) x %s (%d)\n", width, height, thirdName_, third);
        else
            ToolPrintf("width (%d) x height (%d)\n", width, height);
    }
    // Both error forms go straight to the counted reports, so a reader's errors are counted the
    // same way as the handler's own.
    void error(RudError error, std::uint32_t number) override { ReportError(error, number); }
    void error(RudError error, std::string_view text) override { ReportError(error, text); }

private:
    const char* thirdName_;
};

// Reads the whole file into memory after opening it under the default extension. Gives nothing
// when the open fails (reported only when `report` is set) or when ReadBig fails; the file is
// closed when the handle goes out of scope on return.
std::optional<std::vector<std::uint8_t>> loadBytes(std::string_view name, const char* extension, bool report) {
    FileHandle file = OpenWithDefault(name, extension, report, OpenMode::Read);
    if (!file) return std::nullopt;
    return ReadBig(file.get());
}

// The handle stays with the caller, which closes the file when the handle is destroyed, so a false
// return here means only a short write.
bool saveBytes(FileHandle& file, std::span<const std::uint8_t> bytes) { return WriteBig(file.get(), bytes); }

// What a destination handler borrows from the picture it was given.
struct Borrowed {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t colours = 0;
    // Both pointers point into the picture, so they stay valid only while the picture lives and
    // its pixel vector is not replaced; ClutHandler takes `pixels` again after it swaps that
    // buffer.
    const IndexedPicture::Palette* palette = nullptr;
    const std::uint8_t* pixels = nullptr;
    std::size_t pixelCount = 0;

    // False when the picture's buffers do not hold what its fields say.
    bool take(IndexedPicture& picture) {
        width = picture.width();
        height = picture.height();
        // paletteSize is colours x 3, capped at 256 colours: 48 gives 16, 768 gives 256, and
        // anything over 768 still gives 256.
        colours = static_cast<std::uint16_t>(std::min<std::uint32_t>(picture.paletteSize() / 3, 256));
        palette = &picture.palette();
        pixels = picture.pixels().data();
        // Widened to size_t first, because 65535 x 65535 would overflow the int that two 16-bit
        // values promote to.
        pixelCount = std::size_t(width) * height;
        // The fields are filled in even when this fails; every ImportPicture returns 1 on false.
        return width > 0 && height > 0 && picture.pixels().size() >= pixelCount;
    }
};

// Copies the palette and moves the pixels into the picture, which owns them from then on. Sizes
// are derived as colours x 3 and width x height; 65535 x 65535 = 4294836225 still fits 32 bits.
void handOver(IndexedPicture& picture, std::uint16_t width, std::uint16_t height, std::uint32_t colours,
              const IndexedPicture::Palette& palette, std::vector<std::uint8_t>& pixels) {
    picture.setWidth(width);
    picture.setHeight(height);
    picture.setPaletteSize(colours * 3);
    picture.setImageSize(std::uint32_t(width) * height);
    picture.setPalette(palette);
    picture.setPixels(std::move(pixels));
}

// ---------------------------------------------------------------------------------- GIF

class GifHandler : public FormatHandler {
public:
    // Needs a LoadFile that returned true: it hands over whatever loaded_ holds without checking,
    // and always gives 0.
    int ExportPicture(IndexedPicture& picture) override {
        handOver(picture, loaded_.width, loaded_.height, loaded_.colours, loaded_.palette, loaded_.pixels);
        return 0;
    }
    int ImportPicture(IndexedPicture& picture) override { return out_.take(picture) ? 0 : 1; }
    // Success needs ReadGif's own result and also both a palette and pixels, so a file that
    // decodes without a colour table still fails.
    bool LoadFile(std::string_view name) override {
        ToolPrintf("loading GIF file: %s\n", name);
        auto bytes = loadBytes(name, ".GIF", true);
        if (!bytes) return false;
        PrintedEvents events("colors");
        if (!ReadGif(*bytes, loaded_, events)) return false;
        return loaded_.hasPalette && loaded_.hasPixels;
    }
    // Needs a successful ImportPicture first, since it dereferences the borrowed palette.
    bool SaveFile(std::string_view name) override {
        ToolPrintf("saving GIF file: %s\n", name);
        FileHandle file = OpenWithDefault(name, ".GIF", true, OpenMode::Create);
        if (!file) return false;
        // Printed here because writers have no events to print through; the same three values go
        // to WriteGif.
        ToolPrintf("width (%d) x height (%d) x colors (%d)\n", out_.width, out_.height, out_.colours);
        return saveBytes(file, WriteGif(out_.width, out_.height, out_.colours, *out_.palette, out_.pixels));
    }
    // Both accessors show the loaded file, not the picture taken by ImportPicture; after
    // ExportPicture the pixels belong to the picture.
    std::span<const std::uint8_t> PaletteOf() const override { return loaded_.palette; }
    std::span<const std::uint8_t> PixelsOf() const override { return loaded_.pixels; }

private:
    GifPicture loaded_;
    Borrowed out_;
};

// ---------------------------------------------------------------------------------- ILBM

class LbmHandler : public FormatHandler {
public:
    int ExportPicture(IndexedPicture& picture) override {
        handOver(picture, loaded_.header.width, loaded_.header.height, loaded_.colours, loaded_.palette,
                 loaded_.pixels);
        return 0;
    }
    // Besides borrowing, builds the header that SaveFile writes. The size comes from the picture
    // and the plane count from PlanesFor over the pixels; the aspect and page values are fixed
    // whatever the picture's size.
    int ImportPicture(IndexedPicture& picture) override {
        if (!out_.take(picture)) return 1;
        header_ = BitmapHeader{};
        header_.width = out_.width;
        header_.height = out_.height;
        header_.planes = static_cast<std::uint8_t>(PlanesFor({out_.pixels, out_.pixelCount}));
        header_.xAspect = 10;
        header_.yAspect = 11;
        header_.pageWidth = 320;
        header_.pageHeight = 200;
        return 0;
    }
    bool LoadFile(std::string_view name) override {
        ToolPrintf("loading LBM file: %s\n", name);
        auto bytes = loadBytes(name, ".LBM", true);
        if (!bytes) return false;
        PrintedEvents events("planes");
        // ReadIlbm's result is not checked; success rests only on whether it left both a palette
        // and pixels.
        ReadIlbm(*bytes, loaded_, events);
        return loaded_.hasPalette && loaded_.hasPixels;
    }
    bool SaveFile(std::string_view name) override {
        ToolPrintf("saving LBM file: %s\n", name);
        FileHandle file = OpenWithDefault(name, ".LBM", true, OpenMode::Create);
        if (!file) return false;
        ToolPrintf("width (%d) x height (%d) x planes (%d)\n", header_.width, header_.height, header_.planes);
        // Uses header_ from ImportPicture, so the plane count printed above is the one written.
        return saveBytes(file, WriteIlbm(header_, *out_.palette, out_.pixels));
    }
    std::span<const std::uint8_t> PaletteOf() const override { return loaded_.palette; }
    std::span<const std::uint8_t> PixelsOf() const override { return loaded_.pixels; }

private:
    IlbmPicture loaded_;
    Borrowed out_;
    BitmapHeader header_;
};

// ---------------------------------------------------------------------------------- PCX

class PcxHandler : public FormatHandler {
public:
    int ExportPicture(IndexedPicture& picture) override {
        // The PCX header's dimensions are narrowed into the picture's 16-bit fields.
        handOver(picture, static_cast<std::uint16_t>(loaded_.header.width()),
                 static_cast<std::uint16_t>(loaded_.header.height()), loaded_.colours, loaded_.palette,
                 loaded_.pixels);
        return 0;
    }
    int ImportPicture(IndexedPicture& picture) override { return out_.take(picture) ? 0 : 1; }
    bool LoadFile(std::string_view name) override {
        ToolPrintf("loading PCX file: %s\n", name);
        auto bytes = loadBytes(name, ".PCX", true);
        if (!bytes) return false;
        PrintedEvents events;
        if (!ReadPcx(*bytes, loaded_, events)) return false;
        return loaded_.hasPalette && loaded_.hasPixels;
    }
    bool SaveFile(std::string_view name) override {
        ToolPrintf("saving PCX file: %s\n", name);
        FileHandle file = OpenWithDefault(name, ".PCX", true, OpenMode::Create);
        if (!file) return false;
        ToolPrintf("width (%d) x height (%d)\n", out_.width, out_.height);
        return saveBytes(file, WritePcx(out_.width, out_.height, out_.colours, *out_.palette, out_.pixels));
    }
    std::span<const std::uint8_t> PaletteOf() const override { return loaded_.palette; }
    std::span<const std::uint8_t> PixelsOf() const override { return loaded_.pixels; }

private:
    PcxPicture loaded_;
    Borrowed out_;
};

// ---------------------------------------------------------------------------------- CLUT

class ClutHandler : public FormatHandler {
public:
    explicit ClutHandler(bool clut7) : clut7_(clut7) {}

    // When rows carry padding (lineSize wider than width), they are repacked to width bytes each
    // before the hand-over. E.g. width 318, lineSize 320, height 2 copies 318 bytes from offsets 0
    // and 320 to offsets 0 and 318.
    int ExportPicture(IndexedPicture& picture) override {
        CdiImageHeader& h = file_.header;
        std::vector<std::uint8_t>& pixels = file_.pixels;
        if (h.width != h.lineSize) {
            // Rows are handed on without their padding.
            const std::uint64_t bytes = std::uint64_t(h.width) * h.height;
            auto rows = AllocBytes(bytes);
            if (!rows) {
                // Reports the byte count cut to 32 bits and leaves the picture untouched.
                ReportError(RudError::MemoryImage, static_cast<std::uint32_t>(bytes));
                return 1;
            }
            for (std::size_t y = 0; y < h.height; ++y)
                std::memcpy(rows->data() + y * h.width, pixels.data() + y * h.lineSize, h.width);
            // file_.pixels now holds the packed rows, which are then moved into the picture, so
            // the padded rows are gone from file_.
            pixels = std::move(*rows);
        }
        picture.setWidth(h.width);
        picture.setHeight(h.height);
        // The file's own palette size goes on as it is, not recomputed from a colour count as
        // handOver does.
        picture.setPaletteSize(file_.paletteSize);
        picture.setImageSize(std::uint32_t(h.width) * h.height);
        picture.setPalette(file_.palette);
        picture.setPixels(std::move(pixels));
        return 0;
    }

    int ImportPicture(IndexedPicture& picture) override {
        if (!out_.take(picture)) return 1;
        // Rounds the width up to a multiple of 4: 318 gives 320 and 320 stays 320. Any width from
        // 65533 up gives 65536 and is refused below.
        const std::uint32_t lineSize = (std::uint32_t(out_.width) + 3) & ~3u;
        if (lineSize > 0xFFFF) return 1;  // the line size field has 16 bits
        CdiImageHeader& h = file_.header;
        h = CdiImageHeader{};
        h.width = out_.width;
        h.lineSize = static_cast<std::uint16_t>(lineSize);
        h.height = out_.height;
        // Image type 4 for now; SaveFile sets 4 or 5 by the handler's kind.
        h.imageType = 4;
        h.bitsPerPixel = 8;
        file_.parameters = ParametersFor(out_.width, out_.height);
        // The palette starts at entry 0 and has as many entries as the picture has colours;
        // SaveFile may cut it to 128.
        file_.paletteHeader = {0, out_.colours};
        // When padding is needed, the picture's own pixel buffer is replaced by padded rows
        // lineSize apart, while its width and imageSize stay unchanged. Anything that reads the
        // picture afterwards sees the padded layout.
        if (lineSize != out_.width) {
            const std::uint64_t bytes = std::uint64_t(lineSize) * out_.height;
            auto rows = AllocBytes(bytes);
            if (!rows) {
                ReportError(RudError::MemoryImage, static_cast<std::uint32_t>(bytes));
                return 1;
            }
            for (std::size_t y = 0; y < out_.height; ++y) {
                const std::uint8_t* source = out_.pixels + y * out_.width;
                std::uint8_t* dest = rows->data() + y * lineSize;
                // Prints each row's source and destination address range as it copies.
                ToolPrintf("source: %p -> %p\n", source, source + out_.width);
                ToolPrintf("dest: %p -> %p\n", dest, dest + lineSize);
                std::memcpy(dest, source, out_.width);
            }
            // The picture owns the new buffer from now on, as it did the old one.
            picture.setPixels(std::move(*rows));
            // The picture's old buffer was replaced, so the borrowed pointer must be taken again;
            // out_.pixelCount still says width x height.
            out_.pixels = picture.pixels().data();
        }
        return 0;
    }

    bool LoadFile(std::string_view name) override {
        ToolPrintf("loading CLUT file: %s\n", name);
        // `report` is false, so a CLUT file that cannot be opened gives no "Unable to open" report
        // here. ReadCdiClut's result is not checked, only the palette and pixel flags it leaves.
        auto bytes = loadBytes(name, clut7_ ? ".CL7" : ".CL8", false);
        if (!bytes) return false;
        PrintedEvents events;
        ReadCdiClut(*bytes, file_, events);
        return file_.hasPalette && file_.hasPixels;
    }

    bool SaveFile(std::string_view name) override {
        ToolPrintf("saving CLUT file: %s\n", name);
        FileHandle file = OpenWithDefault(name, clut7_ ? ".CL7" : ".CL8", true, OpenMode::Create);
        if (!file) return false;
        CdiPaletteHeader& p = file_.paletteHeader;
        // The sum is taken in 32 bits. E.g. first 0 with 200 entries, and first 10 with 120, are
        // both cut to 128 entries; the change stays in file_.paletteHeader.
        if (clut7_ && std::uint32_t(p.first) + p.entries > 128) {
            p.entries = 128;  // pixel values are left as they are
            ToolPrintf("*** WARNING - original palette contains more than 128 colors\n");
        }
        // Type 5 for CLUT7 and 4 for CLUT8, replacing the 4 set by ImportPicture.
        file_.header.imageType = clut7_ ? 5 : 4;
        ToolPrintf("width (%d) x height (%d)\n", file_.header.width, file_.header.height);
        // out_.pixels points at the padded rows when ImportPicture repacked them, which matches
        // header.lineSize.
        return saveBytes(file, WriteCdiClut(file_.header, file_.parameters, p, *out_.palette, out_.pixels));
    }

    // These show file_'s palette and pixels, which only LoadFile and ExportPicture change;
    // ImportPicture rewrites just the headers and parameters.
    std::span<const std::uint8_t> PaletteOf() const override { return file_.palette; }
    std::span<const std::uint8_t> PixelsOf() const override { return file_.pixels; }

private:
    bool clut7_;
    CdiClutFile file_;
    Borrowed out_;
};

// ---------------------------------------------------------------------------------- RGB888

class Rgb888Handler : public FormatHandler {
public:
    // Never a source: the driver refuses the type before a file is read.
    int ExportPicture(IndexedPicture&) override { return 1; }
    // Refused as a source here and by ExportPicture, and its table entry is marked as not
    // readable.
    bool LoadFile(std::string_view) override { return false; }

    // Unlike the CLUT handler, rows are not repacked: the header's line size is width x 3 for
    // 24-bit output, while out_.pixels stays the picture's indexed bytes.
    int ImportPicture(IndexedPicture& picture) override {
        if (!out_.take(picture)) return 1;
        // Width x 3 passes 16 bits from 21846 pixels: computed in 32, refused when the line
        // size field cannot hold it.
        const std::uint32_t lineSize = std::uint32_t(out_.width) * 24 / 8;
        if (lineSize > 0xFFFF) return 1;
        header_ = CdiImageHeader{};
        header_.width = out_.width;
        header_.lineSize = static_cast<std::uint16_t>(lineSize);
        header_.height = out_.height;
        // No palette header is kept; only the borrowed palette is passed to WriteCdiRgb888.
        header_.imageType = 1;
        header_.bitsPerPixel = 24;
        parameters_ = ParametersFor(out_.width, out_.height);
        return 0;
    }

    bool SaveFile(std::string_view name) override {
        ToolPrintf("saving RGB file: %s\n", name);
        FileHandle file = OpenWithDefault(name, ".888", true, OpenMode::Create);
        if (!file) return false;
        ToolPrintf("width (%d) x height (%d)\n", header_.width, header_.height);
        return saveBytes(file, WriteCdiRgb888(header_, parameters_, *out_.palette, out_.pixels));
    }

    // Before ImportPicture both pointers are null, and both accessors give empty spans.
    std::span<const std::uint8_t> PaletteOf() const override {
        return out_.palette ? std::span<const std::uint8_t>(*out_.palette) : std::span<const std::uint8_t>();
    }
    std::span<const std::uint8_t> PixelsOf() const override { return {out_.pixels, out_.pixels ? out_.pixelCount : 0}; }

private:
    Borrowed out_;
    CdiImageHeader header_;
    CdiImageParameters parameters_;
};

// Codes count from 1 in this order, so clut7 is 1 and rgb888 is 6; rgb888 is the only type marked
// as not a source.
constexpr FileType kTypes[] = {
    {"clut7", ".CL7", true, CreateClut7Handler},  {"clut8", ".CL8", true, CreateClut8Handler},
    {"gif", ".GIF", true, CreateGifHandler},      {"lbm", ".LBM", true, CreateLbmHandler},
    {"pcx", ".PCX", true, CreatePcxHandler},      {"rgb888", ".888", false, CreateRgb888Handler},
};

}  // namespace

// A span over the constant table, valid for the whole run.
std::span<const FileType> FileTypes() { return kTypes; }

// Each call makes a new handler with its own state. The CLUT pair differ only in the flag that
// picks the extension, the image type and the 128-entry cap.
std::unique_ptr<FormatHandler> CreateClut7Handler() { return std::make_unique<ClutHandler>(true); }
std::unique_ptr<FormatHandler> CreateClut8Handler() { return std::make_unique<ClutHandler>(false); }
std::unique_ptr<FormatHandler> CreateGifHandler() { return std::make_unique<GifHandler>(); }
std::unique_ptr<FormatHandler> CreateLbmHandler() { return std::make_unique<LbmHandler>(); }
std::unique_ptr<FormatHandler> CreatePcxHandler() { return std::make_unique<PcxHandler>(); }
std::unique_ptr<FormatHandler> CreateRgb888Handler() { return std::make_unique<Rgb888Handler>(); }

}  // namespace pixmill::rudad
