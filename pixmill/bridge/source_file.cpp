/*
 * Wraps a C stdio stream opened in binary mode. measure() seeks to the end to learn the size and
 * then back to the start, and read() copies byte ranges clipped to that size into the caller's
 * vector. An allocation failure is flagged apart from I/O errors. The destructor closes the
 * stream.
 */
#include "pixmill/bridge/source_file.h"

#include <algorithm>
#include <exception>
#include <sys/types.h>

namespace pixmill {

SourceFile::~SourceFile() { close(); }

bool SourceFile::open(const char* name) {
    close();
    file_ = std::fopen(name, "rb");
    return file_ != nullptr;
}

bool SourceFile::measure(bool& seekedToEnd) {
    seekedToEnd = false;
    if (!file_ || fseeko(file_, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file_);
    if (end < 0) return false;
    seekedToEnd = true;
    if (fseeko(file_, 0, SEEK_SET) != 0) return false;
    size_ = static_cast<std::uint64_t>(end);
    return true;
}

bool SourceFile::read(std::uint64_t offset, std::uint64_t count, std::vector<std::uint8_t>& out) {
    out.clear();
    outOfMemory_ = false;
    if (!file_) return false;
    // size_ stays 0 until measure succeeds, so any read before that gives an empty vector and
    // true.
    if (offset >= size_) return true;
    count = std::min(count, size_ - offset);
    try {
        // A count too large to allocate is caught here, so it sets outOfMemory_ instead of
        // throwing to the caller.
        out.resize(static_cast<std::size_t>(count));
    } catch (const std::exception&) {  // bad_alloc, length_error
        outOfMemory_ = true;
        return false;
    }
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    const std::size_t got = std::fread(out.data(), 1, out.size(), file_);
    out.resize(got);
    return !std::ferror(file_);
}

bool SourceFile::close() {
    if (!file_) return true;
    const int result = std::fclose(file_);
    file_ = nullptr;
    return result == 0;
}

}  // namespace pixmill
