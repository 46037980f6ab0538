/*
 * Implements the IFF stream layer on a raw POSIX file descriptor. At the bottom are chunked read
 * and write loops. Above them, an IffContext tracks the file offset and the running byte counts of
 * the CAT, the current FORM and the current chunk, and every public call moves those counts in
 * step with the bytes it transfers. Input reads the group header at open, then IffNextForm steps
 * from FORM to FORM, skipping by seek or, on a pipe, by reading, and IffReadData reads inside the
 * chunk a form reader made current. Output writes a CAT with an open size, then forms and chunks.
 * Open sizes are patched by seeking back to recorded size offsets and returning to
 * context.position, so position must always equal the real file offset.
 */
#include "pixmill/iff/iff.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pixmill {
namespace {

// One transfer fits the old 16-bit read and write counts; kept so that huge buffers move in
// the same portions everywhere.
constexpr std::uint32_t kPortion = 32000;
// Size of the stack scrap buffer IffSkip reads into when the handle cannot seek.
constexpr std::uint32_t kSkipPortion = 1024;

// Lets an error path be written as a single return fail(code), with the code left in errno.
int fail(int code) {
    errno = code;
    return -1;
}

// Reads until count bytes are in or the handle gives 0 or an error. `failed` tells a read
// error apart from a plain end of file.
std::int64_t readBytes(int handle, void* buffer, std::uint64_t count, bool& failed) {
    // Cleared first, so the caller can test it after any return, including a count of 0.
    failed = false;
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::uint64_t done = 0;
    while (done < count) {
        // Each call asks for at most 32000 bytes; for example, 70000 bytes go as 32000, 32000 and
        // 6000.
        const std::size_t portion = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kPortion));
        const ssize_t got = ::read(handle, p + done, portion);
        // A read interrupted by a signal is retried instead of being taken for an error or for the
        // end of the file.
        if (got < 0 && errno == EINTR) continue;
        // 0 is the end of the file and a negative result is an error; both stop the loop, and the
        // partial count is still returned.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        done += static_cast<std::uint64_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t writeBytes(int handle, const void* buffer, std::uint64_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::uint64_t done = 0;
    while (done < count) {
        const std::size_t portion = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kPortion));
        const ssize_t put = ::write(handle, p + done, portion);
        if (put < 0 && errno == EINTR) continue;
        // An error or a zero-byte write stops the transfer.
        if (put <= 0) break;
        done += static_cast<std::uint64_t>(put);
        // A short write also ends the loop instead of retrying the rest, so the caller sees a
        // count below what it asked for.
        if (static_cast<std::size_t>(put) < portion) break;
    }
    return static_cast<std::int64_t>(done);
}

// A write that came back short without an error of its own (a full disk does that) still
// needs a reason in errno for the caller's message.
int writeAll(int handle, const void* buffer, std::uint64_t count) {
    // errno is cleared so that, after a short write, the code can tell whether write itself gave a
    // reason.
    errno = 0;
    if (writeBytes(handle, buffer, count) == static_cast<std::int64_t>(count)) return 0;
    if (errno == 0) errno = ENOSPC;
    return -1;
}

int writeZeros(int handle, std::int64_t count) {
    // Zeros go out in pieces of at most 256 bytes from one static buffer, so any count needs no
    // allocation.
    static constexpr std::array<std::uint8_t, 256> zeros{};
    while (count > 0) {
        const auto n = static_cast<std::uint64_t>(std::min<std::int64_t>(count, zeros.size()));
        if (writeAll(handle, zeros.data(), n) < 0) return -1;
        count -= static_cast<std::int64_t>(n);
    }
    return 0;
}

int seekTo(int handle, std::int64_t offset) {
    // A negative target is refused with EINVAL before lseek sees it, since callers compute offsets
    // by arithmetic.
    if (offset < 0) return fail(EINVAL);
    return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? -1 : 0;
}

