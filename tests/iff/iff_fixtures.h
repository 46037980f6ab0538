// IFF byte streams made in code, and handles to read them from or write them to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixmill/iff/iff.h"

namespace pixmill::testing {

using Bytes = std::vector<std::uint8_t>;

// Appends big-endian fields: Stream().id("CAT ").u32(16).id("IMAG") ...
class Stream {
public:
    Stream& id(const char (&text)[5]) { return raw(text, 4); }
    Stream& u8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); return *this; }
    Stream& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Stream& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Stream& raw(const void* data, std::size_t n);
    Stream& raw(const Bytes& data) { return raw(data.data(), data.size()); }
    Stream& zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); return *this; }
    // A chunk with its data and, for an odd size, the pad byte.
    Stream& chunk(const char (&text)[5], const Bytes& data);
    // A FORM around the given contents (size = 4 + contents), padded to even after them.
    Stream& form(const char (&type)[5], const Bytes& contents);
    Stream& cat(const char (&type)[5], const Bytes& contents);
    // The 80-bit sample rate of a COMM chunk.
    Stream& extended(double v);

    const Bytes& bytes() const { return bytes_; }
    operator const Bytes&() const { return bytes_; }

private:
    Bytes bytes_;
};

Bytes CommChunk(unsigned channels, std::uint32_t frames, unsigned bits, double rate);
// An SSND (or APCM) chunk with data offset 0, block size 0 and that many sound bytes.
Bytes SoundChunk(const char (&id)[5], std::uint32_t soundBytes);
Bytes IhdrChunk(unsigned width, unsigned lineSize, unsigned height, unsigned type, unsigned bits,
                unsigned dyuvKind = 0, unsigned y = 0, unsigned u = 0, unsigned v = 0);

// A read-write handle on a temporary file holding the bytes, positioned at its start.
class FileHandle {
public:
    explicit FileHandle(const Bytes& bytes = {});
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }
    Bytes contents() const;  // the whole file as it is now

private:
    int fd_ = -1;
};

// A pipe. Reading: the bytes are in it and the writing end is closed. Writing: drain() closes
// the writing end and returns what arrived. Holds up to the pipe's buffer (64 KB).
class PipeHandle {
public:
    PipeHandle();
    explicit PipeHandle(const Bytes& bytes);
    ~PipeHandle();
    PipeHandle(const PipeHandle&) = delete;
    PipeHandle& operator=(const PipeHandle&) = delete;
    int readFd() const { return fds_[0]; }
    int writeFd() const { return fds_[1]; }
    Bytes drain();

private:
    int fds_[2] = {-1, -1};
};

std::uint32_t Get32(const Bytes& b, std::size_t at);

}  // namespace pixmill::testing
