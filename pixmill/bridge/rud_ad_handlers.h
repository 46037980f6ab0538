// The in-between picture of rud_ad and the handlers that move pictures in and out of it.
//
// Every conversion loads a file with the source type's handler, hands the picture to an
// IndexedPicture, gives it to the destination type's handler and saves that. The picture owns
// the palette and pixel buffers once it has them; handlers only borrow them from then on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace pixmill::rudad {

class IndexedPicture {
public:
    using Palette = std::array<std::uint8_t, 768>;

    std::uint16_t width() const { return width_; }
    void setWidth(std::uint16_t v) { width_ = v; }
    std::uint16_t height() const { return height_; }
    void setHeight(std::uint16_t v) { height_ = v; }
    std::uint32_t paletteSize() const { return paletteSize_; }  // colours x 3
    void setPaletteSize(std::uint32_t v) { paletteSize_ = v; }
    std::uint32_t imageSize() const { return imageSize_; }  // width x height
    void setImageSize(std::uint32_t v) { imageSize_ = v; }
    Palette& palette() { return palette_; }
    void setPalette(const Palette& p) { palette_ = p; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    void setPixels(std::vector<std::uint8_t> p) { pixels_ = std::move(p); }

private:
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::uint32_t paletteSize_ = 0;
    std::uint32_t imageSize_ = 0;
    Palette palette_{};
    std::vector<std::uint8_t> pixels_;
};

// The operations of one file type, in the order of its table.
class FormatHandler {
public:
    virtual ~FormatHandler() = default;
    // Sets the picture from the loaded file; 0 on success.
    virtual int ExportPicture(IndexedPicture& picture) = 0;
    // Takes the picture for saving; 0 on success. The picture must outlive the handler's use.
    virtual int ImportPicture(IndexedPicture& picture) = 0;
    virtual bool LoadFile(std::string_view name) = 0;
    virtual bool SaveFile(std::string_view name) = 0;
    virtual std::span<const std::uint8_t> PaletteOf() const = 0;
    virtual std::span<const std::uint8_t> PixelsOf() const = 0;
};

struct FileType {
    const char* name;       // "clut7"
    const char* extension;  // ".CL7"
    bool source;            // may be read
    std::unique_ptr<FormatHandler> (*create)();
};

// The type table in its fixed order; a type's code is its position counted from 1.
std::span<const FileType> FileTypes();

std::unique_ptr<FormatHandler> CreateClut7Handler();
std::unique_ptr<FormatHandler> CreateClut8Handler();
std::unique_ptr<FormatHandler> CreateGifHandler();
std::unique_ptr<FormatHandler> CreateLbmHandler();
std::unique_ptr<FormatHandler> CreatePcxHandler();
std::unique_ptr<FormatHandler> CreateRgb888Handler();

}  // namespace pixmill::rudad
