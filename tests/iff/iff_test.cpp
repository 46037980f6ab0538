// The IFF stream layer: group headers, the walk over FORMs, data transfer, size patching.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "pixmill/iff/iff.h"
#include "tests/iff/iff_fixtures.h"

namespace pixmill {
namespace {

using testing::Bytes;
using testing::FileHandle;
using testing::Get32;
using testing::PipeHandle;
using testing::Stream;

// Opens for input and returns what IffOpen gave, with errno.
struct Opened {
    IffContextPtr context;
    int error;
};
// errno is cleared first so the result shows only what IffOpen set, and 0 on success.
Opened open(int fd, IffId type = 0) {
    errno = 0;
    IffContextPtr context = IffOpen(fd, kIffInput, type);
    return {std::move(context), errno};
}

TEST(IffOpen, RefusesWhatIsNotAGroupOfTheWantedType) {
    struct Case {
        const char* name;
        Bytes bytes;
        IffId type;
        int error;
    };
    const Bytes aiffCat = Stream().cat("AIFF", {});
    // With type 0, anything shorter than the 12-byte header, or whose id is neither CAT nor FORM,
    // fails as not IFF. With IMAG asked for, a mismatched type is reported as kIffWrongType, even
    // under a RIFF id.
    const Case cases[] = {
        {"empty", {}, 0, kIffNotIff},
        {"5 bytes", Stream().id("CAT ").u8(0), 0, kIffNotIff},
        {"11 bytes", Bytes(aiffCat.begin(), aiffCat.begin() + 11), 0, kIffNotIff},
        {"LIST", Stream().id("LIST").u32(4).id("IMAG"), 0, kIffNotIff},
        {"garbage", Stream().id("RIFF").u32(4).id("WAVE"), 0, kIffNotIff},
        {"CAT AIFF asked IMAG", aiffCat, MakeIffId("IMAG"), kIffWrongType},
        {"FORM AIFF asked IMAG", Stream().form("AIFF", {}), MakeIffId("IMAG"), kIffWrongType},
        {"garbage asked IMAG", Stream().id("RIFF").u32(4).id("IMAG"), MakeIffId("IMAG"), kIffWrongType},
    };
    for (const Case& c : cases) {
        FileHandle file(c.bytes);
        const Opened opened = open(file.fd(), c.type);
        EXPECT_EQ(opened.context, nullptr) << c.name;
        EXPECT_EQ(opened.error, c.error) << c.name;
    }
    errno = 0;
    // A mode value of 2 is refused with kIffBadArgument.
    EXPECT_EQ(IffOpen(0, 2, 0), nullptr);
    EXPECT_EQ(errno, kIffBadArgument);
}

TEST(IffNextForm, WalksTheFormsOfACatToTheEnd) {
    // The 3-byte ILBM form is followed by a pad byte, which the walk must step over to find the
    // last AIFF form.
    const Bytes file = Stream().cat("    ", Stream()
                                               .form("IMAG", Stream().chunk("ABCD", Bytes(5, 1)))
                                               .form("AIFF", {})
                                               .form("ILBM", Bytes(3, 7))  // odd size: pad byte
                                               .form("AIFF", {})
                                               .bytes());
    FileHandle handle(file);
    Opened opened = open(handle.fd());
    ASSERT_NE(opened.context, nullptr);
    IffContext& context = *opened.context;
    EXPECT_EQ(context.catType, MakeIffId("    "));
    for (IffId type : {MakeIffId("IMAG"), MakeIffId("AIFF"), MakeIffId("ILBM"), MakeIffId("AIFF")}) {
        const IffForm form = IffNextForm(context);
        ASSERT_TRUE(form.found());
        EXPECT_EQ(form.type, type);
    }
    EXPECT_EQ(IffNextForm(context).status, IffFormStatus::EndOfFile);
    // IffClose returns 0 and sets the context pointer to null.
    EXPECT_EQ(IffClose(opened.context), 0);
    EXPECT_EQ(opened.context, nullptr);
}

TEST(IffNextForm, ABareFormIsHandedOutWithoutReading) {
    FileHandle handle(Stream().form("IMAG", Stream().chunk("IHDR", Bytes(14))).form("AIFF", {}));
    Opened opened = open(handle.fd(), MakeIffId("IMAG"));
    ASSERT_NE(opened.context, nullptr);
    IffContext& context = *opened.context;
    // A file that starts with FORM rather than CAT is opened with that form's header already read,
    // so the first IffNextForm hands it out without reading.
    EXPECT_TRUE(context.pending);
    const IffForm first = IffNextForm(context);
    EXPECT_TRUE(first.found());
    EXPECT_EQ(first.type, MakeIffId("IMAG"));
    // 12 is the FORM id, size and type, 4 bytes each, and the descriptor's offset matches it.
    EXPECT_EQ(context.position, 12);
    EXPECT_EQ(::lseek(handle.fd(), 0, SEEK_CUR), 12);
    EXPECT_EQ(IffNextForm(context).type, MakeIffId("AIFF"));  // forms are read until the end of the file
    EXPECT_EQ(IffNextForm(context).status, IffFormStatus::EndOfFile);
}

TEST(IffNextForm, KeepsTheStatusApartFromTheType) {
    // Types that a C-style result would take for the end of the file or an error.
    FileHandle handle(Stream().cat("    ", Stream().form("\0\0\0\0", {}).form("\xff\xff\xff\xff", {})));
    Opened opened = open(handle.fd());
    ASSERT_NE(opened.context, nullptr);
    // Type 0 and type 0xFFFFFFFF both come back with status Form, and the type is reported
    // separately.
    const IffForm zero = IffNextForm(*opened.context);
    EXPECT_EQ(zero.status, IffFormStatus::Form);
    EXPECT_EQ(zero.type, 0u);
    const IffForm ones = IffNextForm(*opened.context);
    EXPECT_EQ(ones.status, IffFormStatus::Form);
    EXPECT_EQ(ones.type, 0xFFFFFFFFu);
    EXPECT_EQ(IffNextForm(*opened.context).status, IffFormStatus::EndOfFile);
}

TEST(IffNextForm, AGroupHeaderCutShortIsAnErrorNotAType) {
    const Bytes whole = Stream().cat("    ", Stream().form("AIFF", {}).form("IMAG", {}));
    for (std::size_t cut = 1; cut < 12; ++cut) {
        // Whole is three 12-byte headers, 36 bytes. Cutting 12 - cut bytes keeps only cut bytes of
        // the last FORM header; cut 1 leaves just "F". The CAT size still claims the full length.
        const Bytes bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(12 - cut));
        for (bool pipe : {false, true}) {
            FileHandle file(bytes);
            PipeHandle stream(bytes);
            Opened opened = open(pipe ? stream.readFd() : file.fd());
            ASSERT_NE(opened.context, nullptr);
            // The first, complete form is found; only the read of the cut header must fail.
            ASSERT_TRUE(IffNextForm(*opened.context).found());
            errno = 0;
            EXPECT_EQ(IffNextForm(*opened.context).status, IffFormStatus::Error) << cut << " bytes";
            EXPECT_EQ(errno, kIffNotIff);
        }
    }
}

TEST(IffNextForm, RefusesGroupsOtherThanFormInsideTheCat) {
    // A CAT or LIST is never entered, so nesting cannot run deep.
    for (const char* id : {"CAT ", "LIST", "PROP", "junk"}) {
        Stream inner;
        // Apart from the id, each group header is well formed: size 4 and type IMAG.
        inner.raw(id, 4).u32(4).id("IMAG");
        FileHandle handle(Stream().cat("    ", inner));
        Opened opened = open(handle.fd());
        ASSERT_NE(opened.context, nullptr);
        errno = 0;
        EXPECT_EQ(IffNextForm(*opened.context).status, IffFormStatus::Error) << id;
        EXPECT_EQ(errno, kIffNotIff) << id;
    }
}

TEST(IffNextForm, SkipsFormsOnAPipeByReading) {
    const Bytes bytes = Stream().cat("    ", Stream().form("BIG ", Bytes(3000, 9)).form("AIFF", {}));
    PipeHandle pipe(bytes);
    Opened opened = open(pipe.readFd());
    ASSERT_NE(opened.context, nullptr);
    // IffOpen marks a pipe as not seekable, so the 3000-byte form has to be read through to reach
    // the AIFF form.
    EXPECT_TRUE(opened.context->notSeekable);
    EXPECT_EQ(IffNextForm(*opened.context).type, MakeIffId("BIG "));
    EXPECT_EQ(IffNextForm(*opened.context).type, MakeIffId("AIFF"));
    EXPECT_EQ(IffNextForm(*opened.context).status, IffFormStatus::EndOfFile);
}

TEST(IffNextForm, HugeAndOpenSizesEndTheWalkInsteadOfWandering) {
    {  // a size far past the end of the file: the next header read meets the end
        FileHandle handle(Stream().cat("    ", Stream().id("FORM").u32(0xFFFFFFFF).id("AIFF")));
        Opened opened = open(handle.fd());
        ASSERT_TRUE(IffNextForm(*opened.context).found());
        // On a file, the skip past 0xFFFFFFFF bytes is a seek, and the next header read then meets
        // end of file.
        EXPECT_EQ(IffNextForm(*opened.context).status, IffFormStatus::EndOfFile);
    }
    {  // the same on a pipe: the skip runs out of bytes
        PipeHandle pipe(Stream().cat("    ", Stream().id("FORM").u32(0xFFFFFFFF).id("AIFF")));
        Opened opened = open(pipe.readFd());
        ASSERT_TRUE(IffNextForm(*opened.context).found());
        EXPECT_EQ(IffNextForm(*opened.context).status, IffFormStatus::Error);
    }
    {  // an open FORM size cannot be stepped over
        FileHandle handle(Stream().cat("    ", Stream().id("FORM").u32(kIffOpenSize).id("AIFF")));
        Opened opened = open(handle.fd());
        ASSERT_TRUE(IffNextForm(*opened.context).found());
        errno = 0;
        EXPECT_EQ(IffNextForm(*opened.context).status, IffFormStatus::Error);
        // errno is kIffSizeOpen, which sets this failure apart from the cut-header cases, which
        // give kIffNotIff.
        EXPECT_EQ(errno, kIffSizeOpen);
    }
}

TEST(IffClose, NeverWritesToAnInputFile) {
    // The CAT size is left open, and the descriptor can be written, yet closing an input context
    // must leave the bytes as they were.
    const Bytes bytes = Stream().id("CAT ").u32(kIffOpenSize).id("    ").form("AIFF", {});
    FileHandle handle(bytes);  // opened for reading and writing
    Opened opened = open(handle.fd());
    ASSERT_NE(opened.context, nullptr);
    ASSERT_TRUE(IffNextForm(*opened.context).found());
    EXPECT_EQ(IffClose(opened.context), 0);
    EXPECT_EQ(handle.contents(), bytes);
}

TEST(IffWrite, ASeekableFileGetsItsTrueSizes) {
    FileHandle handle;
    IffContextPtr context = IffOpen(handle.fd(), kIffOutput, MakeIffId("IMAG"));
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(IffBeginForm(*context, MakeIffId("TEST"), kIffOpenSize), 0);
    // The two pieces "ab" and "cd" become one 4-byte HEAD chunk.
    ASSERT_EQ(IffWriteChunk(*context, MakeIffId("HEAD"), "ab", 2, "cd", 2), 0);
    EXPECT_EQ(IffWriteData(*context, "x", 1), 0);  // a written chunk takes no more data
    ASSERT_EQ(IffBeginChunk(*context, MakeIffId("DATA"), kIffOpenSize), 0);
    // The open DATA chunk takes all 5 bytes. On closing the chunk a pad byte is added, and the
    // size field counts it, so the expected chunk holds 6 bytes.
    ASSERT_EQ(IffWriteData(*context, "12345", 5), 5);
    ASSERT_EQ(IffEndChunk(*context), 0);
    ASSERT_EQ(IffClose(context), 0);

    // IffClose replaces the open CAT and FORM sizes with the true ones, here 4 plus the bytes that
    // follow the type field.
    const Bytes expected = Stream().cat("IMAG", Stream().form("TEST", Stream()
                                                                          .chunk("HEAD", {'a', 'b', 'c', 'd'})
                                                                          .chunk("DATA", {'1', '2', '3', '4', '5', 0})
                                                                          .bytes()));
    EXPECT_EQ(handle.contents(), expected);
}

TEST(IffWrite, APipeKeepsTheOpenSizes) {
    PipeHandle pipe;
    IffContextPtr context = IffOpen(pipe.writeFd(), kIffOutput, MakeIffId("IMAG"));
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->notSeekable);
    ASSERT_EQ(IffBeginForm(*context, MakeIffId("TEST"), kIffOpenSize), 0);
    ASSERT_EQ(IffBeginChunk(*context, MakeIffId("DATA"), kIffOpenSize), 0);
    ASSERT_EQ(IffWriteData(*context, "123", 3), 3);
    ASSERT_EQ(IffEndChunk(*context), 0);
    ASSERT_EQ(IffClose(context), 0);
    // On a pipe no size can be patched, so all three fields stay kIffOpenSize, yet the odd data
    // still gets its pad byte.
    const Bytes expected = Stream()
                               .id("CAT ").u32(kIffOpenSize).id("IMAG")
                               .id("FORM").u32(kIffOpenSize).id("TEST")
                               .id("DATA").u32(kIffOpenSize).raw("123", 3).u8(0);
    EXPECT_EQ(pipe.drain(), expected);
}