// Writes a 32-bit size at an offset of the file and comes back to the context's position.
int patchSize(IffContext& context, std::int64_t at, std::int64_t value) {
    // The size field is 32 bits, so a larger count fails with EFBIG instead of being truncated; a
    // CAT count of 0x100000004 fails here.
    if (value < 0 || value > 0xFFFFFFFFll) return fail(EFBIG);
    std::uint8_t field[4];
    IffPut32(field, static_cast<std::uint32_t>(value));
    if (seekTo(context.handle, at) < 0) return -1;
    if (writeAll(context.handle, field, 4) < 0) return -1;
    // Returns to the end of the written data so the next write lands where position says. If this
    // seek fails, the offset is left just after the patched field.
    return seekTo(context.handle, context.position);
}

// An open size field maps to kIffOpenLength, and any other is rounded up to even; 13 becomes 14.
std::int64_t lengthOf(std::uint32_t size) { return size == kIffOpenSize ? kIffOpenLength : IffEven(size); }

// Every byte written inside a chunk counts toward the enclosing FORM and CAT alike; chunkCount is
// kept separately by the callers.
void addWritten(IffContext& context, std::int64_t n) {
    context.position += n;
    context.catCount += n;
    context.formCount += n;
}

}  // namespace

// The end-of-file and error cases are merged here; only errno can tell them apart.
std::int64_t IffReadBytes(int handle, void* buffer, std::uint32_t count) {
    bool failed = false;
    return readBytes(handle, buffer, count, failed);
}

std::int64_t IffWriteBytes(int handle, const void* buffer, std::uint32_t count) {
    return writeBytes(handle, buffer, count);
}

// On input the context starts after the 12-byte group header; on output it starts after a freshly
// written CAT header.
IffContextPtr IffOpen(int handle, int mode, IffId type) {
    if (mode != kIffInput && mode != kIffOutput) {
        fail(kIffBadArgument);
        return nullptr;
    }
    auto context = std::make_unique<IffContext>();
    context->handle = handle;
    context->mode = mode;
    // Only ESPIPE marks the handle as a pipe; any other lseek failure leaves it treated as
    // seekable.
    context->notSeekable = ::lseek(handle, 0, SEEK_CUR) < 0 && errno == ESPIPE;

    std::uint8_t header[12];
    if (mode == kIffInput) {
        bool failed = false;
        // An empty or short file fails with kIffNotIff, while a read error keeps the errno the
        // read set.
        if (readBytes(handle, header, sizeof header, failed) < 12) {
            if (!failed) fail(kIffNotIff);
            return nullptr;
        }
        const IffId id = IffGet32(header);
        const std::uint32_t size = IffGet32(header + 4);
        const IffId groupType = IffGet32(header + 8);
        // With a type asked for, only a CAT or FORM of that type passes. With type 0, any
        // identifier passes here and anything other than CAT or FORM is refused below.
        if (type != 0 && ((id != kIdCat && id != kIdForm) || groupType != type)) {
            fail(kIffWrongType);
            return nullptr;
        }
        if (id == kIdCat) {
            context->catType = groupType;
            // The size field sits at offset 4, and the count starts at 4 because the size covers
            // the type word at offsets 8 to 11.
            context->catSizePosition = 4;
            context->catLength = lengthOf(size);
            context->catCount = 4;
        } else if (id == kIdForm) {
            // A bare FORM is marked pending, so the first IffNextForm hands it out without reading
            // another header.
            context->pending = true;
            context->formType = groupType;
            context->formSizePosition = 4;
            context->formLength = lengthOf(size);
            context->formCount = 4;
        } else {
            fail(kIffNotIff);
            return nullptr;
        }
        context->position = 12;
        return context;
    }

    // The CAT is written with an open size; IffClose later patches in catCount.
    IffPut32(header, kIdCat);
    IffPut32(header + 4, kIffOpenSize);
    IffPut32(header + 8, type);
    // On failure the local unique_ptr releases the context and null is returned.
    if (writeAll(handle, header, sizeof header) < 0) return nullptr;
    context->position = 12;
    context->catType = type;
    context->catSizePosition = 4;
    context->catLength = kIffOpenLength;
    context->catCount = 4;
    return context;
}

