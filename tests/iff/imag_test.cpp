// The IMAG header writer and reader, the AIFF header reader and the extended sample rate.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "pixmill/iff/imag.h"
#include "tests/iff/iff_fixtures.h"

namespace pixmill {
namespace {

using testing::Bytes;
using testing::CommChunk;
using testing::FileHandle;
using testing::Get32;
using testing::IhdrChunk;
using testing::PipeHandle;
using testing::SoundChunk;
using testing::Stream;

// Writes one IMAG form with the header and `data` as its image data into a fresh file.
Bytes WriteImag(const ImagHeader& header, const Bytes& data, std::uint32_t dataSize) {
    // Each call writes into a fresh FileHandle, so the returned bytes hold only this one CAT with
    // its single IMAG form.
    FileHandle handle;
    IffContextPtr context = IffOpen(handle.fd(), kIffOutput, kIdImag);
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(ImagWriteHeader(*context, header, dataSize), 0);
    // With a data size of zero the helper writes no data and calls no IffEndChunk, so the output
    // comes from ImagWriteHeader and IffClose alone; otherwise the data goes in after the header
    // and IffEndChunk closes its chunk before the file is closed.
    if (dataSize != 0) {
        EXPECT_EQ(IffWriteData(*context, data.data(), static_cast<std::uint32_t>(data.size())),
                  static_cast<std::int64_t>(data.size()));
        EXPECT_EQ(IffEndChunk(*context), 0);
    }
    // IffClose comes before the contents are read, so sizes settled at IffEndChunk or IffClose,
    // such as the open data size patched in the seekable test, are in the returned bytes.
    EXPECT_EQ(IffClose(context), 0);
    return handle.contents();
}

// Opens the bytes, steps to the first form and reads its IMAG header.
struct ReadBack {
    std::int64_t result;
    int error;
};
// Returns -2 with the errno of IffOpen or IffNextForm when the bytes never reach a form, which
// keeps that case apart from the -1 that ImagReadHeader returns when it refuses a header.
ReadBack ReadImag(const Bytes& bytes, ImagHeader& header, Bytes* data = nullptr) {
    FileHandle handle(bytes);
    IffContextPtr context = IffOpen(handle.fd(), kIffInput, 0);
    if (!context || !IffNextForm(*context).found()) return {-2, errno};
    // errno is cleared so the error field shows only what ImagReadHeader set.
    errno = 0;
    const std::int64_t result = ImagReadHeader(*context, &header);
    const int error = errno;
    if (data && result > 0) {
        // The buffer is four bytes longer than the reported data size and filled with 0xEE, then
        // cut to what IffReadData returns: for a result of 10 the read gets 14 bytes of room, and
        // the test expecting exactly 10 back shows the read stops at the chunk's end.
        data->assign(static_cast<std::size_t>(result) + 4, 0xEE);
        const std::int64_t got = IffReadData(*context, data->data(), static_cast<std::uint32_t>(data->size()));
        // A failed read gives an empty buffer instead of a negative size cast to a huge one.
        data->resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    }
    return {result, error};
}

// Cat wraps forms in a CAT of type IMAG and ImagForm wraps chunks in a FORM of type IMAG; the
// tests nest them to build the exact bytes the writer should produce.
Bytes Cat(const Bytes& forms) { return Stream().cat("IMAG", forms); }
Bytes ImagForm(const Bytes& chunks) { return Stream().form("IMAG", chunks); }

TEST(ImagWriteHeader, WritesTheChunksByteForByte) {
    ImagHeader header;
    header.width = 3;
    header.lineSize = 4;
    header.height = 1;
    header.imageType = ImageType::CLUT8;
    header.bitsPerPixel = 8;
    header.clutFirst = 5;
    header.clutCount = 3;
    header.palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Bytes written = WriteImag(header, {10, 11, 12, 13}, 4);
    // The PLTE body is the first index 5, the count 3 and nine colour bytes, 13 bytes in all, and
    // the writer puts the pad byte inside the chunk, as the size of 14 checked below shows.
    const Bytes plte = Stream().u16(5).u16(3).raw(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}).u8(0);  // pad counted
    const Bytes expected =
        Cat(ImagForm(Stream().raw(IhdrChunk(3, 4, 1, 4, 8)).chunk("PLTE", plte).chunk("IDAT", {10, 11, 12, 13})));
    EXPECT_EQ(written, expected);
    // Offset 50 is the 12-byte CAT header, the 12-byte FORM header, the 22-byte IHDR chunk and the
    // 4-byte PLTE id, so this reads the PLTE size field.
    EXPECT_EQ(Get32(written, 12 + 12 + 22 + 4), 14u);  // PLTE: 4 + 9 + 1
}

TEST(ImagWriteHeader, RoundsTheDataSizeUpToEvenAndTheReaderReturnsIt) {
    ImagHeader header;
    header.width = 3;
    header.lineSize = 9;
    header.height = 1;
    header.imageType = ImageType::RGB888;
    header.bitsPerPixel = 24;
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine pixel bytes with a stated data size of 9: the IDAT size read at the same offset 50
    // comes out as 10.
    const Bytes written = WriteImag(header, pixels, 9);
    EXPECT_EQ(Get32(written, 12 + 12 + 22 + 4), 10u);  // IDAT size
    ImagHeader read;
    Bytes data;
    // The reader reports the padded size, so a caller reading that many bytes gets the pad byte
    // too.
    EXPECT_EQ(ReadImag(written, read, &data).result, 10);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));  // the pad byte comes with the data
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.lineSize, 9);
    EXPECT_EQ(read.imageType, ImageType::RGB888);
    EXPECT_EQ(read.bitsPerPixel, 24);
}

