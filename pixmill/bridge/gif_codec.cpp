#include "pixmill/bridge/gif_codec.h"

#include <algorithm>
#include <cstring>

#include "pixmill/runtime/output.h"

namespace pixmill::rudad {
namespace {

constexpr int kMaxCodes = 4096;

// Codes packed least significant bit first across the data bytes of the sub-blocks.
class SubBlockBits {
public:
    SubBlockBits(std::span<const std::uint8_t> file, std::size_t pos) : file_(file), pos_(pos) {}

    // The next code of `size` bits, or -1 when the data has run out.
    int code(int size) {
        if (bits_ < size) refill();
        if (bits_ < size) return -1;
        const int value = static_cast<int>(acc_ & ((1u << size) - 1));
        acc_ >>= size;
        bits_ -= size;
        return value;
    }

    // Skips the rest of the current sub-block and the following ones, up to and including the
    // empty one (unless the reading met it already).
    std::size_t skipRest() {
        if (!ended_) {
            pos_ += std::min<std::size_t>(blockLeft_, file_.size() - pos_);
            while (pos_ < file_.size()) {
                const std::size_t length = file_[pos_++];
                if (length == 0) break;
                pos_ += std::min(length, file_.size() - pos_);
            }
        }
        return pos_;
    }

private:
    void refill() {
        while (bits_ <= 56 && !ended_) {
            if (blockLeft_ == 0) {
                if (pos_ >= file_.size()) {
                    ended_ = true;
                    break;
                }
                blockLeft_ = file_[pos_++];
                if (blockLeft_ == 0) {
                    ended_ = true;  // the terminator has been read
                    break;
                }
            }
            if (pos_ >= file_.size()) {
                ended_ = true;
                break;
            }
            acc_ |= std::uint64_t(file_[pos_++]) << bits_;
            bits_ += 8;
            --blockLeft_;
        }
    }

    std::span<const std::uint8_t> file_;
    std::size_t pos_;
    std::size_t blockLeft_ = 0;
    bool ended_ = false;
    std::uint64_t acc_ = 0;
    int bits_ = 0;
};

struct DecodeTable {
    std::uint16_t prefix[kMaxCodes];
    std::uint8_t suffix[kMaxCodes];
    std::uint8_t first[kMaxCodes];
    std::uint16_t length[kMaxCodes];
};

// Decodes into `out` (count bytes, stream order). Returns true when the end code was met.
bool decodeStream(SubBlockBits& bits, int minCodeSize, std::uint8_t* out, std::size_t count) {
    auto table = std::make_unique<DecodeTable>();
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    const int firstFree = clear + 2;
    for (int c = 0; c < clear; ++c) {
        table->suffix[c] = table->first[c] = static_cast<std::uint8_t>(c);
        table->length[c] = 1;
        table->prefix[c] = 0;
    }
    int codeSize = minCodeSize + 1;
    int limit = 1 << codeSize;
    int nextFree = firstFree;
    // No string yet: a stream that does not start with the clear code starts as if it did.
    int old = -1;
    std::size_t pos = 0;
    std::size_t rowMark = 0;
    for (;;) {
        const int code = bits.code(codeSize);
        if (code < 0) return false;
        if (code == end) return true;
        if (code == clear) {
            codeSize = minCodeSize + 1;
            limit = 1 << codeSize;
            nextFree = firstFree;
            old = -1;
            continue;
        }
        if (pos >= rowMark) {
            PumpMessages();
            rowMark = pos + 4096;
        }
        if (old < 0) {
            // The first code after a clear is a single byte; anything else is corrupt.
            if (code >= clear || pos >= count) return false;
            out[pos++] = static_cast<std::uint8_t>(code);
            old = code;
            continue;
        }
        // A code above the next free one cannot have been made by an encoder: every table
        // entry then has a prefix below its own code, so each string walk ends at a root.
        if (code > nextFree) return false;
        std::size_t length;
        std::uint8_t firstChar;
        int walk;
        std::uint8_t tail = 0;
        bool kwkwk = code == nextFree;
        if (kwkwk) {
            length = std::size_t(table->length[old]) + 1;
            firstChar = table->first[old];
            walk = old;
            tail = firstChar;
        } else {
            length = table->length[code];
            firstChar = table->first[code];
            walk = code;
        }
        const bool fits = length <= count - pos;
        std::uint8_t* dst = out + pos;
        std::size_t k = length;
        if (kwkwk) {
            --k;
            if (fits || k < count - pos) dst[k] = tail;
        }
        if (fits) {
            while (k > 0) {
                dst[--k] = table->suffix[walk];
                walk = table->prefix[walk];
            }
        } else {
            // Only the part of the string that lies inside the picture is written.
            while (k > 0) {
                --k;
                if (k < count - pos) dst[k] = table->suffix[walk];
                walk = table->prefix[walk];
            }
            return false;
        }
        pos += length;
        if (nextFree < kMaxCodes) {
            table->prefix[nextFree] = static_cast<std::uint16_t>(old);
            table->suffix[nextFree] = firstChar;
            table->first[nextFree] = table->first[old];
            table->length[nextFree] = static_cast<std::uint16_t>(table->length[old] + 1);
            ++nextFree;
            if (nextFree == limit && codeSize < 12) {
                ++codeSize;
                limit <<= 1;
            }
        }
        old = code;
    }
}

void readColourTable(ByteSource& in, GifPicture& picture, unsigned entries) {
    if (picture.colours < entries) {
        picture.colours = static_cast<std::uint16_t>(entries);
        picture.palette.fill(0);
    }
    in.read(picture.palette.data(), entries * 3);
    picture.hasPalette = true;
}

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }

}  // namespace

