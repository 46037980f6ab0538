// The image reader: recognising and describing files, and reading palettes, start values and
// pixel data without ever going past the bytes the file holds.
#include <gtest/gtest.h>

#include <cerrno>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "tests/image/image_bytes.h"
#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

using testing::FileBytes;
using testing::Sequence;
using Bytes = std::vector<std::uint8_t>;

// Opens the builder's bytes in memory; the returned handle is empty when the bytes cannot be
// described.
ImageHandle Open(const FileBytes& f) { return ImageOpenBytes(f.bytes); }

TEST(LineSizeFor, FollowsTheClassRules) {
    struct Case {
        int width;
        ImageClass imageClass;
        std::int32_t line;
    } cases[] = {
        {97, ImageClass::Clut8, 100}, {97, ImageClass::Clut7, 100}, {5, ImageClass::Dyuv, 8},
        {10, ImageClass::Rgb555, 12}, {7, ImageClass::Clut4, 4},    {9, ImageClass::Clut4, 8},
        {0, ImageClass::Clut4, 0},    {5, ImageClass::Rgb888, 15},  {5, ImageClass::Rl7, -1},
        {5, ImageClass::Bits3, -1},   {5, static_cast<ImageClass>(11), -1}, {-1, ImageClass::Clut8, -1},
    };
    // Line sizes round the bytes per line up to a multiple of 4 except for Rgb888: width 97 at one
    // byte gives 100, Rgb555 width 10 gives 12 per bank, Clut4 width 9 needs 5 bytes and gives 8,
    // while Rgb888 width 5 gives exactly 15; Rl7, Bits3, an unknown class and a negative width
    // give -1.
    for (const Case& c : cases) EXPECT_EQ(LineSizeFor(c.width, c.imageClass), c.line) << c.width << " " << int(c.imageClass);
}

TEST(ImageOpen, DescribesEveryImagType) {
    struct Case {
        int type, width;
        ImageClass imageClass;
        int banks;
        std::int32_t line;
    } cases[] = {
        {1, 5, ImageClass::Rgb888, 1, 15}, {2, 10, ImageClass::Rgb555, 2, 12}, {3, 6, ImageClass::Dyuv, 1, 8},
        {4, 97, ImageClass::Clut8, 1, 100}, {5, 97, ImageClass::Clut7, 1, 100}, {6, 9, ImageClass::Clut4, 1, 8},
        {7, 5, ImageClass::Bits3, 1, 8},   {8, 5, ImageClass::Rl7, 1, 8},     {9, 5, ImageClass::Bits3, 1, 8},
        {10, 5, ImageClass::Clut8, 1, 8},
    };
    // Types 1 to 10 each map to a class; only type 2, Rgb555, has two banks, and types 7 to 9,
    // whose classes get -1 from LineSizeFor, still report a line size of 8 for width 5.
    for (const Case& c : cases) {
        FileBytes f;
        // The IHDR states a line size of 120 and height 2, yet the handle reports the line size
        // from the width and class and the data size from the 4-byte IDAT.
        f.catForm().ihdr(c.width, 120, 2, c.type, 8).chunk("IDAT", Sequence(4));
        ImageHandle image = Open(f);
        ASSERT_TRUE(image) << c.type;
        EXPECT_EQ(image->kind, ImageKind::Imag);
        EXPECT_EQ(ImageClassOf(*image), c.imageClass) << c.type;
        EXPECT_EQ(ImageBanks(*image), c.banks) << c.type;
        EXPECT_EQ(ImageLineSize(*image), c.line) << c.type;  // never the 120 of the file
        EXPECT_EQ(ImageWidth(*image), c.width);
        EXPECT_EQ(ImageHeight(*image), 2);
        EXPECT_EQ(ImageDataSize(*image), 4u);
    }
}

