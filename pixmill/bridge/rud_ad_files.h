// What every rud_ad format handler shares: the counted error reports, opening a file with the
// type's default extension, and buffered output.
//
// The readers take a whole file into memory and decode from that buffer; the writers build a
// file in memory and write it in 64 KB portions. Both pump the caller's messages as they go.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixmill::rudad {

// The error classes, in the order of their table; each counts how often it was reported in
// the current call.
enum class RudError {
    InternalConversion,  // "internal format conversion error" (printed, never counted)
    MemoryColors,
    InvalidDestination,
    MemoryFilename,
    UnableToOpen,
    MemoryImage,
    UnknownFormType,
    MemoryObject,
    InvalidSource,
    MemoryWorkspace,
};

void ResetErrorCounts();
int ErrorCount(RudError error);
// "*** ERROR - <message> <argument> ***\n\n", counted.
void ReportError(RudError error);
void ReportError(RudError error, std::uint32_t number);
void ReportError(RudError error, std::string_view text);

struct ErrorSums {
    int memory = 0;
    int fileIo = 0;
    int total = 0;
};
ErrorSums SumErrors();

// Pixel buffers are refused above this size, as a failed allocation would be: a 16-bit width
// and height can ask for 4 GB, and a header must not be able to make us take that.
inline constexpr std::size_t kMaxPictureBytes = std::size_t(256) << 20;

// A zero-filled buffer of that many bytes, or nothing when it is over the limit or the memory
// is not there.
std::optional<std::vector<std::uint8_t>> AllocBytes(std::uint64_t bytes, std::size_t limit = kMaxPictureBytes);

// The pixel buffers of one file: each at most `limit` bytes, and all of them together at most
// twice that, so that a file of many small image headers cannot make the reader clear
// gigabytes one picture after the other.
class PixelBudget {
public:
    explicit PixelBudget(std::size_t limit) : limit_(limit), left_(std::uint64_t(limit) * 2) {}
    std::optional<std::vector<std::uint8_t>> alloc(std::uint64_t bytes) {
        if (bytes > left_) return std::nullopt;
        auto buffer = AllocBytes(bytes, limit_);
        if (buffer) left_ -= bytes;
        return buffer;
    }

private:
    std::size_t limit_;
    std::uint64_t left_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

enum class OpenMode { Read, Create };

// Names are limited to this many characters, the default extension included.
inline constexpr std::size_t kNameBufferSize = 260;

// The name with the default extension appended when the file's own name (after the last "/")
// holds no "." — a dotted directory does not count.
std::string NameWithDefault(std::string_view name, std::string_view extension);
// Opens (Read) or creates/truncates (Create) the file; on failure reports "Unable to open"
// with the complete name when `report` is set, and gives null.
FileHandle OpenWithDefault(std::string_view name, std::string_view extension, bool report, OpenMode mode);

// The rest of the file from its current position, read in 64 KB portions.
std::optional<std::vector<std::uint8_t>> ReadBig(std::FILE* file);
// Writes in 64 KB portions; false when a write fell short.
bool WriteBig(std::FILE* file, std::span<const std::uint8_t> bytes);

// The name a file argument is written under: cut at the first "." of the file's own name (not
// of a directory in its path); the handler's default extension is added when it is opened.
std::string OutputBaseName(std::string_view argument);

// Bytes of a file being built, in order; the writers append to it and hand it to WriteBig.
class ByteSink {
public:
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    void put(std::uint8_t byte) { bytes_.push_back(byte); }
    void put(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void putId(const char* fourCc) { put({reinterpret_cast<const std::uint8_t*>(fourCc), 4}); }
    void be16(std::uint32_t v) {
        put(std::uint8_t(v >> 8));
        put(std::uint8_t(v));
    }
    void be32(std::uint32_t v) {
        be16(v >> 16);
        be16(v & 0xFFFF);
    }
    void le16(std::uint32_t v) {
        put(std::uint8_t(v));
        put(std::uint8_t(v >> 8));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reading from a file held in memory: every read is bounded by the buffer, and the end of the
// data reads as -1.
class ByteSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> data, std::size_t pos = 0) : data_(data), pos_(pos) {}
    int byte() { return pos_ < data_.size() ? data_[pos_++] : -1; }
    std::size_t left() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t pos() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }
    void skip(std::uint64_t n) { pos_ = n >= left() ? data_.size() : pos_ + std::size_t(n); }
    // Copies up to n bytes; gives the number copied.
    std::size_t read(std::uint8_t* to, std::size_t n);
    bool be16(std::uint32_t& v);
    bool be32(std::uint32_t& v);
    std::span<const std::uint8_t> data() const { return data_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// What a reader tells its handler while it reads: progress lines and reports.
class ReadEvents {
public:
    virtual ~ReadEvents() = default;
    // "width (%d) x height (%d)" and, when third >= 0, the format's third value.
    virtual void dimensions(int /*width*/, int /*height*/, int /*third*/) {}
    virtual void error(RudError /*error*/, std::uint32_t /*number*/) {}
    virtual void error(RudError /*error*/, std::string_view /*text*/) {}
};

}  // namespace pixmill::rudad
