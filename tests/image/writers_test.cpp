// The IMAG writers, byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "pixmill/image/image.h"
#include "pixmill/image/writers.h"
#include "tests/image/image_bytes.h"
#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

using testing::FileBytes;
using testing::ReadFileBytes;
using testing::Sequence;
using Bytes = std::vector<std::uint8_t>;

// CAT and FORM headers for contents size C, as every writer begins.
FileBytes Head(std::uint32_t contents) {
    // Head is 24 bytes: CAT, its size, IMAG, FORM, its size, IMAG. The CAT size counts the three
    // 4-byte words after it plus the FORM body, hence contents + 16; the FORM size counts its own
    // IMAG id, hence contents + 4. For contents 39 these are 55 and 43.
    FileBytes f;
    f.id("CAT ").be32(contents + 16).id("IMAG").id("FORM").be32(contents + 4).id("IMAG");
    return f;
}

// Entries outside from..to stay value-initialized with 0 in their first field, while each entry in
// the range has 1 there; the tests below read that field as the mark of a present entry.
ClutTable Present(int from, int to) {  // entries from..to inclusive, colour (i, 2i, 3i)
    ClutTable clut{};
    for (int i = from; i <= to; ++i) clut[i] = {1, std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i)};
    return clut;
}

// dir is declared before out so that it exists when out's initializer asks it for a path; each
// test gets a fresh fixture and so a fresh directory.
class WritersTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::string out = dir.file("out.img");
};

TEST_F(WritersTest, Rgb888OddDataGetsPadByteOutsideTheFormSize) {
    const Bytes pixels = Sequence(9, 1);
    ASSERT_EQ(ImageWriteRgb888(out.c_str(), 3, 1, pixels), 0);
    // 39 = 22-byte IHDR chunk + 8-byte IDAT header + 9 pixel bytes (width 3, line size 9, height
    // 1); the trailing u8(0) lies after the FORM and is counted in neither size.
    FileBytes want = Head(39);
    want.ihdr(3, 9, 1, 1, 24).chunk("IDAT", pixels).u8(0);
    EXPECT_EQ(ReadFileBytes(out), want.bytes);
}

TEST_F(WritersTest, Rgb555WritesBothBanksInOneIdat) {
    const Bytes first = Sequence(24, 0), second = Sequence(24, 100);
    ASSERT_EQ(ImageWriteRgb555(out.c_str(), 10, 2, first, second), 0);
    FileBytes want = Head(2 * 24 + 30);
    want.ihdr(10, 12, 2, 2, 16).id("IDAT").be32(48).raw(first).raw(second);
    EXPECT_EQ(ReadFileBytes(out), want.bytes);
}

TEST_F(WritersTest, Clut8WritesSixteenEntryPalette) {
    const ClutTable clut = Present(0, 15);
    const Bytes pixels = Sequence(8 * 2);  // width 5 -> line size 8
    ASSERT_EQ(ImageWriteClut8(out.c_str(), 5, 2, clut, pixels), 0);
    FileBytes palette;
    // PLTE data starts with the first entry index and the entry count as big-endian words, then
    // three colour bytes per entry: 4 + 48 = 52 is even, so no pad byte follows.
    palette.be16(0).be16(16);
    for (int i = 0; i < 16; ++i) palette.u8(i).u8(2 * i).u8(3 * i);
    FileBytes want = Head(42 + 48 + 16);
    want.ihdr(5, 8, 2, 4, 8).chunk("PLTE", palette.bytes).chunk("IDAT", pixels);
    EXPECT_EQ(ReadFileBytes(out), want.bytes);
    EXPECT_EQ(palette.bytes.size(), 52u);
}

TEST_F(WritersTest, PaletteIsTheFirstRunOfPresentEntries) {
    ClutTable clut = Present(5, 9);
    // Present(5, 9) leaves 10 and 11 unmarked, so the palette ends at 9 with offset 5 and count 5.
    clut[12] = {1, 9, 9, 9};  // after a gap: lost
    const Bytes pixels = Sequence(4);
    ASSERT_EQ(ImageWriteClut7(out.c_str(), 3, 1, clut, pixels), 0);
    FileBytes palette;
    palette.be16(5).be16(5);
    for (int i = 5; i <= 9; ++i) palette.u8(i).u8(2 * i).u8(3 * i);
    palette.u8(0);  // 15 palette bytes padded to 16
    // 42 = IHDR 22 + PLTE header 8 + offset/count 4 + IDAT header 8; then 16 palette bytes and 4
    // pixel bytes, width 3 rounding up to a line of 4.
    FileBytes want = Head(42 + 16 + 4);
    want.ihdr(3, 4, 1, 5, 8).chunk("PLTE", palette.bytes).chunk("IDAT", pixels);
    EXPECT_EQ(ReadFileBytes(out), want.bytes);
}