TEST(ImageOpen, RefusesWhatItCannotDescribe) {
    const Bytes pixels = Sequence(8);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {'C', 'A', 'T'}},
        {"header without group", FileBytes().ihdr(4, 4, 2, 4, 8).chunk("IDAT", pixels).bytes},
        {"group without header", FileBytes().catForm().chunk("IDAT", pixels).bytes},
        {"type 11", FileBytes().catForm().ihdr(4, 4, 2, 11, 8).bytes},
        {"type 0", FileBytes().catForm().ihdr(4, 4, 2, 0, 8).bytes},
        {"IHDR of 16 bytes", FileBytes().catForm().id("IHDR").be32(16).fill(16, 1).bytes},
        {"IHDR cut short", FileBytes().catForm().id("IHDR").be32(14).fill(10, 1).bytes},
        {"chunk size cut short", FileBytes().catForm().ihdr(4, 4, 2, 4, 8).id("IDAT").u8(0).bytes},
        {"RT header of unknown kind", FileBytes().catForm().id("RTHD").be32(8).le16(4).le16(2).le16(5).u8(9).u8(9).bytes},
        {"raster depth 12", FileBytes().be32(0x59A66A95).le16(4).le16(2).le16(12).fill(6, 0).fill(8, 0).bytes},
        {"raster header cut short", FileBytes().be32(0x59A66A95).le16(4).le16(2).bytes},
    };
    // Every refusal returns an empty handle with errno set to -1, whether the bytes are too short,
    // lack the group header or the IHDR, give a type outside 1 to 10, an IHDR of other than 14
    // bytes, or a header kind or depth the reader does not know.
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_FALSE(ImageOpenBytes(c.bytes)) << c.what;
        EXPECT_EQ(errno, -1) << c.what;
    }
    // A path that cannot be opened also gives an empty handle.
    EXPECT_FALSE(ImageOpen("/no/such/file"));
}

TEST(ImageOpen, ReadsABareForm) {
    FileBytes f;
    // A FORM with no CAT around it is read the same way.
    f.id("FORM").be32(0).id("IMAG").ihdr(4, 4, 1, 4, 8).chunk("IDAT", Sequence(4, 7));
    ImageHandle image = Open(f);
    ASSERT_TRUE(image);
    Bytes pixels(ImageBankSize(*image));
    ASSERT_EQ(ImageReadData(*image, pixels, {}), 0);
    EXPECT_EQ(pixels, Sequence(4, 7));
}

TEST(ImageOpen, ChunkSizeThatWouldWrapTheOffsetEndsTheScan) {
    FileBytes f;
    // With JUNK at offset pos, its next chunk would start at pos + 8 + 0xFFFFFFF8, which wraps in
    // 32 bits back to pos itself; the scan stops instead, so no data position is recorded and the
    // read fails.
    f.catForm().ihdr(4, 4, 1, 4, 8).id("JUNK").be32(0xFFFFFFF8).chunk("IDAT", Sequence(4));
    ImageHandle image = Open(f);  // must return, and the IDAT after the junk is never reached
    ASSERT_TRUE(image);
    // A data position of 0 marks that no IDAT was found.
    EXPECT_EQ(image->dataPosition, 0u);
    Bytes pixels(4);
    EXPECT_EQ(ImageReadData(*image, pixels, {}), -1);
}

TEST(ImageOpen, OddChunkSizesAreNotRoundedUp) {
    // A USER chunk of 3 bytes without a pad byte: the IDAT follows directly.
    FileBytes f;
    f.catForm().ihdr(4, 4, 1, 4, 8).chunk("USER", {'a', 'b', 0}).chunk("IDAT", Sequence(4, 1));
    ImageHandle image = Open(f);
    ASSERT_TRUE(image);
    Bytes pixels(4);
    ASSERT_EQ(ImageReadData(*image, pixels, {}), 0);
    EXPECT_EQ(pixels, Sequence(4, 1));
}

