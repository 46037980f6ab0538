/*
 * Reads and writes the headers of two FORM kinds on top of the IFF layer. IMAG images have header
 * chunks before an IDAT chunk of pixel data, and AIFF sound has a COMM format chunk and an SSND or
 * APCM sample chunk. Both readers expect IffNextForm to have made the FORM current, and they leave
 * the data chunk current in the context so the caller goes on with IffReadData. The writer
 * computes the FORM size in advance from the chunks it will emit, writes them with IffWriteChunk,
 * and opens IDAT with IffBeginChunk for IffWriteData. It also converts between doubles and the
 * 80-bit extended format of the AIFF sample rate.
 */
#include "pixmill/iff/imag.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace pixmill {
namespace {

// Lets an error path be written as a single return fail(code), with the code left in errno.
int fail(int code) {
    errno = code;
    return -1;
}

// IPAR is written only when a field is nonzero, so an all-zero IPAR is left out of the file.
bool anyNonZero(const ImagHeader& h) {
    return std::any_of(h.ipar.begin(), h.ipar.end(), [](std::uint16_t v) { return v != 0; }) ||
           std::any_of(h.iparBytes.begin(), h.iparBytes.end(), [](std::uint8_t v) { return v != 0; });
}

// The bytes of a chunk padded to even, pad counted in the chunk (PLTE and YUVS).
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes) {
    // Unlike IffWriteChunk's pad, this byte lies inside the declared size; a one-entry palette
    // grows from 4 + 3 = 7 to 8 bytes.
    if (bytes.size() & 1) bytes.push_back(0);
    return bytes;
}

std::uint32_t sizeOf(const std::vector<std::uint8_t>& bytes) { return static_cast<std::uint32_t>(bytes.size()); }

// Grows a buffer the record already holds so the chunk's bytes fit; never shrinks it, so a
// tool's own larger buffer keeps its size.
void growTo(std::vector<std::uint8_t>& buffer, std::size_t size) {
    // Keeps a caller's larger buffer at its size and only grows a smaller one.
    if (buffer.size() < size) buffer.resize(size);
}

// Reads `need` bytes of a chunk whose (even-rounded) size is `rounded` into the buffer, then
// steps over the rest of the chunk: its pad byte, or whatever else a writer left there.
int readChunkBody(IffContext& context, std::uint8_t* into, std::uint32_t need, std::int64_t rest) {
    // A zero need reads nothing. The skip covers the rest of the chunk: PLTE passes its rounded
    // size minus the 4 bytes already read, and YUVS passes the full rounded size.
    if (need && IffReadExact(context, into, need) < 0) return -1;
    return IffSkip(context, rest - need);
}

// True when the FORM's length is known, which the size checks below require.
bool formKnown(const IffContext& context) { return context.formLength != kIffOpenLength; }

}  // namespace

