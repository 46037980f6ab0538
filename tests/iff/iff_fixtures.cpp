/*
 * Builds big-endian IFF byte sequences for the tests and gives them descriptors to be read from or
 * written to. Stream appends fields to its byte vector and returns itself, so chunk, form and cat
 * nest when one Stream's bytes become another's contents, and the chunk helpers build on them.
 * FileHandle holds a read-write descriptor on a temporary file, PipeHandle the two ends of a pipe,
 * and each closes what it still holds when destroyed. Get32 reads a 32-bit field back out of built
 * bytes for checks.
 */
#include "tests/iff/iff_fixtures.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "pixmill/iff/imag.h"

namespace pixmill::testing {

Stream& Stream::raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
}

Stream& Stream::chunk(const char (&text)[5], const Bytes& data) {
    // The length field counts the data only, never the pad; 5 data bytes give "ABCD", 5, the data,
    // then one zero, 14 bytes in all.
    id(text).u32(static_cast<std::uint32_t>(data.size())).raw(data);
    if (data.size() & 1) u8(0);
    return *this;
}

Stream& Stream::form(const char (&type)[5], const Bytes& contents) {
    // The size counts the 4-byte type plus the contents, so empty contents give size 4 and 12
    // bytes in all.
    id("FORM").u32(static_cast<std::uint32_t>(contents.size() + 4)).id(type).raw(contents);
    if (contents.size() & 1) u8(0);
    return *this;
}

Stream& Stream::cat(const char (&type)[5], const Bytes& contents) {
    // Unlike chunk and form, no pad byte is added after odd contents.
    return id("CAT ").u32(static_cast<std::uint32_t>(contents.size() + 4)).id(type).raw(contents);
}

Stream& Stream::extended(double v) {
    std::uint8_t b[10];
    DoubleToExtended(v, b);
    return raw(b, 10);
}

Bytes CommChunk(unsigned channels, std::uint32_t frames, unsigned bits, double rate) {
    return Stream().chunk("COMM", Stream().u16(channels).u32(frames).u16(bits).extended(rate));
}

Bytes SoundChunk(const char (&id)[5], std::uint32_t soundBytes) {
    // The first 8 data bytes are the zero offset and block size, and the sound bytes after them
    // are filled with 0x55, so the chunk size is 8 + soundBytes.
    Bytes data = Stream().u32(0).u32(0);
    data.resize(8 + soundBytes, 0x55);
    return Stream().chunk(id, data);
}

Bytes IhdrChunk(unsigned width, unsigned lineSize, unsigned height, unsigned type, unsigned bits,
                unsigned dyuvKind, unsigned y, unsigned u, unsigned v) {
    return Stream().chunk("IHDR", Stream().u16(width).u16(lineSize).u16(height).u16(type).u16(bits)
                                      .u8(dyuvKind).u8(y).u8(u).u8(v));
}

FileHandle::FileHandle(const Bytes& bytes) {
    std::FILE* file = std::tmpfile();
    if (!file) throw std::runtime_error("tmpfile failed");
    // The descriptor is duplicated so it stays open after the FILE is closed on the next line.
    fd_ = ::dup(fileno(file));
    std::fclose(file);
    if (!bytes.empty() && ::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write failed");
    ::lseek(fd_, 0, SEEK_SET);
}

FileHandle::~FileHandle() { ::close(fd_); }

Bytes FileHandle::contents() const {
    // This leaves the file offset at the end; pread below reads from offset 0 without moving it.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    Bytes out(static_cast<std::size_t>(end));
    if (::pread(fd_, out.data(), out.size(), 0) != end) throw std::runtime_error("pread failed");
    return out;
}

PipeHandle::PipeHandle() {
    if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
}

// The bytes are written before any reader exists, so they must fit in the pipe's buffer.
PipeHandle::PipeHandle(const Bytes& bytes) : PipeHandle() {
    if (!bytes.empty() && ::write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("pipe write failed");
    ::close(fds_[1]);
    fds_[1] = -1;
}

PipeHandle::~PipeHandle() {
    for (int fd : fds_)
        if (fd >= 0) ::close(fd);
}

Bytes PipeHandle::drain() {
    // The writing end is closed first, so the read loop ends at end of file instead of blocking.
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
    Bytes out;
    std::uint8_t buffer[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
    return out;
}

std::uint32_t Get32(const Bytes& b, std::size_t at) { return IffGet32(b.data() + at); }

}  // namespace pixmill::testing