bool DecodeGifImage(std::span<const std::uint8_t> file, std::size_t& pos, std::uint8_t* pixels,
                    std::uint32_t width, std::uint32_t height, bool interlaced) {
    if (pos >= file.size()) return false;
    const int minCodeSize = file[pos++];
    if (minCodeSize < 2 || minCodeSize > 9) return false;
    SubBlockBits bits(file, pos);
    const std::size_t count = std::size_t(width) * height;
    bool complete;
    if (!interlaced) {
        complete = decodeStream(bits, minCodeSize, pixels, count);
    } else {
        // Decode in stream order, then put the rows where the four passes say.
        std::vector<std::uint8_t> stream(pixels, pixels + count);
        complete = decodeStream(bits, minCodeSize, stream.data(), count);
        static constexpr std::uint32_t kStart[4] = {0, 4, 2, 1};
        static constexpr std::uint32_t kStep[4] = {8, 8, 4, 2};
        std::size_t row = 0;
        for (int pass = 0; pass < 4; ++pass)
            for (std::uint32_t y = kStart[pass]; y < height; y += kStep[pass], ++row)
                std::memcpy(pixels + std::size_t(y) * width, stream.data() + row * width, width);
    }
    pos = bits.skipRest();
    return complete;
}

bool ReadGif(std::span<const std::uint8_t> file, GifPicture& picture, ReadEvents& events,
             std::size_t maxPictureBytes) {
    if (file.size() < 13 || file[0] != 'G' || file[1] != 'I' || file[2] != 'F' || file[12] != 0) return false;
    const std::uint8_t screenPacked = file[10];
    const std::uint8_t background = file[11];
    const unsigned screenColours = 2u << (screenPacked & 7);
    picture.colours = 0;
    ByteSource in(file, 13);
    PixelBudget budget(maxPictureBytes);
    if (screenPacked & 0x80) readColourTable(in, picture, screenColours);

    for (;;) {
        const int block = in.byte();
        if (block == '!') {
            in.byte();  // label
            for (int length; (length = in.byte()) > 0;) in.skip(std::uint32_t(length));
            continue;
        }
        if (block != ',') break;  // the trailer, anything unknown, or the end of the file
        std::uint8_t descriptor[9];
        if (in.read(descriptor, 9) < 9) break;
        const std::uint32_t width = le16(descriptor + 4);
        const std::uint32_t height = le16(descriptor + 6);
        const std::uint8_t packed = descriptor[8];
        if (width == 0 || height == 0) break;  // nothing to show; refused
        const std::uint64_t bytes = std::uint64_t(width) * height;
        auto pixels = budget.alloc(bytes);
        if (!pixels) {
            events.error(RudError::MemoryImage, static_cast<std::uint32_t>(bytes));
            break;
        }
        picture.pixels = std::move(*pixels);
        picture.hasPixels = true;
        picture.width = static_cast<std::uint16_t>(width);
        picture.height = static_cast<std::uint16_t>(height);
        if (background != 0) std::fill(picture.pixels.begin(), picture.pixels.end(), background);
        unsigned colours = screenColours;
        if (packed & 0x80) {
            colours = 2u << (packed & 7);
            readColourTable(in, picture, colours);
        }
        events.dimensions(static_cast<int>(width), static_cast<int>(height), static_cast<int>(colours));
        std::size_t pos = in.pos();
        DecodeGifImage(file, pos, picture.pixels.data(), width, height, (packed & 0x40) != 0);
        in.seek(pos);
    }
    return true;
}