TEST(ImagWriteHeader, LineStartsOnlyForDyuvWithAStartPerLine) {
    struct Case {
        std::uint8_t kind;
        ImageType type;
        bool yuvs;
    };
    // A YUVS chunk needs both the DYUV type and a kind of 1; a DYUV of kind 0 and a CLUT8 of kind
    // 1 get none even though their lineStarts are set.
    for (const Case c : {Case{1, ImageType::DYUV, true}, Case{0, ImageType::DYUV, false}, Case{1, ImageType::CLUT8, false}}) {
        ImagHeader header;
        header.width = 4;
        header.lineSize = 4;
        header.height = 3;  // 9 bytes of line starts: one pad byte
        header.imageType = c.type;
        header.bitsPerPixel = 8;
        header.dyuvKind = c.kind;
        header.lineStarts = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        const Bytes written = WriteImag(header, Bytes(12, 0), 12);
        Stream chunks;
        // The sixth IhdrChunk argument carries the DYUV kind, so the IHDR differs between the
        // cases even where no YUVS follows.
        chunks.raw(IhdrChunk(4, 4, 3, static_cast<unsigned>(c.type), 8, c.kind));
        if (c.yuvs) chunks.chunk("YUVS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
        chunks.chunk("IDAT", Bytes(12, 0));
        EXPECT_EQ(written, Cat(ImagForm(chunks))) << int(c.kind) << " " << int(c.type);

        ImagHeader read;
        // The result is the 12-byte IDAT size in every case, so the reader gets past a YUVS chunk
        // when one is there.
        ASSERT_EQ(ReadImag(written, read).result, 12);
        // Line starts are compared only where a YUVS chunk was written.
        if (c.yuvs) {
            EXPECT_EQ(read.lineStarts, header.lineStarts);
        }
    }
}

TEST(ImagWriteHeader, IparOnlyWhenSetAndKeptWhenTheFileHasNone) {
    ImagHeader header;
    header.width = 2;
    header.lineSize = 4;
    header.height = 2;
    header.imageType = ImageType::CLUT8;
    header.bitsPerPixel = 8;
    const Bytes without = WriteImag(header, Bytes(8), 8);
    // 62 bytes: CAT and FORM headers of 12 each, the 22-byte IHDR and an IDAT of an 8-byte header
    // plus 8 data bytes, with no IPAR.
    EXPECT_EQ(without.size(), 12u + 12 + 22 + 16);

    header.ipar = {10, 20, 1, 1, 2, 2, 0, 0};
    header.iparBytes = {0, 0, 0, 0, 0, 7};
    const Bytes with = WriteImag(header, Bytes(8), 8);
    // The IPAR adds 30 bytes, an 8-byte chunk header and a 22-byte body; the reader refuses an
    // IPAR body of 20 with kIffBadHeaderSize in the broken-header test.
    EXPECT_EQ(with.size(), without.size() + 30);

    // One record is reused for both reads, so the second read starts from the fields the first
    // read left.
    ImagHeader record;
    ASSERT_EQ(ReadImag(with, record).result, 8);
    EXPECT_EQ(record.ipar, header.ipar);
    EXPECT_EQ(record.iparBytes, header.iparBytes);
    ASSERT_EQ(ReadImag(without, record).result, 8);  // the earlier image's IPAR stays
    EXPECT_EQ(record.ipar, header.ipar);
    EXPECT_EQ(WriteImag(record, Bytes(8), 8), with);  // so writing it again writes it
}

TEST(ImagWriteHeader, AnOddUserTextIsPaddedAndSkippedByTheReader) {
    ImagHeader header;
    header.width = 2;
    header.lineSize = 4;
    header.height = 1;
    header.imageType = ImageType::CLUT8;
    header.bitsPerPixel = 8;
    header.userText = "hi";  // 3 bytes with its zero
    const Bytes written = WriteImag(header, Bytes(4, 1), 4);
    EXPECT_EQ(written, Cat(ImagForm(Stream().raw(IhdrChunk(2, 4, 1, 4, 8)).chunk("USER", {'h', 'i', 0}).chunk("IDAT", Bytes(4, 1)))));
    ImagHeader read;
    // The result is the IDAT's 4-byte size, so the reader steps over the 3-byte USER chunk and any
    // pad after it to reach the IDAT.
    EXPECT_EQ(ReadImag(written, read).result, 4);
}

TEST(ImagWriteHeader, OpenDataSizeIsPatchedOnAFileAndLeftOpenOnAPipe) {
    ImagHeader header;
    header.width = 3;
    header.lineSize = 4;
    header.height = 1;
    header.imageType = ImageType::CLUT8;
    header.bitsPerPixel = 8;
    // kIffOpenSize leaves the data size open; on a seekable file the IDAT ends up sized for the
    // three bytes written plus a zero pad byte.
    const Bytes seekable = WriteImag(header, {1, 2, 3}, kIffOpenSize);
    EXPECT_EQ(seekable, Cat(ImagForm(Stream().raw(IhdrChunk(3, 4, 1, 4, 8)).chunk("IDAT", {1, 2, 3, 0}))));

    // A pipe cannot be seeked back, so the sizes written before the data are never replaced.
    PipeHandle pipe;
    IffContextPtr context = IffOpen(pipe.writeFd(), kIffOutput, kIdImag);
    ASSERT_EQ(ImagWriteHeader(*context, header, kIffOpenSize), 0);
    ASSERT_EQ(IffWriteData(*context, "\1\2\3", 3), 3);
    ASSERT_EQ(IffEndChunk(*context), 0);
    ASSERT_EQ(IffClose(context), 0);
    const Bytes streamed = pipe.drain();
    // The pipe output has the same length as the seekable output, so it still carries the pad
    // byte.
    ASSERT_EQ(streamed.size(), seekable.size());
    // Offsets 4, 16 and 50 are the CAT size, the FORM size and the IDAT size; all three keep the
    // open-size marker.
    for (std::size_t at : {4u, 16u, 12u + 12 + 22 + 4}) EXPECT_EQ(Get32(streamed, at), kIffOpenSize) << at;
}

TEST(ImagWriteHeader, RefusesBuffersShorterThanTheirCounts) {
    FileHandle handle;
    IffContextPtr context = IffOpen(handle.fd(), kIffOutput, kIdImag);
    ImagHeader header;
    // Four palette entries need 12 colour bytes and only 11 are given, so the call fails with
    // kIffBadArgument.
    header.clutCount = 4;
    header.palette.assign(11, 0);
    errno = 0;
    EXPECT_EQ(ImagWriteHeader(*context, header, 0), -1);
    EXPECT_EQ(errno, kIffBadArgument);
    header.clutCount = 0;
    header.imageType = ImageType::DYUV;
    header.dyuvKind = kDyuvStartEachLine;
    // With a start per line and height 2 the writer needs 6 line-start bytes at three per line; 5
    // are given, so this call is refused too.
    header.height = 2;
    header.lineStarts.assign(5, 0);
    EXPECT_EQ(ImagWriteHeader(*context, header, 0), -1);
    // Neither refused call adds a byte: the file stays at 12 bytes, with no chunk from either
    // call.
    EXPECT_EQ(handle.contents().size(), 12u);
}

TEST(ImagReadHeader, PaletteOnlyImageHasNoData) {
    // A body of the two counts and six colour bytes, 10 bytes, is even and needs no pad.
    const Bytes plte = Stream().u16(0).u16(2).raw(Bytes{1, 2, 3, 4, 5, 6});
    const Bytes file = Cat(ImagForm(Stream().raw(IhdrChunk(0, 0, 0, 10, 8)).chunk("PLTE", plte)));
    ImagHeader read;
    // With no IDAT the result is 0 rather than an error, and the palette is still filled.
    EXPECT_EQ(ReadImag(file, read).result, 0);
    EXPECT_EQ(read.clutCount, 2);
    EXPECT_EQ(read.palette, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(ImagReadHeader, GrowsAReusedPaletteAndKeepsALargerOne) {
    // First index 7, three entries, nine colour bytes and a pad byte.
    const Bytes plte = Stream().u16(7).u16(3).raw(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}).u8(0);
    const Bytes file = Cat(ImagForm(Stream().raw(IhdrChunk(1, 4, 1, 4, 8)).chunk("PLTE", plte).chunk("IDAT", Bytes(4))));
    ImagHeader small;
    // A 3-byte palette is too small for three entries and is grown to the 9 bytes read.
    small.palette.assign(3, 0xAA);
    ASSERT_EQ(ReadImag(file, small).result, 4);
    EXPECT_EQ(small.palette, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ImagHeader large;
    // A 768-byte palette keeps its size; the 9 bytes read land at its start, not at entry 7, and
    // the tenth byte keeps its 0xAA.
    large.palette.assign(768, 0xAA);
    ASSERT_EQ(ReadImag(file, large).result, 4);
    EXPECT_EQ(large.palette.size(), 768u);
    EXPECT_EQ(large.clutFirst, 7);
    EXPECT_EQ(large.clutCount, 3);
    EXPECT_EQ(Bytes(large.palette.begin(), large.palette.begin() + 10), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA}));
}

TEST(ImagReadHeader, RefusesBrokenHeaders) {
    const Bytes ihdr = IhdrChunk(2, 4, 2, 4, 8);
    const Bytes idat = Stream().chunk("IDAT", Bytes(8));
    struct Case {
        const char* name;
        Bytes file;
        int error;
    };
    // The FORM size of 4 + 22 covers only the type and the IHDR, so the IDAT written after it
    // belongs to a second FORM and the first form ends without data.
    Bytes cutForm = Stream().id("FORM").u32(4 + 22).id("IMAG").raw(ihdr).bytes();  // IDAT belongs to the next FORM
    cutForm = Stream().raw(cutForm).form("IMAG", Stream().chunk("IDAT", Bytes(8)));
    // Each case breaks one rule: IHDR must be 14 bytes and IPAR 22, IHDR must precede PLTE and
    // IDAT, a PLTE must hold its two counts and every entry they promise (256 entries need 768
    // bytes, 9 are there), a 4-byte YUVS is too short for 2 lines, unknown chunks are refused, and
    // no chunk may run past its FORM.
    const Case cases[] = {
        {"IHDR of 16", Cat(ImagForm(Stream().chunk("IHDR", Bytes(16)).raw(idat))), kIffBadHeaderSize},
        {"IHDR of 12", Cat(ImagForm(Stream().chunk("IHDR", Bytes(12)).raw(idat))), kIffBadHeaderSize},
        {"IPAR of 20", Cat(ImagForm(Stream().raw(ihdr).chunk("IPAR", Bytes(20)).raw(idat))), kIffBadHeaderSize},
        {"no IHDR before IDAT", Cat(ImagForm(Stream().raw(idat).raw(ihdr))), kIffNotIff},
        {"PLTE before IHDR", Cat(ImagForm(Stream().chunk("PLTE", Bytes(4)).raw(ihdr).raw(idat))), kIffNotIff},
        {"PLTE entries past its chunk",
         Cat(ImagForm(Stream().raw(ihdr).chunk("PLTE", Stream().u16(0).u16(256).raw(Bytes(9))).raw(idat))), kIffNotIff},
        {"PLTE shorter than its counts", Cat(ImagForm(Stream().raw(ihdr).chunk("PLTE", Bytes(2)).raw(idat))), kIffNotIff},
        {"YUVS shorter than the lines", Cat(ImagForm(Stream().raw(ihdr).chunk("YUVS", Bytes(4)).raw(idat))), kIffNotIff},
        {"unknown chunk", Cat(ImagForm(Stream().raw(ihdr).chunk("ABCD", Bytes(2)).raw(idat))), kIffNotIff},
        {"FORM ends before IDAT", Cat(cutForm), kIffNotIff},
        {"chunk runs past the FORM",
         Cat(Stream().id("FORM").u32(4 + 22 + 8 + 2).id("IMAG").raw(ihdr).id("IDAT").u32(8).raw(Bytes(8))), kIffNotIff},
    };
    for (const Case& c : cases) {
        ImagHeader read;
        const ReadBack back = ReadImag(c.file, read);
        // Every refusal returns -1 and sets errno; the error is compared so a refusal for the
        // wrong cause fails the case.
        EXPECT_EQ(back.result, -1) << c.name;
        EXPECT_EQ(back.error, c.error) << c.name;
    }
    // Truncated inside a chunk: the read fails rather than inventing bytes.
    const Bytes whole = Cat(ImagForm(Stream().raw(ihdr).raw(idat)));
    // Sizes run from 25, one byte into the IHDR chunk, up to 53, one short of the 54 bytes that
    // end the IDAT's chunk header, so each cut falls inside a chunk the reader must finish before
    // it can report the data size.
    for (std::size_t size = 12 + 12 + 1; size < 12 + 12 + 22 + 8; ++size) {
        ImagHeader read;
        EXPECT_EQ(ReadImag(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)), read).result, -1)
            << size;
    }
}

