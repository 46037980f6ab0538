// CD-i IFF chunk streams: a `CAT ` group holding `FORM`s, each `FORM` holding chunks, read and
// written through a C-library file handle.
//
// An open stream is an IffContext. The reader walks the FORMs of a file one after the other and
// hands out chunk data; the writer produces a `CAT ` whose size, and the sizes of FORMs and
// chunks left open when their header was written, are patched afterwards when the handle can
// be repositioned. Pipes work forward for reading, and for writing with the sizes left open.
//
// Failures are values: -1 (or a null context) with a code in errno. The codes below are the
// ones this library detects itself; a failing read, write or seek leaves errno as the C
// library set it.
#pragma once

#include <cstdint>
#include <memory>

namespace pixmill {

// A chunk or group identifier; the first character is the most significant byte.
using IffId = std::uint32_t;

constexpr IffId MakeIffId(const char (&id)[5]) {
    return (static_cast<IffId>(static_cast<unsigned char>(id[0])) << 24) |
           (static_cast<IffId>(static_cast<unsigned char>(id[1])) << 16) |
           (static_cast<IffId>(static_cast<unsigned char>(id[2])) << 8) |
           static_cast<IffId>(static_cast<unsigned char>(id[3]));
}

inline constexpr IffId kIdCat = MakeIffId("CAT ");
inline constexpr IffId kIdForm = MakeIffId("FORM");
inline constexpr IffId kIdList = MakeIffId("LIST");

// A size field holding this value was still open when its header was written.
inline constexpr std::uint32_t kIffOpenSize = 0x80000000u;
// How a context holds an open length. It is not 0x80000000 itself: a chunk of 0x7FFFFFFF bytes
// has that length once rounded up to even. As the largest length, "count < length" walks on.
inline constexpr std::int64_t kIffOpenLength = INT64_MAX;

// Error codes left in errno (always negative, so they never meet the C library's own).
inline constexpr int kIffWriteOnInput = -255;   // a write operation on an input context
inline constexpr int kIffReadOnOutput = -254;   // a read operation on an output context
inline constexpr int kIffWrongFormType = -252;  // the FORM is not of the type the form reader wants
inline constexpr int kIffNotIff = -251;         // no IFF group where one belongs, short header, unaccepted chunk
inline constexpr int kIffBadArgument = -250;    // bad mode, negative skip, null record, unknown sound kind
inline constexpr int kIffWrongType = -249;      // at open, the group type differs from the one asked for
inline constexpr int kIffSizeOpen = -248;       // a size is needed but the length is open
inline constexpr int kIffNoChunk = -247;        // no current chunk, or an offset outside it
inline constexpr int kIffNotSeekable = -246;    // the handle cannot be repositioned and that is needed
inline constexpr int kIffBadHeaderSize = -245;  // a fixed-size header chunk has the wrong size

enum IffMode : int { kIffInput = 0, kIffOutput = 1 };

// One open stream. Lengths, counts and positions are held wider than their 32-bit fields in
// the file, so that sizes near 4 GB, rounded up to even and added up, never wrap.
struct IffContext {
    int handle = -1;       // the context neither opens nor closes it
    int mode = kIffInput;  // kIffInput or kIffOutput
    bool pending = false;  // the file is a bare FORM whose header was read at open, not yet handed out
    std::int64_t position = 0;  // file offset of the next byte to read or write
    bool notSeekable = false;

    IffId catType = 0;
    std::int64_t catSizePosition = 0;
    std::int64_t catLength = 0;  // size rounded up to even, or kIffOpenLength
    std::int64_t catCount = 0;   // bytes in the CAT so far, starting at 4 for its type

    IffId formType = 0;
    std::int64_t formSizePosition = 0;
    std::int64_t formLength = 0;  // size rounded up to even, or kIffOpenLength
    std::int64_t formCount = 0;   // bytes consumed or produced in it, starting at 4 for its type

    std::int64_t chunkSizePosition = 0;
    std::int64_t chunkLength = -1;  // size rounded up to even; -1 when no chunk is current; kIffOpenLength
    std::int64_t chunkCount = 0;    // bytes read or written in the current chunk