namespace {

// Twice the 4096 codes, a power of two: the table is at most half full, so linear probes stay
// short and always end at an empty slot.
constexpr std::uint32_t kHashSize = 8192;

// Packs codes least significant bit first and cuts them into sub-blocks.
class CodePacker {
public:
    explicit CodePacker(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(int code, int size) {
        // The window is emitted once 254 complete bytes wait, so a sub-block holds 254 or 255.
        if (bytes_ >= 254) [[unlikely]]
            emit(bytes_);
        acc_ |= std::uint32_t(code) << bits_;
        bits_ += size;
        while (bits_ >= 8) {
            window_[bytes_++] = static_cast<std::uint8_t>(acc_);
            acc_ >>= 8;
            bits_ -= 8;
        }
    }

    // The bytes that hold bits, in sub-blocks of at most 255 bytes, then the empty one.
    void finish() {
        if (bits_ > 0) {
            window_[bytes_++] = static_cast<std::uint8_t>(acc_);
            acc_ = 0;
            bits_ = 0;
        }
        while (bytes_ > 0) emit(std::min<std::size_t>(bytes_, 255));
        out_.push_back(0);
    }

private:
    [[gnu::noinline]] void emit(std::size_t n) {
        out_.push_back(static_cast<std::uint8_t>(n));
        out_.insert(out_.end(), window_, window_ + n);
        std::memmove(window_, window_ + n, bytes_ - n);
        bytes_ -= n;
    }

    std::vector<std::uint8_t>& out_;
    std::uint8_t window_[264] = {};
    std::size_t bytes_ = 0;
    std::uint32_t acc_ = 0;
    int bits_ = 0;
};

}  // namespace

void EncodeGifImage(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out) {
    constexpr int kClear = 256, kEnd = 257, kFirstFree = 258;
    out.push_back(8);
    CodePacker packer(out);
    // One word per slot: the string's key (prefix code and character, 20 bits) above its code
    // (12 bits; 0 marks an empty slot, as no string gets a code below kFirstFree). Four bytes a
    // slot keep the whole table in the first-level cache.
    std::vector<std::uint32_t> table(kHashSize, 0);
    int codeSize = 9, limit = 512, nextFree = kFirstFree;
    packer.put(kClear, codeSize);
    if (count == 0) {
        packer.put(kEnd, codeSize);
        packer.finish();
        return;
    }
    int string = pixels[0];
    // The pump runs between slices, so that the loop over a slice calls nothing and keeps its
    // state in registers.
    constexpr std::size_t kSlice = 0x10000;
    for (std::size_t start = 1; start < count; start += kSlice) {
        if (start > 1) PumpMessages();
        const std::size_t end = std::min(count, start + kSlice);
        for (std::size_t i = start; i < end; ++i) {
            const int c = pixels[i];
            const std::uint32_t key = std::uint32_t(string) << 8 | std::uint32_t(c);
            std::uint32_t h = (key * 0x9E3779B1u) >> 19;  // the top 13 bits: below kHashSize
            bool found = false;
            for (;;) {
                const std::uint32_t slot = table[h];
                if (slot == 0) break;
                if (slot >> 12 == key) {
                    found = true;
                    break;
                }
                h = (h + 1) & (kHashSize - 1);
            }
            if (found) {
                string = static_cast<int>(table[h] & 0xFFF);
                continue;
            }
            packer.put(string, codeSize);
            const int k = nextFree;
            if (k <= 4095) {
                table[h] = key << 12 | static_cast<std::uint32_t>(k);
                ++nextFree;
            }
            if (k == limit) {
                if (codeSize < 12) {
                    ++codeSize;
                    limit <<= 1;
                } else {
                    packer.put(kClear, codeSize);
                    codeSize = 9;
                    limit = 512;
                    nextFree = kFirstFree;
                    std::fill(table.begin(), table.end(), 0u);
                }
            }
            string = c;
        }
    }
    packer.put(string, codeSize);
    packer.put(kEnd, codeSize);
    packer.finish();
}

unsigned GifTableSize(unsigned colours) {
    if (colours == 0) return 0;
    unsigned size = 2;
    while (size < colours && size < 256) size <<= 1;
    return size;
}

std::vector<std::uint8_t> WriteGif(std::uint16_t width, std::uint16_t height, std::uint16_t colours,
                                   std::span<const std::uint8_t, 768> palette, const std::uint8_t* pixels) {
    const unsigned table = GifTableSize(colours);
    std::uint8_t packed = 0;
    if (table >= 2) {
        unsigned log2 = 0;
        while ((1u << log2) < table) ++log2;
        packed = static_cast<std::uint8_t>(0x80 + (log2 - 1));
    }
    ByteSink sink;
    auto& out = sink.bytes();
    out.reserve(13 + table * 3 + 10 + std::size_t(width) * height / 2 + 64);
    for (char c : {'G', 'I', 'F', '8', '7', 'a'}) sink.put(static_cast<std::uint8_t>(c));
    sink.le16(width);
    sink.le16(height);
    sink.put(packed);
    sink.put(0);
    sink.put(0);
    if (table) sink.put(palette.first(table * 3));
    sink.put(',');
    sink.le16(0);
    sink.le16(0);
    sink.le16(width);
    sink.le16(height);
    sink.put(static_cast<std::uint8_t>(packed & 7));
    EncodeGifImage(pixels, std::size_t(width) * height, out);
    sink.put(';');
    return std::move(out);
}

}  // namespace pixmill::rudad