TEST(IffWrite, AChunkAlwaysReachesItsDeclaredEvenLength) {
    struct Case {
        const char* name;
        std::uint32_t declared;
        std::uint32_t offered;
        // taken is what IffWriteData returns, sizeField the chunk's length field, and bodyBytes
        // the bytes after the chunk header.
        std::int64_t taken;
        std::uint32_t sizeField;
        std::size_t bodyBytes;
    };
    const Case cases[] = {
        {"5 declared, 5 written: one pad byte", 5, 5, 5, 5, 6},
        {"more offered than room: what fits", 4, 9, 4, 4, 4},
        {"less written: zero filled", 8, 3, 3, 8, 8},
        {"open, odd: padded, size counts the pad", kIffOpenSize, 5, 5, 6, 6},
        {"open, even", kIffOpenSize, 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        FileHandle handle;
        IffContextPtr context = IffOpen(handle.fd(), kIffOutput, 0);
        ASSERT_EQ(IffBeginForm(*context, MakeIffId("TEST"), kIffOpenSize), 0);
        ASSERT_EQ(IffBeginChunk(*context, MakeIffId("DATA"), c.declared), 0);
        EXPECT_EQ(IffWriteData(*context, "abcdefghi", c.offered), c.taken) << c.name;
        ASSERT_EQ(IffEndChunk(*context), 0);
        EXPECT_EQ(IffEndChunk(*context), 0) << c.name;  // the chunk stays current; nothing more is added
        ASSERT_EQ(IffClose(context), 0);
        const Bytes bytes = handle.contents();
        // The file is a 12-byte CAT header, a 12-byte FORM header, an 8-byte chunk header and the
        // body; with 8 declared and 3 offered that is 40 bytes.
        ASSERT_EQ(bytes.size(), 12 + 12 + 8 + c.bodyBytes) << c.name;
        // Offset 28 is the chunk's length field, after the two 12-byte headers and the 4-byte
        // chunk id.
        EXPECT_EQ(Get32(bytes, 28), c.sizeField) << c.name;
        // Offset 4 is the CAT size; offset 16 is the FORM size, 4 for the type plus the 8-byte
        // chunk header plus the body.
        EXPECT_EQ(Get32(bytes, 4), bytes.size() - 8) << c.name;
        EXPECT_EQ(Get32(bytes, 16), 4 + 8 + c.bodyBytes) << c.name;
        // Every byte after the taken data, whether zero fill or pad, must be 0; with 3 taken of 8
        // declared, that is bytes 35 to 39.
        for (std::size_t i = 32 + std::size_t(c.taken); i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << c.name;
    }
}

TEST(IffWrite, AnOddWholeChunkIsPaddedOutsideItsSize) {
    FileHandle handle;
    IffContextPtr context = IffOpen(handle.fd(), kIffOutput, 0);
    // The declared form size is exact: ODD's 8-byte header, 3 data bytes and 1 pad byte, then
    // NEXT's 8-byte header.
    ASSERT_EQ(IffBeginForm(*context, MakeIffId("TEST"), 8 + 3 + 1 + 8), 0);
    ASSERT_EQ(IffWriteChunk(*context, MakeIffId("ODD "), "abc", 3, nullptr, 0), 0);
    ASSERT_EQ(IffWriteChunk(*context, MakeIffId("NEXT"), nullptr, 0, nullptr, 0), 0);
    ASSERT_EQ(IffClose(context), 0);
    EXPECT_EQ(handle.contents(),
              Stream().cat("\0\0\0\0", Stream().form("TEST", Stream().chunk("ODD ", {'a', 'b', 'c'}).chunk("NEXT", {}))).bytes());
}

TEST(IffModes, EachOperationBelongsToItsDirection) {
    FileHandle out;
    IffContextPtr writer = IffOpen(out.fd(), kIffOutput, 0);
    FileHandle in(Stream().form("TEST", Stream().chunk("DATA", Bytes(4))));
    IffContextPtr reader = IffOpen(in.fd(), kIffInput, 0);
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    char buffer[4];
    struct Case {
        const char* name;
        std::function<std::int64_t()> call;
        int error;
    };
    // Each call must return -1 and set errno. The reader holds a form but no current chunk, and
    // the writer has begun neither a form nor a chunk.
    const Case cases[] = {
        {"NextForm on output", [&] { return IffNextForm(*writer).found() ? 0 : -1; }, kIffReadOnOutput},
        {"ReadData on output", [&] { return IffReadData(*writer, buffer, 4); }, kIffReadOnOutput},
        {"WriteData on input", [&] { return IffWriteData(*reader, "x", 1); }, kIffWriteOnInput},
        {"BeginForm on input", [&] { return IffBeginForm(*reader, 0, 0); }, kIffWriteOnInput},
        {"BeginChunk on input", [&] { return IffBeginChunk(*reader, 0, 0); }, kIffWriteOnInput},
        {"WriteChunk on input", [&] { return IffWriteChunk(*reader, 0, nullptr, 0, nullptr, 0); }, kIffWriteOnInput},
        {"EndChunk on input", [&] { return IffEndChunk(*reader); }, kIffWriteOnInput},
        {"ReadData without chunk", [&] { return IffReadData(*reader, buffer, 4); }, kIffNoChunk},
        {"WriteData without chunk", [&] { return IffWriteData(*writer, "x", 1); }, kIffNoChunk},
        {"EndChunk without chunk", [&] { return IffEndChunk(*writer); }, kIffNoChunk},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(c.call(), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    // The refused calls added nothing: the writer's file holds only the 12-byte CAT header from
    // IffOpen, and the reader's file is unchanged.
    EXPECT_EQ(out.contents().size(), 12u);
    EXPECT_EQ(in.contents(), Stream().form("TEST", Stream().chunk("DATA", Bytes(4))).bytes());
}

TEST(IffReadData, AnOpenChunkIsNotBoundedByItsLength) {
    FileHandle handle(Stream().form("TEST", Stream().id("DATA").u32(kIffOpenSize).raw("abcdef", 6)));
    IffContextPtr context = IffOpen(handle.fd(), kIffInput, 0);
    ASSERT_TRUE(IffNextForm(*context).found());
    // The fields are set directly, and the offset is moved to 20, just after the 12-byte FORM
    // header and the 8-byte DATA header.
    context->chunkLength = kIffOpenLength;  // as a form reader leaves an open data chunk
    context->position = 20;
    ::lseek(handle.fd(), 20, SEEK_SET);
    char buffer[16] = {};
    // The read stops at end of file with the 6 bytes there, although the buffer has room for 16
    // and the length is open.
    EXPECT_EQ(IffReadData(*context, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "abcdef");
}

TEST(IffWrite, SizesThatWouldWrapOrReadAsOpenAreRefused) {
    FileHandle handle;
    IffContextPtr context = IffOpen(handle.fd(), kIffOutput, 0);
    errno = 0;
    // A form size of 0xFFFFFFFE is refused, and so is kIffOpenSize - 4, which with the 4-byte type
    // added would equal kIffOpenSize.
    EXPECT_EQ(IffBeginForm(*context, 0, 0xFFFFFFFE), -1);
    EXPECT_EQ(errno, kIffBadArgument);
    EXPECT_EQ(IffBeginForm(*context, 0, kIffOpenSize - 4), -1);
    // Only the CAT header written by IffOpen is in the file.
    EXPECT_EQ(handle.contents().size(), 12u);  // nothing written for them
}

}  // namespace
}  // namespace pixmill