TEST_F(WritersTest, DataSizeZeroWritesPaletteOnlyImage) {
    const ClutTable clut = Present(0, 2);
    // With no pixel data the header carries type 10 in place of the CLUT8 type and no IDAT is
    // written: 34 = IHDR 22 + PLTE header 8 + offset/count 4, and 10 = 9 colour bytes + pad.
    ASSERT_EQ(ImageWriteClut(out.c_str(), 0, 0, clut, {}, 256, 8, 0, ImageType::CLUT8), 0);
    FileBytes palette;
    palette.be16(0).be16(3);
    for (int i = 0; i < 3; ++i) palette.u8(i).u8(2 * i).u8(3 * i);
    palette.u8(0);
    FileBytes want = Head(34 + 10);
    want.ihdr(0, 0, 0, 10, 8).chunk("PLTE", palette.bytes);
    EXPECT_EQ(ReadFileBytes(out), want.bytes);

    ImageHandle image = ImageOpen(out.c_str());
    ASSERT_TRUE(image);
    // Read back, the file still classes as Clut8, yields its 3 entries with their marks, and a
    // data read into empty buffers succeeds.
    EXPECT_EQ(ImageClassOf(*image), ImageClass::Clut8);
    ClutTable back{};
    EXPECT_EQ(ImageReadClut(*image, back), 3);
    EXPECT_EQ(back, clut);
    EXPECT_EQ(ImageReadData(*image, {}, {}), 0);
}

TEST_F(WritersTest, RunLengthWritersTakeTheCodedSizeAndPadOddData) {
    const ClutTable clut = Present(0, 200);  // RL7 considers 128 entries, RL3 8
    const Bytes coded = Sequence(5);
    ASSERT_EQ(ImageWriteRl7(out.c_str(), 7, 3, clut, coded), 0);
    FileBytes palette7;
    palette7.be16(0).be16(128);
    for (int i = 0; i < 128; ++i) palette7.u8(i).u8(2 * i).u8(3 * i);
    // Only the first 128 of the 201 marked entries reach the RL7 palette, 128 × 3 = 384 colour
    // bytes; the 5 coded bytes take a pad byte, and here the expected contents size includes it:
    // 42 + 384 + 5 + 1.
    FileBytes want7 = Head(42 + 384 + 5 + 1);
    want7.ihdr(7, 7, 3, 8, 8).chunk("PLTE", palette7.bytes).chunk("IDAT", coded).u8(0);
    EXPECT_EQ(ReadFileBytes(out), want7.bytes);

    // RL3 overwrites the same path; its palette keeps 8 entries (24 bytes), with type 9 and depth
    // 4 in the header.
    ASSERT_EQ(ImageWriteRl3(out.c_str(), 7, 3, clut, coded), 0);
    FileBytes palette3;
    palette3.be16(0).be16(8);
    for (int i = 0; i < 8; ++i) palette3.u8(i).u8(2 * i).u8(3 * i);
    FileBytes want3 = Head(42 + 24 + 5 + 1);
    want3.ihdr(7, 4, 3, 9, 4).chunk("PLTE", palette3.bytes).chunk("IDAT", coded).u8(0);
    EXPECT_EQ(ReadFileBytes(out), want3.bytes);
}

TEST_F(WritersTest, Clut4LineSizes) {
    const ClutTable clut = Present(0, 15);
    // At 4 bits a pixel, 7 pixels need 3.5 bytes and 9 need 4.5; the expected line sizes round
    // these up to 4 and 8, so width 1 still takes 4 and width 16 exactly 8.
    for (const auto& [width, line] : {std::pair{7, 4}, {9, 8}, {1, 4}, {16, 8}}) {
        const Bytes pixels = Sequence(std::size_t(line) * 2);
        ASSERT_EQ(ImageWriteClut4(out.c_str(), width, 2, clut, pixels), 0);
        const Bytes file = ReadFileBytes(out);
        // After the 24-byte head and the 8-byte IHDR chunk header, data bytes 2 and 3 hold the
        // line size as a big-endian word after the width; lines below 256 leave the high byte 0.
        EXPECT_EQ(file[24 + 8 + 2], 0);
        EXPECT_EQ(file[24 + 8 + 3], line) << "width " << width;
        ImageHandle image = ImageOpen(out.c_str());
        ASSERT_TRUE(image);
        EXPECT_EQ(ImageLineSize(*image), line);
        Bytes back(ImageBankSize(*image));
        ASSERT_EQ(ImageReadData(*image, back, {}), 0);
        EXPECT_EQ(back, pixels);
    }
}