TEST(ImageReadData, ShortOrMissingDataIsAReadError) {
    struct Case {
        const char* what;
        FileBytes file;
    } cases[] = {
        {"IDAT shorter than height x line size", FileBytes().catForm().ihdr(8, 8, 2, 4, 8).chunk("IDAT", Sequence(15))},
        {"IDAT claims more than the file holds", FileBytes().catForm().ihdr(8, 8, 2, 4, 8).id("IDAT").be32(16).fill(10, 1)},
        {"no IDAT", FileBytes().catForm().ihdr(8, 8, 2, 4, 8)},
        {"RGB555 second bank short", FileBytes().catForm().ihdr(4, 4, 2, 2, 16).chunk("IDAT", Sequence(15))},
        {"RL7 data cut short", FileBytes().catForm().ihdr(8, 8, 2, 8, 8).id("IDAT").be32(100).fill(10, 1)},
        // 65535 lines of 196608 bytes: over 4 GB, so no bank size fits 32 bits
        {"header over 4 GB", FileBytes().catForm().ihdr(65535, 65535, 65535, 1, 24).chunk("IDAT", Sequence(16))},
        // 2 GB claimed by a file of a hundred bytes: the readers must not allocate for it
        {"huge picture, tiny file", FileBytes().catForm().ihdr(18000, 54000, 40000, 1, 24).chunk("IDAT", Sequence(16))},
    };
    for (Case& c : cases) {
        ImageHandle image = Open(c.file);
        ASSERT_TRUE(image) << c.what;
        // The data size stays within the file's size, so none of these files claim more than they
        // hold, ImageHoldsData is false and the read is refused.
        EXPECT_LE(ImageDataSize(*image), image->file.size()) << c.what;
        EXPECT_FALSE(ImageHoldsData(*image)) << c.what;
        Bytes first(256, 0xAA), second(256, 0xAA);
        // The buffers of 256 bytes are larger than these banks need, so the refusal comes from the
        // file's bytes, not from the caller's room.
        EXPECT_EQ(ImageReadData(*image, first, second), -1) << c.what;
    }
    // A buffer smaller than the bank is refused, not overrun.
    FileBytes f;
    f.catForm().ihdr(8, 8, 2, 4, 8).chunk("IDAT", Sequence(16));
    ImageHandle image = Open(f);
    EXPECT_TRUE(ImageHoldsData(*image));
    // With all 16 bytes present, a 15-byte buffer is still refused because it cannot hold the 2
    // lines of 8.
    Bytes small(15);
    EXPECT_EQ(ImageReadData(*image, small, {}), -1);
}

TEST(ImageReadData, Rgb555BanksAndRunLengthData) {
    FileBytes f;
    // Width 10 gives a 12-byte line, so each bank is 2 lines of 12, 24 bytes, and the 48-byte IDAT
    // splits into the first 24 and the next 24.
    f.catForm().ihdr(10, 12, 2, 2, 16).chunk("IDAT", Sequence(48));
    ImageHandle image = Open(f);
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageDataSize(*image), 48u);
    EXPECT_EQ(ImageBankSize(*image), 24u);
    Bytes first(24), second(24);
    ASSERT_EQ(ImageReadData(*image, first, second), 0);
    EXPECT_EQ(first, Sequence(24, 0));
    EXPECT_EQ(second, Sequence(24, 24));

    FileBytes rl;
    // For RL7 the bank size is the IDAT's 7 coded bytes, not width times height.
    rl.catForm().ihdr(300, 300, 200, 8, 8).chunk("IDAT", Sequence(7, 3));
    image = Open(rl);
    ASSERT_TRUE(image);
    Bytes coded(ImageBankSize(*image));
    ASSERT_EQ(coded.size(), 7u);
    ASSERT_EQ(ImageReadData(*image, coded, {}), 0);
    EXPECT_EQ(coded, Sequence(7, 3));
}