int ImagWriteHeader(IffContext& context, const ImagHeader& header, std::uint32_t dataSize) {
    if (context.mode != kIffOutput) return fail(kIffWriteOnInput);

    const bool withIpar = anyNonZero(header);
    // Three bytes per palette entry and per line start; 16 entries need 48 bytes.
    const std::size_t paletteBytes = 3u * header.clutCount;
    const bool withPlte = header.clutCount != 0;
    const std::size_t lineBytes = 3u * header.height;
    // YUVS is written only for a DYUV image whose kind starts each line.
    const bool withYuvs = header.dyuvKind == kDyuvStartEachLine && header.imageType == ImageType::DYUV;
    const bool withUser = header.userText.has_value();
    // The caller's buffers are read only as far as they reach.
    if (withPlte && header.palette.size() < paletteBytes) return fail(kIffBadArgument);
    if (withYuvs && header.lineStarts.size() < lineBytes) return fail(kIffBadArgument);

    const bool dataOpen = dataSize == kIffOpenSize;
    // Data is rounded up to even; 1001 bytes become 1002.
    const std::uint64_t data = dataOpen ? 0 : static_cast<std::uint64_t>(IffEven(dataSize));
    // A rounded length of 0x80000000 or more is refused.
    if (!dataOpen && data >= kIffOpenSize) return fail(kIffBadArgument);  // would wrap or read as open

    // IHDR is 14 bytes: five big-endian 16-bit fields, then four single bytes.
    std::uint8_t ihdr[14];
    IffPut16(ihdr, header.width);
    IffPut16(ihdr + 2, header.lineSize);
    IffPut16(ihdr + 4, header.height);
    IffPut16(ihdr + 6, static_cast<std::uint16_t>(header.imageType));
    IffPut16(ihdr + 8, header.bitsPerPixel);
    ihdr[10] = header.dyuvKind;
    ihdr[11] = header.startY;
    ihdr[12] = header.startU;
    ihdr[13] = header.startV;

    // IPAR is 22 bytes: eight 16-bit values, then six raw bytes.
    std::uint8_t ipar[22];
    for (int i = 0; i < 8; ++i) IffPut16(ipar + 2 * i, header.ipar[static_cast<std::size_t>(i)]);
    std::memcpy(ipar + 16, header.iparBytes.data(), 6);

    std::vector<std::uint8_t> plte;
    if (withPlte) {
        plte.resize(4);
        IffPut16(plte.data(), header.clutFirst);
        IffPut16(plte.data() + 2, header.clutCount);
        // Only the entries the count covers are copied, so a longer palette buffer is accepted.
        plte.insert(plte.end(), header.palette.begin(), header.palette.begin() + static_cast<std::ptrdiff_t>(paletteBytes));
        plte = padded(std::move(plte));
    }
    std::vector<std::uint8_t> yuvs;
    if (withYuvs)
        yuvs = padded({header.lineStarts.begin(), header.lineStarts.begin() + static_cast<std::ptrdiff_t>(lineBytes)});
    std::vector<std::uint8_t> user;
    if (withUser) {
        // The text is stored with a terminating zero byte.
        user.assign(header.userText->begin(), header.userText->end());
        user.push_back(0);
    }

    // Each chunk adds its 8-byte header and its body. IHDR plus 1000 data bytes gives 8 + 14 + 8 +
    // 1000 = 1030; IffBeginForm adds 4 for the type.
    std::uint64_t formSize = 8 + 14;
    if (withIpar) formSize += 8 + 22;
    if (withPlte) formSize += 8 + plte.size();
    if (withYuvs) formSize += 8 + yuvs.size();
    // An odd USER chunk gets its pad byte after it (IffWriteChunk), which the FORM counts.
    if (withUser) formSize += 8 + static_cast<std::uint64_t>(IffEven(static_cast<std::int64_t>(user.size())));
    if (data != 0) formSize += 8 + data;
    // The test includes the 4 bytes of the type word that IffBeginForm adds.
    if (!dataOpen && formSize + 4 >= kIffOpenSize) return fail(kIffBadArgument);

    // Open data forces the FORM size open too; IffEndChunk later patches both.
    if (IffBeginForm(context, kIdImag, dataOpen ? kIffOpenSize : static_cast<std::uint32_t>(formSize)) < 0) return -1;
    if (IffWriteChunk(context, kIdIhdr, ihdr, sizeof ihdr, nullptr, 0) < 0) return -1;
    if (withIpar && IffWriteChunk(context, kIdIpar, ipar, sizeof ipar, nullptr, 0) < 0) return -1;
    if (withPlte && IffWriteChunk(context, kIdPlte, plte.data(), sizeOf(plte), nullptr, 0) < 0) return -1;
    if (withYuvs && IffWriteChunk(context, kIdYuvs, yuvs.data(), sizeOf(yuvs), nullptr, 0) < 0) return -1;
    if (withUser && IffWriteChunk(context, kIdUser, user.data(), sizeOf(user), nullptr, 0) < 0) return -1;
    if (dataOpen) return IffBeginChunk(context, kIdIdat, kIffOpenSize);
    // The IDAT chunk is left current for IffWriteData. When dataSize is 0, no IDAT chunk is
    // written.
    if (data != 0) return IffBeginChunk(context, kIdIdat, static_cast<std::uint32_t>(data));
    return 0;
}

