/*
 * Reports, counts and sums the errors of a rud_ad run, and gives it file helpers. A table of ten
 * records, indexed by the RudError value, holds each error's message, the kind of argument printed
 * after it, and the sums it counts in. Every report increments a per-error counter in file-level
 * state. SumErrors folds these counters into memory, file-I/O and total sums, and ResetErrorCounts
 * must clear them at the start of each run. Name helpers add a default extension or cut one off.
 * Bulk reads and writes move 65535-byte portions, with PumpMessages between them. ByteSource reads
 * big-endian values from a byte span.
 */
#include "pixmill/bridge/rud_ad_files.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "pixmill/runtime/output.h"

namespace pixmill::rudad {
namespace {

enum class ArgumentKind : std::uint8_t { None, Signed, Unsigned, Text };
// Bit flags combined with `|`, so one record can add to several sums.
enum Sum : std::uint8_t { CountsNowhere = 0, Memory = 1, FileIo = 2, Total = 4 };

struct ErrorRecord {
    const char* message;
    ArgumentKind argument;
    std::uint8_t sums;
};

// Entries must stay in RudError order, because recordOf indexes this table by the enum's numeric
// value. The first entry counts in no sum, so internal conversion errors are counted per error but
// never reach the total.
constexpr std::array<ErrorRecord, 10> kRecords = {{
    {"internal format conversion error", ArgumentKind::None, CountsNowhere},
    {"Unable to obtain memory for colors", ArgumentKind::Unsigned, Memory | Total},
    {"invalid DESTINATION choice: ", ArgumentKind::Text, Total},
    {"Unable to obtain memory for filename", ArgumentKind::Unsigned, Memory | Total},
    {"Unable to open", ArgumentKind::Text, FileIo | Total},
    {"Unable to obtain memory for image", ArgumentKind::Unsigned, Memory | Total},
    {"Unknown FORM type", ArgumentKind::Text, Total},
    {"Unable to obtain memory for object creation", ArgumentKind::Unsigned, Memory | Total},
    {"invalid SOURCE choice: ", ArgumentKind::Text, Total},
    {"Unable to obtain memory for workspace", ArgumentKind::Unsigned, Memory | Total},
}};

// The counts of the current call; a call starts by resetting them.
std::array<int, kRecords.size()> g_counts{};

const ErrorRecord& recordOf(RudError error) { return kRecords[static_cast<std::size_t>(error)]; }

void reportStart(RudError error) {
    ++g_counts[static_cast<std::size_t>(error)];
    ToolPrintf("*** ERROR - ");
    const char* message = recordOf(error).message;
    if (message) ToolPrintf("%s ", message);
}

// Returns the index just past the last '/', or 0 when there is none. For "dir/pic.gif" it returns
// 4. Only '/' separates directories here.
std::size_t ownNameStart(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

void ResetErrorCounts() { g_counts.fill(0); }

int ErrorCount(RudError error) { return g_counts[static_cast<std::size_t>(error)]; }

void ReportError(RudError error) {
    reportStart(error);
    ToolPrintf(" ***\n\n");
}

// The number is printed as signed or unsigned according to the record. For None and Text records
// it is not printed at all.
void ReportError(RudError error, std::uint32_t number) {
    reportStart(error);
    switch (recordOf(error).argument) {
    case ArgumentKind::Signed: ToolPrintf("%d", static_cast<std::int32_t>(number)); break;
    case ArgumentKind::Unsigned: ToolPrintf("%u", number); break;
    default: break;
    }
    ToolPrintf(" ***\n\n");
}

void ReportError(RudError error, std::string_view text) {
    reportStart(error);
    // The text is printed only for records declared to take text; other records show only their
    // message.
    if (recordOf(error).argument == ArgumentKind::Text) ToolPrintf("%s", text);
    ToolPrintf(" ***\n\n");
}

ErrorSums SumErrors() {
    ErrorSums sums;
    for (std::size_t i = 0; i < kRecords.size(); ++i) {
        if (kRecords[i].sums & Memory) sums.memory += g_counts[i];
        if (kRecords[i].sums & FileIo) sums.fileIo += g_counts[i];
        if (kRecords[i].sums & Total) sums.total += g_counts[i];
    }
    return sums;
}

std::optional<std::vector<std::uint8_t>> AllocBytes(std::uint64_t bytes, std::size_t limit) {
    // The limit is tested before the cast, so a 64-bit count too large for size_t never reaches
    // the narrowing conversion. The buffer is zero-filled, and a failed allocation gives nullopt.
    if (bytes > limit) return std::nullopt;
    try {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::string NameWithDefault(std::string_view name, std::string_view extension) {
    std::string full(name);
    // The dot is looked for only in the last path component. "dir.v/pic" gets the extension
    // appended, while "pic.gif" is kept as given.
    if (name.substr(ownNameStart(name)).find('.') == std::string_view::npos) full += extension;
    return full;
}

std::string OutputBaseName(std::string_view argument) {
    const std::size_t start = ownNameStart(argument);
    // Cuts at the first dot of the last component: "dir/pic.tar.gz" gives "dir/pic". With no dot,
    // `dot` is npos and the whole argument is kept.
    const std::size_t dot = argument.find('.', start);
    return std::string(argument.substr(0, dot));
}

FileHandle OpenWithDefault(std::string_view name, std::string_view extension, bool report, OpenMode mode) {
    const std::string full = NameWithDefault(name, extension);
    // The old name buffer held 259 characters; a longer name is refused like one that cannot
    // be opened, rather than cut into the name of some other file.
    FileHandle file;
    // A name with an embedded NUL is refused, because c_str() would open only the part before it.
    if (full.size() < kNameBufferSize && full.find('\0') == std::string::npos) {
        if (mode == OpenMode::Read) {
            file.reset(std::fopen(full.c_str(), "rb"));
        } else {
            // Writing creates or truncates the file with mode 0666, which the process umask
            // narrows. If fdopen fails, the descriptor is closed so it is not leaked.
            const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd >= 0) {
                file.reset(::fdopen(fd, "wb"));
                if (!file) ::close(fd);
            }
        }
    }
    // The report shows the name after the default extension was added.
    if (!file && report) ReportError(RudError::UnableToOpen, full);
    return file;
}

namespace {
constexpr std::size_t kPortion = 65535;
}

std::optional<std::vector<std::uint8_t>> ReadBig(std::FILE* file) {
    std::vector<std::uint8_t> bytes;
    try {
        for (;;) {
            PumpMessages();
            const std::size_t have = bytes.size();
            // The buffer grows by one portion and shrinks back to what was actually read. For a
            // 100000-byte file, the first read gets 65535 bytes and the second gets 34465. That
            // second read is short, so the loop stops.
            bytes.resize(have + kPortion);
            const std::size_t got = std::fread(bytes.data() + have, 1, kPortion, file);
            bytes.resize(have + got);
            if (got < kPortion) break;
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // A short read means either end of file or an error. ferror tells the two apart, and an error
    // discards everything read.
    if (std::ferror(file)) return std::nullopt;
    return bytes;
}

bool WriteBig(std::FILE* file, std::span<const std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        PumpMessages();
        const std::size_t portion = std::min(kPortion, bytes.size() - done);
        if (std::fwrite(bytes.data() + done, 1, portion, file) != portion) return false;
        done += portion;
    }
    // The flush makes errors in buffered bytes show up in this result.
    return std::fflush(file) == 0;
}

std::size_t ByteSource::read(std::uint8_t* to, std::size_t n) {
    // Copies at most what remains, so a read near the end returns a short count, and 0 at the end.
    const std::size_t count = std::min(n, left());
    if (count) std::copy_n(data_.data() + pos_, count, to);
    pos_ += count;
    return count;
}

bool ByteSource::be16(std::uint32_t& v) {
    if (left() < 2) {
        // When fewer than two bytes remain, the position moves to the end, so every later read
        // also fails.
        pos_ = data_.size();
        return false;
    }
    v = std::uint32_t(data_[pos_]) << 8 | data_[pos_ + 1];
    pos_ += 2;
    return true;
}

bool ByteSource::be32(std::uint32_t& v) {
    std::uint32_t high, low;
    // Built from two 16-bit halves: bytes 12 34 56 78 give 0x12345678. If the second half is
    // short, the position ends at the end and `v` is left unchanged.
    if (!be16(high) || !be16(low)) return false;
    v = high << 16 | low;
    return true;
}

}  // namespace pixmill::rudad