TEST(ImagReadHeader, ArgumentAndFormChecks) {
    // A FORM of type AIFF with no chunks: the form is found but is not IMAG.
    FileHandle handle(Cat(Stream().form("AIFF", {})));
    IffContextPtr context = IffOpen(handle.fd(), kIffInput, 0);
    ASSERT_TRUE(IffNextForm(*context).found());
    ImagHeader header;
    errno = 0;
    EXPECT_EQ(ImagReadHeader(*context, &header), -1);
    EXPECT_EQ(errno, kIffWrongFormType);
    // The form type is overwritten so the call gets past the type check and reaches the null
    // header check.
    context->formType = kIdImag;
    EXPECT_EQ(ImagReadHeader(*context, nullptr), -1);
    EXPECT_EQ(errno, kIffBadArgument);
    FileHandle out;
    IffContextPtr writer = IffOpen(out.fd(), kIffOutput, kIdImag);
    // A context opened for output is refused for reading; errno is not cleared between these
    // checks, but each expects a different value.
    EXPECT_EQ(ImagReadHeader(*writer, &header), -1);
    EXPECT_EQ(errno, kIffReadOnOutput);
}

// One AIFF form in a bare FORM file.
struct AiffRead {
    std::int64_t bytes;
    int error;
    AiffHeader header;
    Bytes firstData;  // the first bytes IffReadData gives afterwards
};
AiffRead ReadAiff(const Bytes& chunks, bool pipe = false) {
    const Bytes file = Stream().form("AIFF", chunks);
    FileHandle handle(file);
    // Both a file and a pipe are built from the same bytes; only the one picked by `pipe` is
    // opened.
    PipeHandle stream(file);
    IffContextPtr context = IffOpen(pipe ? stream.readFd() : handle.fd(), kIffInput, 0);
    AiffRead out{};
    // -2 marks a failure to open or reach the form, apart from AiffReadHeader's -1.
    if (!context || !IffNextForm(*context).found()) return {-2, errno, {}, {}};
    errno = 0;
    out.bytes = AiffReadHeader(*context, &out.header);
    out.error = errno;
    // After a successful header two bytes are read to show where the context stands; a short read
    // leaves firstData empty.
    if (out.bytes >= 0) {
        out.firstData.resize(2);
        if (IffReadData(*context, out.firstData.data(), 2) != 2) out.firstData.clear();
    }
    return out;
}