std::int64_t ImagReadHeader(IffContext& context, ImagHeader* header) {
    if (context.mode != kIffInput) return fail(kIffReadOnOutput);
    // The form type must already come from IffNextForm.
    if (context.formType != kIdImag) return fail(kIffWrongFormType);
    if (!header) return fail(kIffBadArgument);
    ImagHeader& h = *header;

    bool haveIhdr = false;
    for (;;) {
        // The header ends inside this FORM: a FORM that runs out before its IDAT is broken, and
        // what follows it belongs to the next one.
        if (formKnown(context) && IffFormRemaining(context) < 8) return fail(kIffNotIff);
        IffChunkHeader chunk;
        if (IffReadChunkHeader(context, chunk) < 0) return -1;
        if ((chunk.id == kIdIhdr && chunk.size != 14) || (chunk.id == kIdIpar && chunk.size != 22))
            return fail(kIffBadHeaderSize);
        // Only IDAT may have an open size; any other chunk's open size is checked as a huge length
        // against the remaining FORM.
        const bool openData = chunk.id == kIdIdat && chunk.size == kIffOpenSize;
        const std::int64_t rounded = IffEven(chunk.size);
        if (formKnown(context) && !openData && rounded > IffFormRemaining(context)) return fail(kIffNotIff);

        if (chunk.id == kIdIhdr) {
            std::uint8_t b[14];
            if (IffReadExact(context, b, sizeof b) < 0) return -1;
            h.width = IffGet16(b);
            h.lineSize = IffGet16(b + 2);
            h.height = IffGet16(b + 4);
            h.imageType = static_cast<ImageType>(IffGet16(b + 6));
            h.bitsPerPixel = IffGet16(b + 8);
            h.dyuvKind = b[10];
            h.startY = b[11];
            h.startU = b[12];
            h.startV = b[13];
            // A new IHDR clears the palette count, so an earlier image's palette is not reported.
            h.clutFirst = 0;
            h.clutCount = 0;
            haveIhdr = true;
        } else if (chunk.id == kIdIpar) {
            std::uint8_t b[22];
            if (IffReadExact(context, b, sizeof b) < 0) return -1;
            for (std::size_t i = 0; i < 8; ++i) h.ipar[i] = IffGet16(b + 2 * i);
            std::memcpy(h.iparBytes.data(), b + 16, 6);
        } else if (chunk.id == kIdPlte) {
            // The palette and line starts belong to the image that IHDR describes.
            if (!haveIhdr || chunk.size < 4) return fail(kIffNotIff);
            std::uint8_t b[4];
            if (IffReadExact(context, b, sizeof b) < 0) return -1;
            const std::uint16_t count = IffGet16(b + 2);
            const std::uint32_t need = 3u * count;
            // The entries must fit the chunk; 16 entries need 4 + 48 = 52 bytes.
            if (std::int64_t{4} + need > chunk.size) return fail(kIffNotIff);
            h.clutFirst = IffGet16(b);
            h.clutCount = count;
            growTo(h.palette, need);
            if (readChunkBody(context, h.palette.data(), need, rounded - 4) < 0) return -1;
            // A palette-only image returns 0 with an empty chunk current, so IffReadData then
            // yields 0.
            if (h.imageType == ImageType::PLTE) {
                // A palette without image data: nothing follows for the caller to read.
                context.chunkSizePosition = context.position;
                context.chunkLength = 0;
                context.chunkCount = 0;
                return 0;
            }
        } else if (chunk.id == kIdYuvs) {
            if (!haveIhdr) return fail(kIffNotIff);
            // One 3-byte entry per line of the image.
            const std::uint32_t need = 3u * h.height;
            if (need > chunk.size) return fail(kIffNotIff);
            growTo(h.lineStarts, need);
            if (readChunkBody(context, h.lineStarts.data(), need, rounded) < 0) return -1;
        } else if (chunk.id == kIdUser) {
            // USER is stepped over unread.
            if (IffSkip(context, rounded) < 0) return -1;
        } else if (chunk.id == kIdIdat) {
            if (!haveIhdr) return fail(kIffNotIff);
            // The reader is just past the chunk header, so the size field is 4 bytes back.
            context.chunkSizePosition = context.position - 4;
            context.chunkLength = openData ? kIffOpenLength : rounded;
            context.chunkCount = 0;
            // Returns kIffOpenSize for open data, otherwise the even-rounded length, including any
            // pad byte.
            return openData ? std::int64_t{kIffOpenSize} : rounded;
        } else {
            // Any other chunk id ends the read with kIffNotIff.
            return fail(kIffNotIff);
        }
    }
}