// The context is released only after a successful patch, so a caller can still inspect it when -1
// comes back.
int IffClose(IffContextPtr& context) {
    if (!context) return fail(kIffBadArgument);
    // Only a file we wrote has a size to patch; an input file is never written to, whatever
    // its CAT header says.
    if (context->mode == kIffOutput && !context->notSeekable && context->catLength == kIffOpenLength) {
        // One FORM holding a 14-byte chunk gives catCount 4 + 12 + 8 + 14 = 38. On a pipe the size
        // stays 0x80000000.
        if (patchSize(*context, context->catSizePosition, context->catCount) < 0) return -1;
    }
    context.reset();
    return 0;
}

int IffSkip(IffContext& context, std::int64_t n) {
    if (context.mode != kIffInput) return fail(kIffReadOnOutput);
    // A pipe can only move forward, so the skip reads and discards the bytes in 1024-byte
    // portions.
    if (context.notSeekable) {
        if (n < 0) return fail(kIffNotSeekable);
        std::uint8_t scrap[kSkipPortion];
        for (std::int64_t left = n; left > 0;) {
            const auto portion = static_cast<std::uint64_t>(std::min<std::int64_t>(left, kSkipPortion));
            bool failed = false;
            // A read error keeps its errno; an early end of the file becomes kIffNotIff.
            if (readBytes(context.handle, scrap, portion, failed) != static_cast<std::int64_t>(portion))
                return failed ? -1 : fail(kIffNotIff);
            left -= static_cast<std::int64_t>(portion);
        }
    } else if (n != 0 && seekTo(context.handle, context.position + n) < 0) {
        return -1;
    }
    // The skipped bytes count in the FORM but not in the current chunk.
    context.position += n;
    context.formCount += n;
    return 0;
}

int IffReadExact(IffContext& context, void* buffer, std::uint32_t count) {
    if (context.mode != kIffInput) return fail(kIffReadOnOutput);
    bool failed = false;
    const std::int64_t got = readBytes(context.handle, buffer, count, failed);
    // Counts grow by what actually arrived, even on a short read, so position keeps matching the
    // file offset.
    context.position += got;
    context.formCount += got;
    if (got == count) return 0;
    // Cut short by the end of the file: the stream is not the IFF it claims to be.
    return failed ? -1 : fail(kIffNotIff);
}

// Eight bytes, the big-endian identifier and then the size; both are counted in the FORM through
// IffReadExact.
int IffReadChunkHeader(IffContext& context, IffChunkHeader& header) {
    std::uint8_t bytes[8];
    if (IffReadExact(context, bytes, sizeof bytes) < 0) return -1;
    header.id = IffGet32(bytes);
    header.size = IffGet32(bytes + 4);
    return 0;
}