TEST(AiffReadHeader, ReadsCommAndTheSoundChunkInEitherOrder) {
    const Bytes comm = CommChunk(2, 44100, 16, 44100.0);
    // The SSND body is two 32-bit fields, 4 and 512, read back as dataOffset and blockSize, then
    // four sound bytes, which the result of 4 counts.
    const Bytes ssnd = Stream().chunk("SSND", Stream().u32(4).u32(512).raw(Bytes{0x12, 0x34, 0x56, 0x78}));
    // The three orders put SSND after COMM, before it, and between NAME and ANNO chunks of 3 and 1
    // bytes; the reader skips those two kinds, while the refusal test shows other unknown ids
    // fail.
    for (const Bytes& chunks : {Stream().raw(comm).raw(ssnd).bytes(), Stream().raw(ssnd).raw(comm).bytes(),
                                Stream().chunk("NAME", {'o', 'd', 'd'}).raw(ssnd).chunk("ANNO", {'x'}).raw(comm).bytes()}) {
        const AiffRead read = ReadAiff(chunks);
        ASSERT_EQ(read.bytes, 4);
        EXPECT_EQ(read.header.channels, 2);
        EXPECT_EQ(read.header.sampleFrames, 44100u);
        EXPECT_EQ(read.header.sampleSize, 16);
        EXPECT_EQ(read.header.sampleRate, 44100.0);
        EXPECT_EQ(read.header.soundChunk, kIdSsnd);
        EXPECT_EQ(read.header.dataOffset, 4u);
        EXPECT_EQ(read.header.blockSize, 512u);
        EXPECT_EQ(read.firstData, (Bytes{0x12, 0x34}));  // stands at the first sound byte
    }
    // An APCM chunk is taken as the sound chunk too; the result is the sound byte count given to
    // SoundChunk, 2324.
    const AiffRead apcm = ReadAiff(Stream().raw(CommChunk(1, 10, 4, 18900)).raw(SoundChunk("APCM", 2324)));
    EXPECT_EQ(apcm.bytes, 2324);
    EXPECT_EQ(apcm.header.soundChunk, kIdApcm);
}