TEST(ImageReadClut, FillsFromTheFirstIndexAndStopsAtEntry255) {
    FileBytes f;
    // PLTE body: first index 16, count 8, and 24 colour bytes counting up from 1.
    f.catForm().ihdr(4, 4, 1, 4, 8).id("PLTE").be32(4 + 24).be16(16).be16(8).raw(Sequence(24, 1)).chunk("IDAT", Sequence(4));
    ImageHandle image = Open(f);
    ASSERT_TRUE(image);
    ClutTable clut{};
    clut[15] = {0, 9, 9, 9};  // not read: left as the caller had it
    EXPECT_EQ(ImageReadClut(*image, clut), 8);
    EXPECT_EQ(clut[15], (ClutEntry{0, 9, 9, 9}));
    // Each read entry is stored as 1 followed by its three colour bytes; entry 16 takes bytes 1,
    // 2, 3 and entry 23 the last three.
    EXPECT_EQ(clut[16], (ClutEntry{1, 1, 2, 3}));
    EXPECT_EQ(clut[23], (ClutEntry{1, 22, 23, 24}));
    EXPECT_EQ(clut[24], ClutEntry{});

    FileBytes past;
    // Entries from 250 stop after index 255, so 6 of the 10 are read; entry 255 is the sixth and
    // takes bytes 16 to 18.
    past.catForm().ihdr(4, 4, 1, 4, 8).id("PLTE").be32(4 + 30).be16(250).be16(10).raw(Sequence(30, 1));
    image = Open(past);
    ClutTable all{};
    EXPECT_EQ(ImageReadClut(*image, all), 6);
    EXPECT_EQ(all[255], (ClutEntry{1, 16, 17, 18}));

    FileBytes huge;
    // A first index of 65535 is past the table, so nothing is read and the count is 0, not an
    // error.
    huge.catForm().ihdr(4, 4, 1, 4, 8).id("PLTE").be32(4).be16(0xFFFF).be16(0xFFFF);
    image = Open(huge);
    EXPECT_EQ(ImageReadClut(*image, all), 0);

    FileBytes cut;  // 8 entries promised, 2 there
    cut.catForm().ihdr(4, 4, 1, 4, 8).id("PLTE").be32(28).be16(0).be16(8).raw(Sequence(6));
    image = Open(cut);
    // Eight entries need 24 bytes and the chunk holds 6, so the read fails.
    EXPECT_EQ(ImageReadClut(*image, all), -1);

    FileBytes none;
    none.catForm().ihdr(4, 4, 1, 4, 8);
    image = Open(none);
    // With no PLTE at all the read fails.
    EXPECT_EQ(ImageReadClut(*image, all), -1);
}

// Builds a raster file: a fixed 32-bit value, then width, height, depth and data length as
// little-endian 16-bit fields, two zero fields, the colour map and pixel bytes counting up from
// 200; the header is 16 bytes.
FileBytes Raster(int width, int height, int depth, const Bytes& map, std::size_t pixelBytes, int dataLength = 0) {
    FileBytes f;
    f.be32(0x59A66A95).le16(width).le16(height).le16(depth).le16(dataLength).le16(0).le16(0).raw(map);
    f.raw(Sequence(pixelBytes, 200));
    return f;
}

TEST(RasterFiles, ColourMapLengthDecidesClut7OrClut8AndIsReadPlaneByPlane) {
    // A 384-byte map, 128 entries of three bytes, makes the image Clut7 and puts the pixel data at
    // 16 + 384.
    ImageHandle image = Open(Raster(5, 2, 8, Sequence(384), 16));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, ImageKind::Raster);
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Clut7);
    EXPECT_EQ(image->colourMapLength, 384u);
    EXPECT_EQ(image->dataPosition, 16u + 384u);
    // 387 bytes give 129 entries and Clut8.
    image = Open(Raster(5, 2, 8, Sequence(387), 16));
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Clut8);
    ClutTable clut{};
    // Entry 0 gets map bytes 0, 129 and 258, the last wrapping to 2 in the 8-bit sequence.
    EXPECT_EQ(ImageReadClut(*image, clut), 129);
    EXPECT_EQ(clut[0], (ClutEntry{1, 0, 129, 2}));  // 129 reds, then 129 greens, then blues
    EXPECT_EQ(clut[1], (ClutEntry{1, 1, 130, 3}));
    Bytes pixels(ImageBankSize(*image));
    ASSERT_EQ(pixels.size(), 16u);
    ASSERT_EQ(ImageReadData(*image, pixels, {}), 0);
    EXPECT_EQ(pixels, Sequence(16, 200));
}