IffForm IffNextForm(IffContext& context) {
    const IffForm error{IffFormStatus::Error};
    if (context.mode != kIffInput) {
        fail(kIffReadOnOutput);
        return error;
    }
    // A bare FORM's header was already consumed at open, so its type is returned without touching
    // the file.
    if (context.pending) {
        context.pending = false;
        return {IffFormStatus::Form, context.formType};
    }
    // With an open length, the end of the current FORM is unknown, so there is no way to skip to
    // the next one.
    if (context.formLength == kIffOpenLength) {
        fail(kIffSizeOpen);
        return error;
    }
    // Skips the unread rest; formLength 100 with formCount 40 skips 60. A negative remainder moves
    // back on a seekable handle and fails on a pipe.
    if (IffSkip(context, IffFormRemaining(context)) < 0) return error;

    std::uint8_t header[12];
    bool failed = false;
    // readBytes is used directly so a clean end of the file with 0 bytes can be told apart, and so
    // the old FORM's count is not changed.
    const std::int64_t got = readBytes(context.handle, header, sizeof header, failed);
    if (got == 0 && !failed) return {IffFormStatus::EndOfFile};
    if (got < 12) {
        // A group header cut short is not the end of the file: the caller must not take the
        // number of bytes that arrived for a form type.
        if (!failed) fail(kIffNotIff);
        return error;
    }
    // Only a FORM may follow; a nested CAT or LIST is refused.
    if (IffGet32(header) != kIdForm) {
        fail(kIffNotIff);
        return error;
    }
    context.position += 12;
    context.formType = IffGet32(header + 8);
    // The size field is 8 bytes before the end of the header; a header at offset 100 leaves
    // position at 112 and the size at 104.
    context.formSizePosition = context.position - 8;
    context.formLength = lengthOf(IffGet32(header + 4));
    context.formCount = 4;
    // No chunk is current until a form reader sets one, so IffReadData fails with kIffNoChunk
    // until then.
    context.chunkLength = -1;
    context.chunkCount = 0;
    return {IffFormStatus::Form, context.formType};
}

std::int64_t IffReadData(IffContext& context, void* buffer, std::uint32_t count) {
    if (context.mode != kIffInput) return fail(kIffReadOnOutput);
    if (context.chunkLength < 0) return fail(kIffNoChunk);
    std::uint64_t wanted = count;
    // At most the rest of the chunk is read; chunkLength 14, chunkCount 10 and count 100 read 4.
    // An open chunk reads the full count.
    if (context.chunkLength != kIffOpenLength)
        wanted = static_cast<std::uint64_t>(
            std::clamp<std::int64_t>(context.chunkLength - context.chunkCount, 0, count));
    // A finished chunk returns 0 before the null check, so a null buffer is accepted there.
    if (wanted == 0) return 0;
    if (!buffer) return fail(kIffBadArgument);
    bool failed = false;
    const std::int64_t got = readBytes(context.handle, buffer, wanted, failed);
    // Only a failure with nothing read is -1; bytes read before an error, or 0 at the end of the
    // file, are returned as a count.
    if (got == 0 && failed) return -1;
    context.position += got;
    context.formCount += got;
    context.chunkCount += got;
    return got;
}

int IffBeginForm(IffContext& context, IffId type, std::uint32_t size) {
    if (context.mode != kIffOutput) return fail(kIffWriteOnInput);
    std::uint32_t written = kIffOpenSize;
    if (size != kIffOpenSize) {
        // The written size counts the type; it must neither wrap nor pass for the open size.
        const std::uint64_t withType = std::uint64_t{size} + 4;
        // 0x7FFFFFFC plus 4 would read as open, and 0xFFFFFFFC plus 4 would wrap, so both are
        // refused.
        if (withType > 0xFFFFFFFFu || withType == kIffOpenSize) return fail(kIffBadArgument);
        written = static_cast<std::uint32_t>(withType);
    }
    std::uint8_t header[12];
    IffPut32(header, kIdForm);
    IffPut32(header + 4, written);
    IffPut32(header + 8, type);
    if (writeAll(context.handle, header, sizeof header) < 0) return -1;
    context.position += 12;
    // The FORM header counts only in the CAT; the FORM's own count restarts at 4 for its type
    // word.
    context.catCount += 12;
    context.formType = type;
    context.formSizePosition = context.position - 8;
    // The length is taken from the written size, which includes the type word, matching formCount
    // starting at 4.
    context.formLength = lengthOf(written);
    context.formCount = 4;
    context.chunkLength = -1;
    context.chunkCount = 0;
    return 0;
}

// A size of kIffOpenSize opens the chunk, so IffEndChunk patches its size later.
int IffBeginChunk(IffContext& context, IffId id, std::uint32_t size) {
    if (context.mode != kIffOutput) return fail(kIffWriteOnInput);
    std::uint8_t header[8];
    IffPut32(header, id);
    IffPut32(header + 4, size);
    if (writeAll(context.handle, header, sizeof header) < 0) return -1;
    addWritten(context, 8);
    // The size field is the last 4 bytes of the header just written.
    context.chunkSizePosition = context.position - 4;
    context.chunkLength = lengthOf(size);
    context.chunkCount = 0;
    return 0;
}

