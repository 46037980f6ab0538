/*
 * Builds minimal headers byte by byte for each kind of input the identifier handles (IFF IMAG
 * forms bare or inside a CAT, GIF, PCX, ILBM and PBM, Targa, PNG and JPEG) and checks the format
 * and colour count IdentifyBytes reports for each. A second table holds inputs it must refuse,
 * either cut short or of a kind it does not name. The last two tests go through files:
 * PEEKHDR_IDENTIFY returns a packed record that is read here byte by byte, and IdentifyFile must
 * find a palette that sits after a chunk larger than its first read.
 */
#include "peekhdr/peekhdr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
// be16 and be32 write the high byte first, as the IFF and PNG headers here store numbers; le16
// writes the low byte first for the GIF fields.
void be16(Bytes& b, unsigned v) { b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}); }
void be32(Bytes& b, std::uint32_t v) {
    b.insert(b.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}
void le16(Bytes& b, unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }

// The chunk is the id, then a 32-bit big-endian data length that excludes the pad, then the data,
// then one zero pad byte when the length is odd. For example, a 3-colour PLTE body of 13 bytes is
// stored in 14.
Bytes chunk(const std::string& id, const Bytes& data) {
    Bytes b;
    put(b, id);
    be32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}

// IHDR holds five 16-bit words, the fourth being the image type under test, followed by four zero
// bytes. A negative paletteEntries leaves out PLTE, whose body is a 16-bit zero, the entry count
// and three 0x40 bytes per entry. The FORM and CAT lengths each count their 4-byte "IMAG" type
// plus everything after it.
Bytes imag(unsigned imageType, int paletteEntries, bool inCat) {
    Bytes ihdr;
    for (unsigned v : {4u, 4u, 2u, imageType, 8u}) be16(ihdr, v);
    ihdr.insert(ihdr.end(), 4, 0);
    Bytes body = chunk("IHDR", ihdr);
    if (paletteEntries >= 0) {
        Bytes plte;
        be16(plte, 0);
        be16(plte, unsigned(paletteEntries));
        plte.insert(plte.end(), std::size_t(paletteEntries) * 3, 0x40);
        const Bytes c = chunk("PLTE", plte);
        body.insert(body.end(), c.begin(), c.end());
    }
    const Bytes idat = chunk("IDAT", Bytes(8, 1));
    body.insert(body.end(), idat.begin(), idat.end());
    Bytes form;
    put(form, "FORM");
    be32(form, std::uint32_t(body.size() + 4));
    put(form, "IMAG");
    form.insert(form.end(), body.begin(), body.end());
    if (!inCat) return form;
    Bytes cat;
    put(cat, "CAT ");
    be32(cat, std::uint32_t(form.size() + 4));
    put(cat, "IMAG");
    cat.insert(cat.end(), form.begin(), form.end());
    return cat;
}

Bytes gif(int globalBits, int localBits) {
    Bytes b;
    put(b, "GIF89a");
    le16(b, 4);
    le16(b, 2);
    // The packed byte sets the table flag and holds bits - 1 in its low bits. The global table
    // then follows with 3 << bits bytes, so 8 bits gives 768 bytes, or 256 colours.
    b.push_back(globalBits ? std::uint8_t(0x80 | (globalBits - 1)) : 0);
    b.insert(b.end(), {0, 0});
    if (globalBits) b.insert(b.end(), (std::size_t(3) << globalBits), 0);
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});  // a graphic control extension first
    b.push_back(0x2C);
    // The image descriptor has left and top 0 and width and height 4. The file ends at the local
    // packed byte, with no table bytes after it.
    for (int i = 0; i < 4; ++i) le16(b, i < 2 ? 0 : 4);
    b.push_back(localBits ? std::uint8_t(0x80 | (localBits - 1)) : 0);
    return b;
}

Bytes pcx(unsigned bits, unsigned planes) {
    Bytes b(128, 0);
    // Byte 3 is bits per pixel and byte 65 is the plane count. The cases expect 256 colours for 8
    // bits in one plane and 16 colours for one bit in four planes.
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = std::uint8_t(bits);
    b[8] = 9, b[10] = 9;  // 10 x 10
    b[65] = std::uint8_t(planes);
    return b;
}