TEST(RasterFiles, ColourMapOverTwoHundredFiftySixEntriesIsNeverRead) {
    // 771 bytes are 257 entries, one more than the table holds, so the read fails and leaves the
    // table as it was.
    ImageHandle image = Open(Raster(4, 1, 8, Bytes(771, 7), 4));
    ASSERT_TRUE(image);
    ClutTable clut{};
    EXPECT_EQ(ImageReadClut(*image, clut), -1);
    EXPECT_EQ(clut[0], ClutEntry{});
}

TEST(RasterFiles, DepthsAndBanks) {
    // Depth 16 with width 10 gives 12-byte lines and two banks of 24, the second starting at the
    // 16-byte header plus 24.
    ImageHandle rgb555 = Open(Raster(10, 2, 16, {}, 48));
    ASSERT_TRUE(rgb555);
    EXPECT_EQ(ImageClassOf(*rgb555), ImageClass::Rgb555);
    EXPECT_EQ(ImageBanks(*rgb555), 2);
    EXPECT_EQ(ImageDataSize(*rgb555), 48u);
    EXPECT_EQ(rgb555->secondBankPosition, 16u + 24u);
    Bytes first(24), second(24);
    ASSERT_EQ(ImageReadData(*rgb555, first, second), 0);
    // The second bank's bytes start 24 into the pixel sequence, so at 224.
    EXPECT_EQ(second, Sequence(24, 224));

    ImageHandle clut4 = Open(Raster(9, 2, 4, {}, 16));
    ASSERT_TRUE(clut4);
    EXPECT_EQ(ImageClassOf(*clut4), ImageClass::Clut4);
    EXPECT_EQ(ImageLineSize(*clut4), 8);

    ImageHandle rgb888 = Open(Raster(3, 2, 24, {}, 18));
    ASSERT_TRUE(rgb888);
    EXPECT_EQ(ImageLineSize(*rgb888), 9);

    // For RL7 the data size is the header's data length of 5.
    ImageHandle rl7 = Open(Raster(300, 2, 7, {}, 5, 5));
    ASSERT_TRUE(rl7);
    EXPECT_EQ(ImageClassOf(*rl7), ImageClass::Rl7);
    EXPECT_EQ(ImageDataSize(*rl7), 5u);

    // A DYUV raster keeps its start values as the first colour map entry.
    ImageHandle dyuv = Open(Raster(4, 1, 6, {16, 17, 128, 129, 130, 131}, 4));
    ASSERT_TRUE(dyuv);
    EXPECT_EQ(ImageClassOf(*dyuv), ImageClass::Dyuv);
    EXPECT_EQ(ImageStartCount(*dyuv), 1);
    Bytes starts(3);
    EXPECT_EQ(ImageReadStarts(*dyuv, starts), 1);
    // The three start values come from map bytes 0, 2 and 4.
    EXPECT_EQ(starts, (Bytes{16, 128, 130}));

    ImageHandle shortData = Open(Raster(10, 2, 16, {}, 30));  // header promises 48
    ASSERT_TRUE(shortData);
    // 30 of the 48 bytes the header promises are there, so the read fails.
    EXPECT_EQ(ImageReadData(*shortData, first, second), -1);
}

