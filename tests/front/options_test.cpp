/*
 * Tests how the global conversion options (Options()) pass to and from an OptionStructure record.
 * GET_OPTION_STRUCTURE writes a group's fields into the record as little-endian 16-bit words plus
 * a name. PUT_OPTION_STRUCTURE reads them back. SET_OPTION_STRUCTURE resets the group that belongs
 * to an output type. Each test changes that shared global state, so the fixture restores the load
 * values around every test. A record pre-filled with a marker shows which bytes a group leaves
 * alone.
 */
#include "pixmill/front/options.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "pixmill/pixmill.h"

namespace pixmill {
namespace {

// Options() is one global record shared by every test, so restoring the load values before and
// after each test keeps any order of tests independent.
class OptionStructureTest : public ::testing::Test {
protected:
    void SetUp() override { RestoreLoadValues(); }
    void TearDown() override { RestoreLoadValues(); }

    // A record filled with a marker byte, so untouched bytes show.
    static OptionStructure marked() {
        OptionStructure r;
        // Every byte starts as 0xA5, so a word that nothing writes reads back as 0xA5A5 (see the
        // `unset` value in Rl7LayoutByMode).
        std::memset(r.bytes, 0xA5, sizeof r.bytes);
        return r;
    }
    // Word i sits at bytes 2i and 2i+1, so words(r, 0, 4) covers bytes 0 to 7, and bytes[8] is
    // word 4.
    static std::vector<std::int16_t> words(const OptionStructure& r, std::size_t first, std::size_t count) {
        std::vector<std::int16_t> out;
        for (std::size_t i = first; i < first + count; ++i) out.push_back(RecordWord(r, i));
        return out;
    }
};

// Group 2 loads with a height of 280 and resets to 240. The loop starts at byte 8, just past these
// four words, and stops at the scaling block.
TEST_F(OptionStructureTest, CutGroupHasItsLoadAndResetHeights) {
    OptionStructure r = marked();
    GET_OPTION_STRUCTURE(&r, 2);
    EXPECT_EQ(words(r, 0, 4), (std::vector<std::int16_t>{0, 0, 384, 280}));
    SET_OPTION_STRUCTURE(2);
    GET_OPTION_STRUCTURE(&r, 2);
    EXPECT_EQ(words(r, 0, 4), (std::vector<std::int16_t>{0, 0, 384, 240}));
    // Words beyond the group's layout and the name are not written.
    for (std::size_t i = 8; i < kOptionScaleOnOffset; ++i) ASSERT_EQ(r.bytes[i], 0xA5) << i;
}

// Words are stored low byte first: 0x1234 gives 34 12 and -2 gives FE FF. The scaling block at
// byte 272 is written even for group 2: one byte for scaleOn, then width and height as unaligned
// words at 273 and 275.
TEST_F(OptionStructureTest, RecordLayoutIsPackedLittleEndian) {
    ConversionOptions& o = Options();
    o.cutX = 0x1234;
    o.cutY = -2;
    o.scaleOn = 1;
    o.scaleWidth = 0x0201;
    o.scaleHeight = -300;
    OptionStructure r = marked();
    GET_OPTION_STRUCTURE(&r, 2);
    EXPECT_EQ(r.bytes[0], 0x34);
    EXPECT_EQ(r.bytes[1], 0x12);
    EXPECT_EQ(r.bytes[2], 0xFE);
    EXPECT_EQ(r.bytes[3], 0xFF);
    EXPECT_EQ(r.bytes[272], 0x01);
    EXPECT_EQ(r.bytes[273], 0x01);
    EXPECT_EQ(r.bytes[274], 0x02);
    EXPECT_EQ(r.bytes[275], 0xD4);  // -300 = 0xFED4
    EXPECT_EQ(r.bytes[276], 0xFE);
}

// scaleOn is a single signed byte, so 255 reads as -1 and 0x7F as 127. Groups 1 and 11 also read
// the scaling block.
TEST_F(OptionStructureTest, ScaleOnByteIsWidenedWithItsSign) {
    OptionStructure r{};
    r.bytes[272] = 255;
    PUT_OPTION_STRUCTURE(&r, 1);
    EXPECT_EQ(Options().scaleOn, -1);
    r.bytes[272] = 0x7F;
    r.bytes[273] = 0x80;
    r.bytes[274] = 0x01;
    PUT_OPTION_STRUCTURE(&r, 11);
    EXPECT_EQ(Options().scaleOn, 127);
    EXPECT_EQ(Options().scaleWidth, 0x0180);
}

// The last two calls show that a reset for type 8 sets the sizes back to 256 rather than keeping
// the 16 left by type 10.
TEST_F(OptionStructureTest, ClutResetSizesFollowTheOutputType) {
    struct Case {
        int type;
        std::int16_t size;
    };
    for (const Case c : {Case{7, 256}, Case{8, 256}, Case{9, 128}, Case{10, 16}, Case{13, 8}, Case{14, 256},
                         Case{15, 256}, Case{16, 256}}) {
        SET_OPTION_STRUCTURE(static_cast<std::int16_t>(c.type));
        EXPECT_EQ(Options().clutSize, c.size) << c.type;
        EXPECT_EQ(Options().clutMaxSize, c.size) << c.type;
    }
    SET_OPTION_STRUCTURE(10);
    SET_OPTION_STRUCTURE(8);
    EXPECT_EQ(Options().clutSize, 256);
    EXPECT_EQ(Options().clutMaxSize, 256);
}

// Resetting every type from -1 to 17 keeps the file choice, the elimination range, scaling and the
// RGB555 flag. It zeroes the dither values and the RL7 transparency, empties ovlBackground and
// sets tgaDepth to 16.
TEST_F(OptionStructureTest, ResetKeepsFileChoiceEliminationScalingAndRgb555) {
    ConversionOptions& o = Options();
    o.clutUseFile = 1;
    o.clutFile = "/pics/a.cl8";
    o.clutForce8 = 1;
    o.clutElimFirst = 3;
    o.clutDither = 50;
    o.r555Random = 1;
    o.scaleOn = 1;
    o.scaleWidth = 100;
    o.rl7UseFile = 1;
    o.rl7Transparent = 9;
    for (int type = -1; type <= 17; ++type) SET_OPTION_STRUCTURE(static_cast<std::int16_t>(type));
    EXPECT_EQ(o.clutUseFile, 1);
    EXPECT_EQ(o.clutFile.view(), "/pics/a.cl8");
    EXPECT_EQ(o.clutForce8, 1);
    EXPECT_EQ(o.clutElimFirst, 3);
    EXPECT_EQ(o.clutDither, 0);
    EXPECT_EQ(o.r555Random, 1);
    EXPECT_EQ(o.scaleOn, 1);
    EXPECT_EQ(o.scaleWidth, 100);
    EXPECT_EQ(o.rl7UseFile, 1);
    EXPECT_EQ(o.rl7Transparent, 0);
    EXPECT_EQ(o.ovlBackground.view(), "");  // "*.d" at load, empty after a reset
    EXPECT_EQ(o.tgaDepth, 16);
}

// Types 1, 3, 11 and 17, and the out-of-range codes 0 and -5, leave the cut, overlay and DYUV
// fields as they were.
TEST_F(OptionStructureTest, ScalingOnlyTypesChangeNothingElse) {
    const ConversionOptions before = Options();
    for (int type : {1, 3, 11, 0, 17, -5}) SET_OPTION_STRUCTURE(static_cast<std::int16_t>(type));
    EXPECT_EQ(Options().cutHeight, before.cutHeight);
    EXPECT_EQ(Options().ovlBackground, before.ovlBackground);
    EXPECT_EQ(Options().dyuvY, before.dyuvY);
}

// In design mode the first four words are dither, size, reserve and method. An empty name marks
// design mode, so PUT clears clutUseFile and leaves clutFile at its load value.
TEST_F(OptionStructureTest, ClutDesignModeRoundTripKeepsDesignMode) {
    ConversionOptions& o = Options();
    o.clutDither = 7;
    o.clutSize = 200;
    o.clutReserve = 4;
    o.clutMethod = 3;
    OptionStructure r = marked();
    GET_OPTION_STRUCTURE(&r, 8);
    EXPECT_EQ(words(r, 0, 7), (std::vector<std::int16_t>{7, 200, 4, 3, 8, 3, 256}));
    EXPECT_EQ(RecordName(r), "");
    EXPECT_EQ(r.bytes[14], 0xA5);  // word 7 untouched
    o = ConversionOptions{};
    PUT_OPTION_STRUCTURE(&r, 8);
    EXPECT_EQ(o.clutUseFile, 0);
    EXPECT_EQ(o.clutSize, 200);
    EXPECT_EQ(o.clutMethod, 3);
    EXPECT_EQ(o.clutFile.view(), "*.cl?");  // file fields keep their values
}

// In file mode word 0 is written, words 1 to 3 carry force8 and the elimination range, and the
// name carries the file. Word 4 is skipped.
TEST_F(OptionStructureTest, ClutFileModeUsesWordsOneToThreeForTheFile) {
    ConversionOptions& o = Options();
    o.clutUseFile = 1;
    o.clutForce8 = 1;
    o.clutElimFirst = 10;
    o.clutElimLast = 20;
    o.clutFile = "/x/pal.cl8";
    OptionStructure r = marked();
    GET_OPTION_STRUCTURE(&r, 14);
    EXPECT_EQ(words(r, 0, 4), (std::vector<std::int16_t>{0, 1, 10, 20}));
    EXPECT_EQ(RecordName(r), "/x/pal.cl8");
    EXPECT_EQ(r.bytes[8], 0xA5);  // word 4 not written in file mode

    // The name tells the mode: an empty name stores the design fields and leaves file mode.
    OptionStructure design{};
    SetRecordWord(design, 1, 64);
    PUT_OPTION_STRUCTURE(&design, 14);
    EXPECT_EQ(o.clutUseFile, 0);
    EXPECT_EQ(o.clutSize, 64);
    EXPECT_EQ(o.clutFile.view(), "/x/pal.cl8");
    PUT_OPTION_STRUCTURE(&r, 14);
    EXPECT_EQ(o.clutUseFile, 1);
    EXPECT_EQ(o.clutElimLast, 20);
    EXPECT_EQ(o.clutSize, 64);  // design fields keep their values
}

// For group 12 an empty name keeps rl7UseFile and rl7File while still storing the size words. The
// same pair of records under group 8 ends with clutUseFile cleared.
TEST_F(OptionStructureTest, Rl7EmptyNameKeepsFileChoiceUnlikeClut) {
    OptionStructure named{};
    SetRecordName(named, "/x/a.cl7");
    SetRecordWord(named, 2, 5);
    SetRecordWord(named, 3, 9);
    OptionStructure empty{};
    SetRecordWord(empty, 1, 100);
    SetRecordWord(empty, 9, 120);

    PUT_OPTION_STRUCTURE(&named, 12);
    PUT_OPTION_STRUCTURE(&empty, 12);
    EXPECT_EQ(Options().rl7UseFile, 1);
    EXPECT_EQ(Options().rl7File.view(), "/x/a.cl7");
    EXPECT_EQ(Options().rl7ElimFirst, 5);
    EXPECT_EQ(Options().rl7Size, 100);
    EXPECT_EQ(Options().rl7MaxSize, 120);

    PUT_OPTION_STRUCTURE(&named, 8);
    PUT_OPTION_STRUCTURE(&empty, 8);
    EXPECT_EQ(Options().clutUseFile, 0);
}

// Design mode writes all twelve words in field order. File mode skips words 1, 4, 8 and 9 and puts
// the elimination range into words 2 and 3.
TEST_F(OptionStructureTest, Rl7LayoutByMode) {
    ConversionOptions& o = Options();
    o.rl7Dither = 1;
    o.rl7Size = 2;
    o.rl7Reserve = 3;
    o.rl7Discard = 4;
    o.rl7Resolution = 5;
    o.rl7Transparent = 6;
    o.rl7HOffset = 7;
    o.rl7VOffset = 8;
    o.rl7Method = 9;
    o.rl7MaxSize = 10;
    o.rl7ShortRuns = 11;
    o.rl7Clip = 12;
    o.rl7ElimFirst = 13;
    o.rl7ElimLast = 14;
    OptionStructure r = marked();
    GET_OPTION_STRUCTURE(&r, 12);
    EXPECT_EQ(words(r, 0, 12), (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(RecordName(r), "");

    o.rl7UseFile = 1;
    o.rl7File = "pal.cl7";
    r = marked();
    GET_OPTION_STRUCTURE(&r, 12);
    const std::int16_t unset = static_cast<std::int16_t>(0xA5A5);
    EXPECT_EQ(words(r, 0, 12), (std::vector<std::int16_t>{1, unset, 13, 14, unset, 6, 7, 8, unset, unset, 11, 12}));
    EXPECT_EQ(RecordName(r), "pal.cl7");
}

// Each small group writes only its own slots. Group 3 writes word 11 alone. Group 4 writes words 0
// to 5 but not the name. Group 5 writes words 0 to 2, word 10 and the name, which still holds its
// load value "*.d". Group 6 writes word 0 alone.
TEST_F(OptionStructureTest, SmallGroupsUseTheirWords) {
    ConversionOptions& o = Options();
    o.r555Random = 1;
    o.dyuvY = 20;
    o.dyuvCcir = 1;
    o.ovlX = 4;
    o.ovlY = 6;
    o.ovlCcir = 1;
    o.ovlImageOnly = 1;
    o.tgaDepth = 32;

    OptionStructure r = marked();
    GET_OPTION_STRUCTURE(&r, 3);
    EXPECT_EQ(RecordWord(r, 11), 1);
    EXPECT_EQ(r.bytes[0], 0xA5);

    r = marked();
    GET_OPTION_STRUCTURE(&r, 4);
    EXPECT_EQ(words(r, 0, 6), (std::vector<std::int16_t>{20, 128, 128, 0, 0, 1}));
    EXPECT_EQ(r.bytes[kOptionNameOffset], 0xA5);  // the name is not touched

    r = marked();
    GET_OPTION_STRUCTURE(&r, 5);
    EXPECT_EQ(words(r, 0, 3), (std::vector<std::int16_t>{4, 6, 1}));
    EXPECT_EQ(RecordWord(r, 10), 1);
    EXPECT_EQ(RecordName(r), "*.d");

    r = marked();
    GET_OPTION_STRUCTURE(&r, 6);
    EXPECT_EQ(RecordWord(r, 0), 32);
    EXPECT_EQ(r.bytes[2], 0xA5);

    // An empty overlay name is stored as empty.
    SetRecordName(r, "");
    PUT_OPTION_STRUCTURE(&r, 5);
    EXPECT_EQ(o.ovlBackground.view(), "");
}

// Assigning 300 characters keeps 259. The 248-byte name field takes 247 of them plus a terminator,
// so the scaling byte at 272 stays intact. On reading, an unterminated field yields all 248 bytes.
TEST_F(OptionStructureTest, OverlongNamesAreCutNotOverrun) {
    const std::string longName(300, 'n');
    Options().ovlBackground = longName;
    EXPECT_EQ(Options().ovlBackground.view().size(), 259u);
    OptionStructure r = marked();
    Options().scaleOn = 0x11;
    GET_OPTION_STRUCTURE(&r, 5);
    EXPECT_EQ(RecordName(r).size(), 247u);
    EXPECT_EQ(r.bytes[kOptionNameOffset + 247], 0);
    EXPECT_EQ(r.bytes[272], 0x11);  // the scaling byte survives the name

    // A record whose name fills all 248 bytes without a terminator is read as 248 characters.
    std::memset(r.bytes + kOptionNameOffset, 'm', kOptionNameBytes);
    PUT_OPTION_STRUCTURE(&r, 5);
    EXPECT_EQ(Options().ovlBackground.view(), std::string(248, 'm'));
}

// A null record makes both calls do nothing, so cutHeight keeps its load value of 280.
TEST_F(OptionStructureTest, NullRecordIsIgnored) {
    GET_OPTION_STRUCTURE(nullptr, 2);
    PUT_OPTION_STRUCTURE(nullptr, 2);
    EXPECT_EQ(Options().cutHeight, 280);
}

}  // namespace
}  // namespace pixmill