Bytes ilbm(const std::string& type, unsigned planes, int cmapEntries) {
    Bytes bmhd;
    be16(bmhd, 8);
    be16(bmhd, 8);
    bmhd.insert(bmhd.end(), 4, 0);
    // The plane count sits at offset 8 of the 20-byte BMHD. A negative cmapEntries omits CMAP, and
    // the PBM case then expects 256 colours from its 8 planes.
    bmhd.push_back(std::uint8_t(planes));
    bmhd.insert(bmhd.end(), 11, 0);
    Bytes body = chunk("BMHD", bmhd);
    if (cmapEntries >= 0) {
        const Bytes c = chunk("CMAP", Bytes(std::size_t(cmapEntries) * 3, 7));
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes form;
    put(form, "FORM");
    be32(form, std::uint32_t(body.size() + 4));
    put(form, type);
    form.insert(form.end(), body.begin(), body.end());
    return form;
}

Bytes targa(unsigned mapType, unsigned imageType, unsigned mapLength, unsigned depth) {
    Bytes b(18, 0);
    // Byte 1 is the map type and byte 2 the image type; bytes 5 and 6 hold the map length low byte
    // first, and byte 7 the map entry size. Bytes 12 and 14 are the low bytes of width and height,
    // and byte 16 is the depth.
    b[1] = std::uint8_t(mapType), b[2] = std::uint8_t(imageType);
    b[5] = std::uint8_t(mapLength), b[6] = std::uint8_t(mapLength >> 8), b[7] = mapType ? 24 : 0;
    b[12] = 10, b[14] = 10, b[16] = std::uint8_t(depth);
    return b;
}

// A PNG's signature, IHDR (colour type as given) and, for palette pictures, a PLTE chunk of
// `entries` colours (CRCs are not checked here).
Bytes png(unsigned colourType, int entries) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
            0, 0, 0, 4, 0, 0, 0, 4, 8, std::uint8_t(colourType), 0, 0, 0, 0, 0, 0, 0};
    if (entries >= 0) {
        const unsigned size = unsigned(entries) * 3;
        const Bytes head{std::uint8_t(size >> 24), std::uint8_t(size >> 16), std::uint8_t(size >> 8), std::uint8_t(size),
                         'P', 'L', 'T', 'E'};
        b.insert(b.end(), head.begin(), head.end());
        // Adds the palette bytes plus a 4-byte CRC, all zero; 40 entries give 120 data bytes.
        b.resize(b.size() + size + 4);
    }
    const Bytes idat{0, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0, 0, 0};
    b.insert(b.end(), idat.begin(), idat.end());
    return b;
}

TEST(Peekhdr, RecognisesEveryInputKindWithItsColourCount) {
    struct Case {
        const char* what;
        Bytes bytes;
        InputFormat format;
        unsigned colours;
    };
    const Case cases[] = {
        {"CLUT8 in CAT", imag(4, 100, true), InputFormat::Clut8Image, 100},
        {"CLUT7 bare FORM", imag(5, 128, false), InputFormat::Clut7Image, 128},
        {"odd palette", imag(4, 3, true), InputFormat::Clut8Image, 3},
        {"RGB888", imag(1, -1, true), InputFormat::Rgb888Image, 0},
        {"RGB555", imag(2, -1, true), InputFormat::Rgb555Image, 0},
        {"DYUV", imag(3, -1, true), InputFormat::DyuvImage, 0},
        {"RL7", imag(8, 128, true), InputFormat::Rl7Image, 128},
        {"PLTE only", imag(10, 16, true), InputFormat::PaletteFile, 16},
        {"GIF global table", gif(8, 0), InputFormat::Gif, 256},
        {"GIF local table", gif(0, 2), InputFormat::Gif, 4},
        {"PCX 8-bit", pcx(8, 1), InputFormat::Pcx, 256},
        {"PCX 4 planes", pcx(1, 4), InputFormat::Pcx, 16},
        {"ILBM with CMAP", ilbm("ILBM", 5, 32), InputFormat::Ilbm, 32},
        {"PBM without CMAP", ilbm("PBM ", 8, -1), InputFormat::Ilbm, 256},
        {"Targa colour-mapped", targa(1, 1, 200, 8), InputFormat::TargaColourMapped, 200},
        {"Targa 24-bit", targa(0, 2, 0, 24), InputFormat::TargaTrueColour, 0},
        {"Targa run-length 32-bit", targa(0, 10, 0, 32), InputFormat::TargaTrueColour, 0},
        {"PNG palette", png(3, 40), InputFormat::Png, 40},
        {"PNG RGB", png(2, -1), InputFormat::Png, 0},
        {"JPEG", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, InputFormat::Jpeg, 0},
    };
    for (const Case& c : cases) {
        const std::optional<InputInfo> found = IdentifyBytes(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->format, std::uint16_t(c.format)) << c.what;
        EXPECT_EQ(found->colours, c.colours) << c.what;
    }
}