    std::int64_t sampleFramesPosition = 0;  // of the AIFF COMM chunk's sample-frame count
    double bytesPerSampleFrame = 1.0;
};

// IffOpen hands out the context; dropping it releases it without touching the file, so a tool
// that ends half-way loses no memory. IffClose finishes an output file first.
using IffContextPtr = std::unique_ptr<IffContext>;

// Moves count bytes in portions of at most 32000 with the low-level read and write. A read
// portion is repeated until complete; a read of 0 or less ends the transfer, and so does a
// short write. Both return the number of bytes moved.
std::int64_t IffReadBytes(int handle, void* buffer, std::uint32_t count);
std::int64_t IffWriteBytes(int handle, const void* buffer, std::uint32_t count);

// Input (mode 0): reads the group header; type 0 accepts any CAT or FORM. Output (mode 1):
// writes a CAT of that type with its size open. Null on failure.
IffContextPtr IffOpen(int handle, int mode, IffId type);

// Output: patches the CAT size on a seekable handle. Input: writes nothing. Releases the
// context and returns 0; -1 (keeping it) when the patch fails.
int IffClose(IffContextPtr& context);

// What IffNextForm found. The status is apart from the type, because a FORM may be of any
// type, 0 and 0xFFFFFFFF included.
enum class IffFormStatus { Form, EndOfFile, Error };

struct IffForm {
    IffFormStatus status;
    IffId type = 0;  // with Form only

    bool found() const { return status == IffFormStatus::Form; }
};

// Skips what is left of the current FORM and reads the next FORM header. The end of the file
// is EndOfFile; a header cut short by the end of the file is an Error (kIffNotIff), as is any
// group other than FORM.
IffForm IffNextForm(IffContext& context);

// Reads from the current chunk, at most what is left of it when its length is known (an
// odd-sized chunk read whole delivers its pad byte too). Bytes read, or -1.
std::int64_t IffReadData(IffContext& context, void* buffer, std::uint32_t count);

// Output. size is the contents without the type, or kIffOpenSize.
int IffBeginForm(IffContext& context, IffId type, std::uint32_t size);
int IffBeginChunk(IffContext& context, IffId id, std::uint32_t size);
// A whole chunk from two buffers (either may be empty). The chunk accepts no further data. An
// odd total gets a zero pad byte after it, outside the chunk's size, so the next chunk starts
// at an even offset as every reader expects.
int IffWriteChunk(IffContext& context, IffId id, const void* first, std::uint32_t firstLength,
                  const void* second, std::uint32_t secondLength);
// Writes into the current chunk, at most what is left of it when its length is known.
std::int64_t IffWriteData(IffContext& context, const void* buffer, std::uint32_t count);
// Fills the chunk to its declared (even) length, or pads an open chunk to even, then patches
// the open FORM and chunk sizes on a seekable handle. The chunk stays current.
int IffEndChunk(IffContext& context);

// For form readers (the IMAG and AIFF headers): reads inside the current FORM, counting the
// bytes in the position and the FORM count.
struct IffChunkHeader {
    IffId id = 0;
    std::uint32_t size = 0;
};
// Exactly count bytes, or -1 (errno as the read left it, EIO when it simply ended).
int IffReadExact(IffContext& context, void* buffer, std::uint32_t count);
int IffReadChunkHeader(IffContext& context, IffChunkHeader& header);
// Moves forward (or, on a seekable handle, back) by n bytes; a pipe skips by reading.
int IffSkip(IffContext& context, std::int64_t n);
// Bytes of the current FORM not yet consumed (negative when a reader has overrun it); only
// meaningful when the FORM length is not open.
inline std::int64_t IffFormRemaining(const IffContext& context) { return context.formLength - context.formCount; }

// A size rounded up to even, in wide arithmetic.
constexpr std::int64_t IffEven(std::int64_t size) { return size + (size & 1); }

// Big-endian fields.
constexpr std::uint16_t IffGet16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
constexpr std::uint32_t IffGet32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
inline void IffPut16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
inline void IffPut32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace pixmill
