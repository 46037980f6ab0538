// A source file read in bounded pieces: its size first, then the byte ranges a reader needs,
// each no longer than what the file holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace pixmill {

class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Opens for reading without text translation.
    bool open(const char* name);
    // Finds the size by moving to the end and back to the start; false when either move fails
    // (`seekedToEnd` tells which).
    bool measure(bool& seekedToEnd);
    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes from `offset` (cut at the end of the file) into `out`, which is
    // resized to what was read. False on a read error or when the memory is not there
    // (then outOfMemory() is true).
    bool read(std::uint64_t offset, std::uint64_t count, std::vector<std::uint8_t>& out);
    bool outOfMemory() const { return outOfMemory_; }

    // Closes the file; false when closing fails.
    bool close();

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    bool outOfMemory_ = false;
};

}  // namespace pixmill