int IffWriteChunk(IffContext& context, IffId id, const void* first, std::uint32_t firstLength,
                  const void* second, std::uint32_t secondLength) {
    if (context.mode != kIffOutput) return fail(kIffWriteOnInput);
    // The two lengths are added in 64 bits so the wrap test below works.
    const std::uint64_t sum = std::uint64_t{firstLength} + secondLength;
    if (sum > 0xFFFFFFFFu || sum == kIffOpenSize) return fail(kIffBadArgument);
    // A null buffer is accepted only with a zero length.
    if ((firstLength && !first) || (secondLength && !second)) return fail(kIffBadArgument);
    if (IffBeginChunk(context, id, static_cast<std::uint32_t>(sum)) < 0) return -1;
    if (firstLength && writeAll(context.handle, first, firstLength) < 0) return -1;
    if (secondLength && writeAll(context.handle, second, secondLength) < 0) return -1;
    addWritten(context, static_cast<std::int64_t>(sum));
    // The pad byte counts in the FORM and CAT, so the patched sizes include it, but it stays
    // outside the chunk's size field.
    if (sum & 1) {
        if (writeZeros(context.handle, 1) < 0) return -1;
        addWritten(context, 1);
    }
    // The chunk stays current but full, so IffWriteData writes 0 and IffEndChunk adds no fill.
    context.chunkLength = 0;
    context.chunkCount = 0;
    return 0;
}

std::int64_t IffWriteData(IffContext& context, const void* buffer, std::uint32_t count) {
    if (context.mode != kIffOutput) return fail(kIffWriteOnInput);
    if (context.chunkLength < 0) return fail(kIffNoChunk);
    std::uint64_t wanted = count;
    // Writes are clamped to the rest of the chunk exactly as in IffReadData; an open chunk takes
    // the full count.
    if (context.chunkLength != kIffOpenLength)
        wanted = static_cast<std::uint64_t>(
            std::clamp<std::int64_t>(context.chunkLength - context.chunkCount, 0, count));
    if (wanted == 0) return 0;
    if (!buffer) return fail(kIffBadArgument);
    if (writeAll(context.handle, buffer, wanted) < 0) return -1;
    addWritten(context, static_cast<std::int64_t>(wanted));
    context.chunkCount += static_cast<std::int64_t>(wanted);
    return static_cast<std::int64_t>(wanted);
}

int IffEndChunk(IffContext& context) {
    if (context.mode != kIffOutput) return fail(kIffWriteOnInput);
    if (context.chunkLength < 0) return fail(kIffNoChunk);
    const bool chunkOpen = context.chunkLength == kIffOpenLength;
    // An open chunk is padded to even, so a count of 5 gets 1 byte. A known length is filled up to
    // it, so length 14 with 9 written gets 5.
    const std::int64_t fill = chunkOpen ? (context.chunkCount & 1) : context.chunkLength - context.chunkCount;
    if (fill > 0) {
        if (writeZeros(context.handle, fill) < 0) return -1;
        addWritten(context, fill);
        context.chunkCount += fill;
    }
    // On a pipe the open sizes stay 0x80000000.
    if (context.notSeekable) return 0;
    // The FORM size is patched after each chunk, so the file is consistent whenever a chunk ends.
    if (context.formLength == kIffOpenLength &&
        patchSize(context, context.formSizePosition, context.formCount) < 0)
        return -1;
    // The patched size includes the pad byte just added: an open chunk with 5 data bytes is
    // patched to 6.
    if (chunkOpen && patchSize(context, context.chunkSizePosition, context.chunkCount) < 0) return -1;
    return 0;
}

}  // namespace pixmill