std::int64_t AiffReadHeader(IffContext& context, AiffHeader* header) {
    if (context.mode != kIffInput) return fail(kIffReadOnOutput);
    if (context.formType != kIdAiff) return fail(kIffWrongFormType);
    if (!header) return fail(kIffBadArgument);
    // Seeking is required because the reader returns to the sound chunk after scanning the whole
    // FORM.
    if (context.notSeekable) return fail(kIffNotSeekable);
    // A form without COMM reports zeros, not the previous form's format.
    *header = AiffHeader{};

    static constexpr IffId kSkipped[] = {MakeIffId("MARK"), MakeIffId("INST"), MakeIffId("MIDI"),
                                         MakeIffId("AESD"), MakeIffId("APPL"), MakeIffId("COMT"),
                                         MakeIffId("NAME"), MakeIffId("AUTH"), MakeIffId("ANNO"),
                                         MakeIffId("(c) ")};
    bool haveSound = false;
    std::int64_t soundStart = 0;
    std::int64_t soundLength = 0;
    std::int64_t soundBytes = 0;
    IffId soundId = 0;

    // The whole FORM is scanned, and a later sound chunk replaces an earlier one. With an open
    // length the scan runs until the file ends.
    while (context.formCount < context.formLength) {
        // Fewer bytes than a chunk header left: nothing more of this form to read.
        if (formKnown(context) && IffFormRemaining(context) < 8) break;
        const std::int64_t before = context.position;
        IffChunkHeader chunk;
        if (IffReadChunkHeader(context, chunk) < 0) {
            // A form of open length ends with the file.
            if (!formKnown(context) && context.position == before && errno == kIffNotIff) break;
            return -1;
        }
        const std::int64_t rounded = IffEven(chunk.size);
        if (chunk.id == kIdComm) {
            if (chunk.size != 18) return fail(kIffBadHeaderSize);
            std::uint8_t b[18];
            // The sample-frame count follows the 2-byte channel count in COMM's body.
            context.sampleFramesPosition = context.position + 2;
            if (IffReadExact(context, b, sizeof b) < 0) return -1;
            header->channels = IffGet16(b);
            header->sampleFrames = IffGet32(b + 2);
            header->sampleSize = IffGet16(b + 6);
            header->sampleRate = ExtendedToDouble(b + 8);
            // Channels times bytes per sample, rounded up; 2 channels at 12 bits give 2 × 2 = 4.
            context.bytesPerSampleFrame = header->channels * ((header->sampleSize + 7) / 8);
        } else if (chunk.id == kIdSsnd || chunk.id == kIdApcm) {
            // Its data offset and block size are part of it.
            if (chunk.size < 8) return fail(kIffNotIff);
            haveSound = true;
            // The offset of the chunk's body, just after its header.
            soundStart = context.position;
            soundLength = rounded;
            // The sample data size, without the 8-byte offset and block size.
            soundBytes = std::int64_t{chunk.size} - 8;
            soundId = chunk.id;
            if (IffSkip(context, rounded) < 0) return -1;
        } else if (std::find(std::begin(kSkipped), std::end(kSkipped), chunk.id) != std::end(kSkipped)) {
            if (IffSkip(context, rounded) < 0) return -1;
        } else {
            return fail(kIffNotIff);
        }
    }
    if (!haveSound) return fail(kIffNotIff);

    // A negative n seeks back to the sound chunk's body.
    if (IffSkip(context, soundStart - context.position) < 0) return -1;
    std::uint8_t b[8];
    if (IffReadExact(context, b, sizeof b) < 0) return -1;
    header->soundChunk = soundId;
    header->dataOffset = IffGet32(b);
    header->blockSize = IffGet32(b + 4);
    // The sound chunk is current, so its data can be read with IffReadData.
    context.chunkSizePosition = soundStart - 4;
    context.chunkLength = soundLength;
    // The offset and block size were just read, so 8 bytes of the chunk are already consumed.
    context.chunkCount = 8;
    return soundBytes;
}

// The 80-bit layout is 1 sign bit, a 15-bit exponent biased by 16383, and a 64-bit mantissa with
// an explicit integer bit. Exponent 0x400E with mantissa 44100 × 2^48 gives 44100 × 2^48 ×
// 2^(16398 − 16383 − 63) = 44100.
double ExtendedToDouble(const std::uint8_t bytes[10]) {
    const bool negative = bytes[0] & 0x80;
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | bytes[i];
    double value;
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    else
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

void DoubleToExtended(double value, std::uint8_t bytes[10]) {
    std::memset(bytes, 0, 10);
    if (std::signbit(value)) bytes[0] = 0x80;
    int exponent = 0;
    std::uint64_t mantissa = 0;
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0) {
        int e = 0;
        // The fraction times 2^64 sets the mantissa's top bit, and the exponent is e − 1 because
        // the value is (2 × fraction) × 2^(e − 1). 44100 gives e = 16, so the exponent is 16398.
        const double fraction = std::frexp(std::fabs(value), &e);  // in [0.5, 1)
        exponent = e - 1 + 16383;
        mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        // The mantissa is shifted right by how far the exponent falls below 1, capped at 63 bits.
        if (exponent <= 0) {  // below the smallest normal extended: a denormal
            mantissa >>= std::min(1 - exponent, 63);
            exponent = 0;
        }
    }
    // The top 7 exponent bits share the first byte with the sign bit.
    bytes[0] = static_cast<std::uint8_t>(bytes[0] | ((exponent >> 8) & 0x7F));
    bytes[1] = static_cast<std::uint8_t>(exponent);
    // The mantissa is stored big-endian, filled from the last byte backward.
    for (int i = 9; i >= 2; --i, mantissa >>= 8) bytes[i] = static_cast<std::uint8_t>(mantissa);
}

}  // namespace pixmill