TEST(RtFiles, AreDescribedAndTheirSimpleLayoutsRead) {
    FileBytes f;
    // RTHD body: width 5, height 2 and depth 8 little-endian, then two kind bytes; these give
    // Clut8 with a 5-byte line, and the 10 RAST bytes are read as the bank.
    f.catForm().id("RTHD").be32(8).le16(5).le16(2).le16(8).u8(8).u8(0).chunk("RAST", Sequence(10));
    ImageHandle image = Open(f);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, ImageKind::Rt);
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Clut8);
    EXPECT_EQ(ImageLineSize(*image), 5);
    Bytes pixels(ImageBankSize(*image));
    ASSERT_EQ(ImageReadData(*image, pixels, {}), 0);
    EXPECT_EQ(pixels, Sequence(10));

    FileBytes rgb555;
    rgb555.catForm().id("RTHD").be32(8).le16(5).le16(2).le16(16).u8(0).u8(0).chunk("RAST", Sequence(20));
    image = Open(rgb555);
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Rgb555);
    EXPECT_EQ(ImageBanks(*image), 1);
    // This layout gives Rgb555 with a single bank, and the read is refused even with two buffers.
    EXPECT_EQ(ImageReadData(*image, pixels, pixels), -1);  // one bank of unknown layout

    FileBytes dyuv;
    // These kind bytes give a DYUV picture with a 3-byte CLMP chunk and one start value.
    dyuv.catForm().id("RTHD").be32(8).le16(4).le16(1).le16(8).u8(2).u8(4).id("CLMP").be32(3).u8(1).u8(2).u8(3);
    image = Open(dyuv);
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Dyuv);
    Bytes starts{9, 9, 9};
    EXPECT_EQ(ImageReadStarts(*image, starts), 1);
    EXPECT_EQ(starts, (Bytes{9, 9, 9}));
    ClutTable clut{};
    // This DYUV file has no palette to read.
    EXPECT_EQ(ImageReadClut(*image, clut), -1);
}

// Found by fuzzing: a DYUV picture of no lines with per-line starts has no starts to copy, and
// the caller's empty span has no storage (copying zero bytes to it was undefined behaviour).
TEST(ImageReadStarts, NoLinesWithPerLineStarts) {
    const Bytes file = {'F', 'O', 'R', 'M', 0, 0, 0, 0x40, 'I', 'M', 'A', 'G', 'I', 'H', 'D', 'R', 0, 0, 0, 0x0E,
                        0, 4, 0, 0x50, 0, 0, 0, 3, 0, 8, 1, 0x10, 0x80, 0x80, 'Y', 'U', 'V', 'S', 0, 'C', 'A', 'D'};
    ImageHandle image = ImageOpenBytes(file);
    ASSERT_TRUE(image);
    ASSERT_EQ(ImageStartCount(*image), 0);
    EXPECT_EQ(ImageReadStarts(*image, std::span<std::uint8_t>()), 0);
}

TEST(ImageReadStarts, OnlyForDyuv) {
    FileBytes f;
    f.catForm().ihdr(4, 4, 1, 4, 8).chunk("IDAT", Sequence(4));
    ImageHandle image = Open(f);
    Bytes starts(3);
    // A CLUT8 image has no start values: both the count and the read give -1.
    EXPECT_EQ(ImageStartCount(*image), -1);
    EXPECT_EQ(ImageReadStarts(*image, starts), -1);

    FileBytes cut;  // YUVS promised for 4 lines, 1 there
    // Kind 1 with 4 lines calls for 12 start bytes; the YUVS holds 3.
    cut.catForm().ihdr(4, 4, 4, 3, 8, 1).id("YUVS").be32(12).u8(1).u8(2).u8(3);
    image = Open(cut);
    ASSERT_TRUE(image);
    // The count comes from the header alone, 4 starts, even though the bytes are short.
    EXPECT_EQ(ImageStartCount(*image), 4);
    Bytes all(12);
    EXPECT_EQ(ImageReadStarts(*image, all), -1);
}

TEST(ImageOpen, ReadsFilesFromDiskAndCloses) {
    testing::TempDir dir;
    const std::string name = dir.file("p.img");
    // ImageWriteRgb888 writes a 2 by 2 picture of 12 bytes to disk, which ImageOpen reads back as
    // Rgb888.
    ASSERT_EQ(ImageWriteRgb888(name.c_str(), 2, 2, Sequence(12)), 0);
    ImageHandle image = ImageOpen(name.c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Rgb888);
    Bytes pixels(ImageBankSize(*image));
    ASSERT_EQ(ImageReadData(*image, pixels, {}), 0);
    EXPECT_EQ(pixels, Sequence(12));
    // Closing returns 0, and closing an empty handle returns 0 too.
    EXPECT_EQ(ImageClose(std::move(image)), 0);
    EXPECT_EQ(ImageClose(nullptr), 0);
}

}  // namespace
}  // namespace pixmill