TEST(Peekhdr, RefusesWhatItCannotName) {
    const Bytes pngHead = png(2, -1);
    const Bytes cases[] = {
        {},
        Bytes(5, 0),
        imag(11, -1, true),           // an unknown IHDR type
        pcx(8, 3),                    // true-colour PCX
        targa(0, 3, 0, 8),            // grey Targa
        targa(1, 1, 16, 16),          // colour-mapped but not 8 bits deep
        Bytes{'G', 'I', 'F', '8', '7'},  // cut short
        ilbm("ILBM", 24, -1),         // true-colour ILBM
        Bytes(pngHead.begin(), pngHead.begin() + 20),  // PNG cut inside its header
        Bytes{0xFF, 0xD8, 0xFE},      // not a JPEG marker after the start
    };
    for (const Bytes& bytes : cases) EXPECT_FALSE(IdentifyBytes(bytes.data(), bytes.size()));
}

TEST(Peekhdr, RecordCarriesTheShellsMarkers) {
    testing::TempDir dir;
    const std::string picture = dir.file("pic.cl8");
    const Bytes bytes = imag(4, 200, true);
    testing::WriteFileBytes(picture, {bytes.begin(), bytes.end()});
    const PeekRecord* record = PEEKHDR_IDENTIFY(picture.c_str());
    ASSERT_NE(record, nullptr);
    // The record is read as raw little-endian bytes, so these checks pin its layout as well as its
    // values. They cover bytes 4-5 of the record and info bytes 0-1 and 14-15, the last holding
    // the palette's 200 entries.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(record);
    EXPECT_EQ(raw[4] | raw[5] << 8, 2);
    EXPECT_EQ(raw[6] | raw[7] << 8, 0);
    const auto* info = reinterpret_cast<const std::uint8_t*>(record->info);
    EXPECT_EQ(info[0] | info[1] << 8, 1004);
    EXPECT_EQ(info[14] | info[15] << 8, 200);
    // A file that does not exist gives a null pointer rather than a record.
    EXPECT_EQ(PEEKHDR_IDENTIFY(dir.file("missing").c_str()), nullptr);
}

TEST(Peekhdr, FindsAPaletteBehindALongChunk) {
    // A USER chunk bigger than the peek window pushes the palette out of the first read.
    Bytes ihdr;
    for (unsigned v : {4u, 4u, 2u, 4u, 8u}) be16(ihdr, v);
    ihdr.insert(ihdr.end(), 4, 0);
    Bytes body = chunk("IHDR", ihdr);
    // 70000 bytes still fit the 32-bit chunk length. The PLTE after it declares 77 entries, which
    // is the count IdentifyFile must report.
    const Bytes user = chunk("USER", Bytes(70000, 'x'));
    body.insert(body.end(), user.begin(), user.end());
    Bytes plte;
    be16(plte, 0);
    be16(plte, 77);
    plte.insert(plte.end(), 77 * 3, 1);
    const Bytes p = chunk("PLTE", plte);
    body.insert(body.end(), p.begin(), p.end());
    Bytes file;
    put(file, "FORM");
    be32(file, std::uint32_t(body.size() + 4));
    put(file, "IMAG");
    file.insert(file.end(), body.begin(), body.end());
    testing::TempDir dir;
    testing::WriteFileBytes(dir.file("late.cl8"), {file.begin(), file.end()});
    const std::optional<InputInfo> found = IdentifyFile(dir.file("late.cl8").c_str());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->colours, 77);
}

}  // namespace
}  // namespace pixmill
