// GIF reading and writing over buffers: header bytes, LZW coding, interlace, damaged data.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixmill/bridge/gif_codec.h"

namespace pixmill::rudad {
namespace {

using Bytes = std::vector<std::uint8_t>;

// i * 7 + 3 wrapped to a byte, so neighbouring palette bytes differ and a shifted copy would be
// noticed.
std::array<std::uint8_t, 768> rampPalette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return p;
}

// Seeded so every run sees the same pixels; each value is below colours.
Bytes randomPixels(std::size_t n, unsigned colours, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng() % colours);
    return v;
}

// The codes of an image's data, read with the decoder's code-size rule.
std::vector<int> codesOf(const Bytes& file, std::size_t pos) {
    // The first byte is the minimum code size; the sub-blocks are joined until the zero-length
    // one, which pos then passes.
    const int m = file[pos++];
    Bytes data;
    for (std::size_t n; (n = file[pos++]) != 0; pos += n) data.insert(data.end(), file.begin() + pos, file.begin() + pos + n);
    std::vector<int> codes;
    // The clear code is 2^m, the end code 2^m + 1, and entries start at 2^m + 2.
    const int clear = 1 << m;
    int size = m + 1, limit = 1 << size, next = clear + 2;
    bool first = true;
    std::size_t bit = 0;
    while (bit + size <= data.size() * 8) {
        int code = 0;
        // Codes are packed least significant bit first.
        for (int i = 0; i < size; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
        codes.push_back(code);
        if (code == clear) {
            size = m + 1, limit = 1 << size, next = clear + 2, first = true;
        } else if (code == clear + 1) {
            break;
        } else if (first) {
            first = false;
        } else if (next < 4096 && ++next == limit && size < 12) {
            ++size, limit <<= 1;
        }
    }
    return codes;
}

// Records each dimensions call and each reported error with its number.
struct Captured : ReadEvents {
    std::vector<std::array<int, 3>> sizes;
    std::vector<std::pair<RudError, std::uint32_t>> errors;
    void dimensions(int w, int h, int third) override { sizes.push_back({w, h, third}); }
    void error(RudError e, std::uint32_t n) override { errors.emplace_back(e, n); }
};

TEST(GifWriter, PackedByteAndTableSizeFollowTheColourCount) {
    struct Case {
        unsigned colours, packed, table;
    };
    // The packed byte sets 0x80 for a global table and log2(table) - 1 in its low bits. So 5
    // colours round up to 8 (0x82), 1 up to 2 (0x80), 129 up to 256 (0x87), and 0 gives no table
    // at all.
    const Case cases[] = {{256, 0x87, 256}, {16, 0x83, 16}, {5, 0x82, 8}, {1, 0x80, 2}, {2, 0x80, 2},
                          {3, 0x81, 4},     {129, 0x87, 256}, {0, 0x00, 0}};
    const auto palette = rampPalette();
    const Bytes pixels(6, 0);
    for (const Case& c : cases) {
        const Bytes file = WriteGif(3, 2, static_cast<std::uint16_t>(c.colours), palette, pixels.data());
        SCOPED_TRACE(c.colours);
        ASSERT_GE(file.size(), 13u);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), (Bytes{'G', 'I', 'F', '8', '7', 'a'}));
        // Width and height are little-endian at bytes 6 and 8; background and aspect follow at 11
        // and 12.
        EXPECT_EQ(file[6], 3);
        EXPECT_EQ(file[8], 2);
        EXPECT_EQ(file[10], c.packed);
        EXPECT_EQ(file[11], 0);
        EXPECT_EQ(file[12], 0);
        // The image descriptor follows the 13-byte header and 3 bytes per table entry.
        const std::size_t descriptor = 13 + 3 * c.table;
        EXPECT_TRUE(std::equal(palette.begin(), palette.begin() + 3 * c.table, file.begin() + 13));
        ASSERT_EQ(file[descriptor], ',');
        EXPECT_EQ(file[descriptor + 9], c.packed & 7);  // no local table, not interlaced
        EXPECT_EQ(file[descriptor + 10], 8);            // minimum code size 8 whatever the colours
        EXPECT_EQ(file.back(), ';');
    }
}

