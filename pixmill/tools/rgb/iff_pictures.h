// What rgbcut and scalergb share: the file handles under their IFF contexts, and one RGB888
// picture read from an IMAG FORM.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "pixmill/iff/imag.h"
#include "pixmill/runtime/memory.h"

namespace pixmill {

// A low-level file handle that is closed when the tool ends, however it ends.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // The result of closing it.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_ = -1;
};

inline FileHandle OpenForRead(const char* name) { return FileHandle(::open(name, O_RDONLY)); }
inline FileHandle OpenForWrite(const char* name) { return FileHandle(::open(name, O_RDWR | O_CREAT | O_TRUNC, 0666)); }

// Makes sure the block holds size bytes: kept when large enough, else given back and taken anew.
inline bool EnsureBlock(ToolBlock& block, std::uint64_t size) {
    if (size + kToolAllocSpare <= block.size() && block) return true;
    if (size > 0xFFFFFFFFu - kToolAllocSpare) return false;
    ToolFree(block);
    block = ToolAlloc(std::uint32_t(size));
    return bool(block);
}

// Bytes of an RGB888 picture's pixels, in wide arithmetic.
inline std::uint64_t Rgb888Bytes(std::uint64_t width, std::uint64_t height) { return 3 * width * height; }

}  // namespace pixmill