TEST(AiffReadHeader, RefusesWhatItCannotRead) {
    const Bytes comm = CommChunk(1, 1, 8, 8000);
    const Bytes ssnd = SoundChunk("SSND", 2);
    struct Case {
        const char* name;
        Bytes chunks;
        int error;
    };
    // CommChunk builds a 26-byte chunk, an 8-byte header and an 18-byte body, so a 20-byte COMM
    // body is the wrong size; an SSND body of 6 bytes cannot hold its two 32-bit fields.
    const Case cases[] = {
        {"COMM of 20", Stream().chunk("COMM", Bytes(20)).raw(ssnd), kIffBadHeaderSize},
        {"unknown chunk", Stream().raw(comm).chunk("WHAT", Bytes(2)).raw(ssnd), kIffNotIff},
        {"no sound chunk", comm, kIffNotIff},
        {"sound chunk shorter than its header", Stream().raw(comm).chunk("SSND", Bytes(6)), kIffNotIff},
    };
    for (const Case& c : cases) {
        const AiffRead read = ReadAiff(c.chunks);
        EXPECT_EQ(read.bytes, -1) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
    }
    // Bytes too few for a chunk header at the end of the form are left alone.
    EXPECT_EQ(ReadAiff(Stream().raw(comm).raw(ssnd).raw("NA", 2)).bytes, 2);
    // A form longer than its file: the chunk header read runs into the end.
    const Bytes cut = Stream().id("FORM").u32(4 + 26 + 18 + 16).id("AIFF").raw(comm).raw(ssnd).raw("NAME", 4);
    FileHandle handle(cut);
    IffContextPtr context = IffOpen(handle.fd(), kIffInput, 0);
    ASSERT_TRUE(IffNextForm(*context).found());
    AiffHeader header;
    errno = 0;
    EXPECT_EQ(AiffReadHeader(*context, &header), -1);
    EXPECT_EQ(errno, kIffNotIff);

    // A pipe is refused with kIffNotSeekable even with COMM ahead of the sound chunk.
    const AiffRead piped = ReadAiff(Stream().raw(comm).raw(ssnd), true);
    EXPECT_EQ(piped.bytes, -1);
    EXPECT_EQ(piped.error, kIffNotSeekable);
}

