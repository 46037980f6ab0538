// Arbitrary bytes as an IFF file: the walk over its forms, the IMAG and AIFF header readers,
// the data reads after them, the IMAG writer fed with whatever header was read, and the
// formdump tool over the same file. Seekable files and pipes take different paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "pixmill/iff/iff.h"
#include "pixmill/iff/imag.h"
#include "pixmill/inspector/inspector_output.h"
#include "pixmill/runtime/frame.h"

namespace {

using namespace pixmill;

// Pipes hold this much without a reader.
constexpr std::size_t kPipeLimit = 60000;

void drainChunk(IffContext& context) {
    std::uint8_t buffer[4096];
    for (int i = 0; i < 64; ++i)
        if (IffReadData(context, buffer, sizeof buffer) <= 0) return;
}

void rewrite(const ImagHeader& header, std::int64_t size) {
    const int out = memfd_create("iff-out", 0);
    if (out < 0) return;
    if (IffContextPtr writer = IffOpen(out, kIffOutput, kIdImag)) {
        const auto dataSize = static_cast<std::uint32_t>(size < 0 ? 0 : size > 65536 ? 65536 : size);
        if (ImagWriteHeader(*writer, header, dataSize) == 0 && dataSize != 0) {
            std::vector<std::uint8_t> data(dataSize, 0x5A);
            IffWriteData(*writer, data.data(), dataSize);
            IffEndChunk(*writer);
        }
        IffClose(writer);
    }
    ::close(out);
}

void walk(int fd) {
    IffContextPtr context = IffOpen(fd, kIffInput, 0);
    if (!context) return;
    ImagHeader imag;  // reused across forms, as formdump does
    for (;;) {
        const IffForm form = IffNextForm(*context);
        if (!form.found()) break;
        if (form.type == kIdImag) {
            const std::int64_t size = ImagReadHeader(*context, &imag);
            if (size < 0) break;
            drainChunk(*context);
            rewrite(imag, size);
        } else if (form.type == kIdAiff) {
            AiffHeader header;
            if (AiffReadHeader(*context, &header) < 0) break;
            drainChunk(*context);
        }
    }
    IffClose(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int file = memfd_create("iff-in", 0);
    if (file < 0) return 0;
    if (size && ::write(file, data, size) != static_cast<ssize_t>(size)) {
        ::close(file);
        return 0;
    }
    ::lseek(file, 0, SEEK_SET);
    walk(file);

    // formdump over the same bytes by name (it opens the file itself).
    std::string command = "/proc/self/fd/" + std::to_string(file);
    RunToolExport(FormdumpMain, "formdump", command.data());
    ::close(file);

    if (size <= kPipeLimit) {
        int fds[2];
        if (::pipe(fds) == 0) {
            if (size) (void)!::write(fds[1], data, size);
            ::close(fds[1]);
            walk(fds[0]);
            ::close(fds[0]);
        }
    }
    return 0;
}