TEST_F(WritersTest, DyuvWithIparAndOneStartTriple) {
    IparRecord ipar;
    ipar.fields = {10, 20, 1, 1, 6, 2, 0, 0};
    const Bytes pixels = Sequence(8 * 2);
    ASSERT_EQ(ImageWriteDyuv(out.c_str(), 6, 2, {40, 100, 150}, pixels, &ipar), 0);
    FileBytes iparBytes;
    // The 8 IPAR fields go out as 16-bit words, and 6 zero bytes fill the chunk to 22: 76 = IHDR
    // 22 + IPAR 8 + 22 + IDAT 8 + 16.
    for (int v : {10, 20, 1, 1, 6, 2, 0, 0}) iparBytes.be16(v);
    iparBytes.fill(6, 0);
    FileBytes want = Head(16 + 60);
    want.ihdr(6, 8, 2, 3, 8, 0, 40, 100, 150).chunk("IPAR", iparBytes.bytes).chunk("IDAT", pixels);
    EXPECT_EQ(ReadFileBytes(out), want.bytes);

    ImageHandle image = ImageOpen(out.c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageStartCount(*image), 1);
    Bytes starts(3);
    EXPECT_EQ(ImageReadStarts(*image, starts), 1);
    EXPECT_EQ(starts, (Bytes{40, 100, 150}));
}

TEST_F(WritersTest, DyuvEachOddHeightPadsYuvs) {
    // 9 start bytes give one (y,u,v) triple for each of the 3 lines; the odd YUVS data is padded
    // to 10, and 60 = IHDR 22 + YUVS 8 + 10 + IDAT 8 + 12.
    const Bytes starts = Sequence(9, 50), pixels = Sequence(4 * 3);
    ASSERT_EQ(ImageWriteDyuvEach(out.c_str(), 4, 3, starts, pixels, nullptr), 0);
    Bytes yuvs = starts;
    yuvs.push_back(0);
    FileBytes want = Head(12 + 10 + 38);
    want.ihdr(4, 4, 3, 3, 8, 1).chunk("YUVS", yuvs).chunk("IDAT", pixels);
    EXPECT_EQ(ReadFileBytes(out), want.bytes);

    ImageHandle image = ImageOpen(out.c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(ImageStartCount(*image), 3);
    Bytes back(9);
    EXPECT_EQ(ImageReadStarts(*image, back), 3);
    EXPECT_EQ(back, starts);
    EXPECT_EQ(ImageReadStarts(*image, std::span(back).first(8)), -1);  // buffer too small
}

TEST_F(WritersTest, RefusesBuffersSmallerThanTheImageAndSizesBeyondSixteenBits) {
    const Bytes small = Sequence(8);
    const ClutTable clut = Present(0, 3);
    // Each call below falls short: 8 bytes for a 3×1 RGB888 image needing 9, a first RGB555 bank
    // of 8 for a 12-byte line, 7 CLUT8 bytes for a line of 8, and 8 start bytes where 3 lines need
    // 9.
    EXPECT_EQ(ImageWriteRgb888(out.c_str(), 3, 1, small), -1);
    EXPECT_EQ(ImageWriteRgb555(out.c_str(), 10, 1, small, Sequence(12)), -1);
    EXPECT_EQ(ImageWriteClut8(out.c_str(), 5, 1, clut, std::span(small).first(7)), -1);
    EXPECT_EQ(ImageWriteDyuvEach(out.c_str(), 4, 3, Sequence(8), Sequence(12), nullptr), -1);
    // Width 70000 does not fit 16 bits and is refused even at height 0; type 11 is refused by
    // ImageWriteClut, and the errno check that follows expects that call to leave -1.
    EXPECT_EQ(ImageWriteRgb888(out.c_str(), 70000, 0, small), -1);
    EXPECT_EQ(ImageWriteClut(out.c_str(), 1, 1, clut, small, 256, 8, 4, static_cast<ImageType>(11)), -1);
    EXPECT_EQ(errno, -1);
    EXPECT_EQ(ImageWriteRgb888(dir.file("no/such/dir").c_str(), 3, 1, Sequence(9)), -1);
}

TEST_F(WritersTest, TestCreateEmptiesAnExistingFile) {
    testing::WriteFileBytes(out, {1, 2, 3});
    // Success is any non-negative return, and the existing 3-byte file is cut to 0; a path in a
    // missing directory gives -1.
    EXPECT_GE(ImageTestCreate(out.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(out), 0u);
    EXPECT_EQ(ImageTestCreate(dir.file("no/such/dir").c_str()), -1);
}

}  // namespace
}  // namespace pixmill