TEST(AiffReadHeader, AFormWithoutCommReportsNoStaleFormat) {
    AiffHeader header;
    // The header starts with a stale format; with no COMM in the form the reader sets channels and
    // rate to 0 rather than leaving them.
    header.channels = 2;
    header.sampleRate = 44100;
    FileHandle handle(Stream().form("AIFF", SoundChunk("SSND", 4)));
    IffContextPtr context = IffOpen(handle.fd(), kIffInput, 0);
    ASSERT_TRUE(IffNextForm(*context).found());
    // The result is still the 4 sound bytes of the SSND chunk.
    EXPECT_EQ(AiffReadHeader(*context, &header), 4);
    EXPECT_EQ(header.channels, 0);
    EXPECT_EQ(header.sampleRate, 0.0);
}

TEST(ExtendedRate, ConvertsBothWays) {
    const std::uint8_t rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ExtendedToDouble(rate44100), 44100.0);
    std::uint8_t bytes[10];
    // The ten bytes are compared as a whole, so writing the same rate back must give identical
    // bytes.
    DoubleToExtended(44100.0, bytes);
    EXPECT_EQ(std::memcmp(bytes, rate44100, 10), 0);
    // Each value must come back exactly, from zero and a negative number through common rates to
    // 1e300, 1e-300 and 5e-324, the smallest positive subnormal double.
    for (double v : {0.0, 1.0, 0.5, -2.0, 8000.0, 18900.0, 37800.0, 48000.0, 22050.5, 1e300, 1e-300, 5e-324}) {
        DoubleToExtended(v, bytes);
        EXPECT_EQ(ExtendedToDouble(bytes), v) << v;
    }
    // Infinity and NaN survive the round trip as infinity and NaN.
    DoubleToExtended(INFINITY, bytes);
    EXPECT_TRUE(std::isinf(ExtendedToDouble(bytes)));
    DoubleToExtended(NAN, bytes);
    EXPECT_TRUE(std::isnan(ExtendedToDouble(bytes)));
    // Beyond a double's range the value saturates instead of misbehaving.
    const std::uint8_t huge[10] = {0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isinf(ExtendedToDouble(huge)));
    const std::uint8_t tiny[10] = {0x00, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ExtendedToDouble(tiny), 0.0);
}

}  // namespace
}  // namespace pixmill