TEST(GifCodec, RoundTripsPicturesOfManySizesAndColourCounts) {
    const auto palette = rampPalette();
    struct Case {
        std::uint16_t w, h;
        unsigned colours;
    };
    const Case cases[] = {{1, 1, 2}, {7, 3, 2}, {64, 64, 4}, {300, 200, 16}, {257, 131, 256}, {768, 560, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const Bytes pixels = randomPixels(std::size_t(c.w) * c.h, c.colours, c.w);
        const Bytes file = WriteGif(c.w, c.h, static_cast<std::uint16_t>(c.colours), palette, pixels.data());
        GifPicture picture;
        Captured events;
        ASSERT_TRUE(ReadGif(file, picture, events));
        ASSERT_TRUE(picture.hasPalette && picture.hasPixels);
        EXPECT_EQ(picture.width, c.w);
        EXPECT_EQ(picture.height, c.h);
        // The reader reports GifTableSize(colours), the stored table size, both in the picture and
        // as the third dimensions value.
        EXPECT_EQ(picture.colours, GifTableSize(c.colours));
        EXPECT_EQ(picture.pixels, pixels);
        ASSERT_EQ(events.sizes.size(), 1u);
        EXPECT_EQ(events.sizes[0][2], int(GifTableSize(c.colours)));
    }
}

TEST(GifCodec, EveryDataSubBlockHoldsAtMost255Bytes) {
    // Noise fills the window quickly; the end code can leave more than 255 bytes behind.
    for (std::size_t n : {400u, 1000u, 5000u, 70000u}) {
        const Bytes pixels = randomPixels(n, 256, unsigned(n));
        Bytes data;
        EncodeGifImage(pixels.data(), n, data);
        // Byte 0 of the encoded data is the minimum code size; the walk hops from one length byte
        // to the next.
        std::size_t pos = 1;
        while (data[pos] != 0) {
            EXPECT_LE(data[pos], 255);
            pos += data[pos] + 1;
            ASSERT_LT(pos, data.size());
        }
        // The zero-length block must be the last byte.
        EXPECT_EQ(pos + 1, data.size());
    }
}

TEST(GifCodec, ClearCodeFollowsTheCodeAfterEntry4095) {
    const Bytes pixels = randomPixels(64 * 100, 256, 9);
    Bytes data;
    EncodeGifImage(pixels.data(), pixels.size(), data);
    const std::vector<int> codes = codesOf(data, 0);
    // Index 3840 and the end code must both be present.
    ASSERT_GT(codes.size(), 3841u);
    EXPECT_EQ(codes[0], 256);
    // Codes 1.. each assign one entry from 258 on; 4095 is assigned by code 3838, the next code
    // assigns nothing, and then the table starts again.
    for (std::size_t i = 1; i < 3840; ++i) ASSERT_NE(codes[i], 256) << i;
    EXPECT_EQ(codes[3840], 256);
    EXPECT_EQ(codes.back(), 257);
    // And the stream still decodes to the same pixels.
    std::size_t pos = 0;
    Bytes out(pixels.size());
    EXPECT_TRUE(DecodeGifImage(data, pos, out.data(), 64, 100, false));
    EXPECT_EQ(pos, data.size());
    EXPECT_EQ(out, pixels);
}

TEST(GifCodec, LongRunsUseLongStringsAndDecodeExactly) {
    Bytes pixels(200000, 5);
    for (std::size_t i = 0; i < pixels.size(); i += 997) pixels[i] = 6;
    Bytes data;
    EncodeGifImage(pixels.data(), pixels.size(), data);
    // 200000 bytes must shrink below 10000: runs of 5 broken every 997 pixels let the strings grow
    // long.
    EXPECT_LT(data.size(), pixels.size() / 20);
    Bytes out(pixels.size());
    std::size_t pos = 0;
    EXPECT_TRUE(DecodeGifImage(data, pos, out.data(), 1000, 200, false));
    EXPECT_EQ(out, pixels);
}

// A file with one image whose data is given: screen 4 colours, global table.
Bytes gifWithData(std::uint16_t w, std::uint16_t h, std::uint8_t descriptorPacked, const Bytes& data,
                  std::uint8_t background = 0, const Bytes& beforeImage = {}) {
    // Packed 0x81: global table with size bits 1, so 4 entries of 3 bytes, filled below with 0,
    // 20, 40 and so on.
    Bytes f = {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(h),
               std::uint8_t(h >> 8), 0x81, background, 0};
    for (int i = 0; i < 12; ++i) f.push_back(std::uint8_t(i * 20));
    // Extensions given by the caller sit between the table and the image descriptor.
    f.insert(f.end(), beforeImage.begin(), beforeImage.end());
    // The descriptor puts the image at 0, 0 with the screen's size; descriptorPacked is its tenth
    // byte.
    Bytes d = {',', 0, 0, 0, 0, std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(h), std::uint8_t(h >> 8),
               descriptorPacked};
    f.insert(f.end(), d.begin(), d.end());
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(';');
    return f;
}

// LZW data with minimum code size 2 for single-pixel codes: clear, the values, end.
Bytes literalData(const std::vector<int>& values, bool startWithClear = true) {
    // Code size 3; the table grows, so keep the stream short enough to stay at 3 bits: after
    // a clear, entries 6 and 7 fit, the next one (8) makes the size 4.
    std::vector<int> codes;
    // With minimum code size 2 the clear code is 4 and the end code 5.
    if (startWithClear) codes.push_back(4);
    codes.insert(codes.end(), values.begin(), values.end());
    codes.push_back(5);
    Bytes bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    int size = 3, next = 6;
    bool first = true;
    for (int c : codes) {
        acc |= std::uint32_t(c) << bits;
        bits += size;
        while (bits >= 8) bytes.push_back(std::uint8_t(acc)), acc >>= 8, bits -= 8;
        if (c == 4) {
            size = 3, next = 6, first = true;
        } else if (c != 5) {
            // Example {1, 2, 3}: after the clear, 1 adds nothing, 2 makes next 7 and 3 makes it 8.
            // The end code then goes out in 4 bits, 16 bits in all.
            if (first)
                first = false;
            else if (++next == (1 << size) && size < 12)
                ++size;
        }
    }
    if (bits) bytes.push_back(std::uint8_t(acc));
    // A single sub-block holds the bytes, so only short streams fit in its length byte.
    Bytes data = {2, std::uint8_t(bytes.size())};
    data.insert(data.end(), bytes.begin(), bytes.end());
    data.push_back(0);
    return data;
}

// Passes take rows from 0 every 8, from 4 every 8, from 2 every 4 and from 1 every 2; descriptor
// packed 0x40 asks for it.
TEST(GifReader, InterlacedRowsFollowTheFourPasses) {
    // Three rows of one pixel: decoded in the order rows 0, 2, 1 (the pass from row 4 is empty).
    const Bytes file = gifWithData(1, 3, 0x40, literalData({1, 2, 3}));
    GifPicture picture;
    Captured events;
    ASSERT_TRUE(ReadGif(file, picture, events));
    EXPECT_EQ(picture.pixels, (Bytes{1, 3, 2}));

    // Ten rows: 0 8 | 4 | 2 6 | 1 3 5 7 9.
    const Bytes streamOrder = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    Bytes data;
    // Each stream value names the row it lands in, so the decoded picture reads 0 to 9.
    EncodeGifImage(streamOrder.data(), streamOrder.size(), data);
    const Bytes ten = gifWithData(1, 10, 0x40, data);
    GifPicture p10;
    ASSERT_TRUE(ReadGif(ten, p10, events));
    EXPECT_EQ(p10.pixels, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(GifReader, ExtensionsAreSkippedAndUncoveredPixelsKeepTheBackground) {
    // A graphic control block of 4 bytes and a comment "abc", each ended by a zero-length block.
    const Bytes extension = {'!', 0xF9, 4, 1, 2, 3, 4, 0, '!', 0xFE, 3, 'a', 'b', 'c', 0};
    const Bytes file = gifWithData(3, 2, 0, literalData({1, 2}), 3, extension);
    GifPicture picture;
    Captured events;
    ASSERT_TRUE(ReadGif(file, picture, events));
    // Only two codes for six pixels: the other four take background index 3.
    EXPECT_EQ(picture.pixels, (Bytes{1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(picture.colours, 4);
    // Palette byte 3 was written as 3 × 20 = 60.
    EXPECT_EQ(picture.palette[3], 60);
}

TEST(GifReader, RefusesWrongSignatureAndPixelAspect) {
    Bytes file = gifWithData(1, 1, 0, literalData({1}));
    GifPicture picture;
    Captured events;
    EXPECT_TRUE(ReadGif(file, picture, events));
    Bytes aspect = file;
    aspect[12] = 49;
    EXPECT_FALSE(ReadGif(aspect, picture, events));
    Bytes signature = file;
    signature[0] = 'J';
    EXPECT_FALSE(ReadGif(signature, picture, events));
    // A file cut after 12 bytes lacks the aspect byte and is refused.
    EXPECT_FALSE(ReadGif(Bytes(file.begin(), file.begin() + 12), picture, events));
}

TEST(GifReader, ZeroSizedImageAndOversizedImageGiveNoPixels) {
    GifPicture picture;
    Captured events;
    // A zero width is accepted but gives neither pixels nor a dimensions call.
    ASSERT_TRUE(ReadGif(gifWithData(0, 5, 0, literalData({1})), picture, events));
    EXPECT_FALSE(picture.hasPixels);
    EXPECT_TRUE(events.sizes.empty());

    GifPicture big;
    ASSERT_TRUE(ReadGif(gifWithData(4000, 4000, 0, literalData({1})), big, events, 1 << 20));
    EXPECT_FALSE(big.hasPixels);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].first, RudError::MemoryImage);
    // The error carries the pixel count 4000 × 4000, beyond the 1 << 20 limit.
    EXPECT_EQ(events.errors[0].second, 16000000u);
}

TEST(GifReader, ManyLargeImagesInOneFileStopAtTheFilesPixelBudget) {
    // Each image claims 600 x 1000 pixels with almost no data; the file may take twice the
    // limit in all, so the fourth image is refused as a failed allocation.
    Bytes file = gifWithData(600, 1000, 0, literalData({1}), 1);
    // The trailer is removed so the copies go before one new trailer.
    file.pop_back();
    // The last image: its 10-byte descriptor and its data.
    const Bytes image(file.end() - 10 - literalData({1}).size(), file.end());
    for (int i = 0; i < 20; ++i) file.insert(file.end(), image.begin(), image.end());
    file.push_back(';');
    GifPicture picture;
    Captured events;
    ASSERT_TRUE(ReadGif(file, picture, events, 1 << 20));
    // Each image is 600000 pixels and twice the limit is 2097152, so three (1800000) fit and a
    // fourth would not.
    EXPECT_EQ(events.sizes.size(), 3u);
    // After the refusal no further dimensions or errors are reported.
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].first, RudError::MemoryImage);
    EXPECT_TRUE(picture.hasPixels);
}

TEST(GifReader, NoColourTableMeansNoPalette) {
    Bytes file = gifWithData(2, 1, 0, literalData({1, 1}));
    // Bit 0x80 clear: no global table, though the size bits stay.
    file[10] = 0x01;  // no global table; drop its 12 bytes
    file.erase(file.begin() + 13, file.begin() + 25);
    GifPicture picture;
    Captured events;
    ASSERT_TRUE(ReadGif(file, picture, events));
    EXPECT_TRUE(picture.hasPixels);
    EXPECT_FALSE(picture.hasPalette);
}

TEST(GifReader, DamagedDataEndsTheDecodingAndTheLoadStillEnds) {
    const auto palette = rampPalette();
    const Bytes pixels = randomPixels(100 * 80, 256, 4);
    const Bytes good = WriteGif(100, 80, 256, palette, pixels.data());
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        Bytes bad = good;
        // Damage falls only after the header, the 256-entry table and the image descriptor.
        const std::size_t start = 13 + 768 + 10;
        for (int k = 0; k < 1 + round % 8; ++k) bad[start + rng() % (bad.size() - start)] = std::uint8_t(rng());
        if (round % 3 == 0) bad.resize(start + rng() % (bad.size() - start));
        GifPicture picture;
        Captured events;
        EXPECT_TRUE(ReadGif(bad, picture, events));
    }
    // Codes above the next free one, or a first code that is no single byte, end the decoding.
    GifPicture picture;
    Captured events;
    // After 1 the next free code is 6; 7 lies above it, so decoding stops and the other pixels
    // stay 0.
    ASSERT_TRUE(ReadGif(gifWithData(4, 1, 0, literalData({1, 7, 2, 2})), picture, events));
    EXPECT_EQ(picture.pixels, (Bytes{1, 0, 0, 0}));
    // Without a clear the first code is 6, not a pixel value, so nothing is decoded.
    ASSERT_TRUE(ReadGif(gifWithData(4, 1, 0, literalData({6, 1}, false)), picture, events));
    EXPECT_EQ(picture.pixels, (Bytes{0, 0, 0, 0}));
}

TEST(GifReader, MorePixelsThanThePictureHoldsAreDropped) {
    GifPicture picture;
    Captured events;
    // Four values for a 2 × 1 picture: the last two are dropped.
    ASSERT_TRUE(ReadGif(gifWithData(2, 1, 0, literalData({1, 2, 3, 3})), picture, events));
    EXPECT_EQ(picture.pixels, (Bytes{1, 2}));
}

}  // namespace
}  // namespace pixmill::rudad
