/*
 * Tests Format, a printf-like formatter that takes typed arguments. It covers the usual
 * conversions with flags, width and precision. It also checks that anything Format cannot convert
 * is copied to the output as written instead of failing: an unknown letter, a missing argument, an
 * argument of the wrong kind, or a lone trailing "%".
 */
#include "pixmill/runtime/format.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pixmill {
namespace {

TEST(Format, ConversionsWithFlagsWidthAndPrecision) {
    EXPECT_EQ(Format("%d|%i|%5d|%-5d|%05d|%+d", 42, -7, 42, 42, 42, 3), "42|-7|   42|42   |00042|+3");
    EXPECT_EQ(Format("%02d:%02d", 7, 5), "07:05");
    EXPECT_EQ(Format("%8ld|%lu", 123456L, 99UL), "  123456|99");
    EXPECT_EQ(Format("%x %X %#x", 255, 255, 255), "ff FF 0xff");
    // The argument's own width decides the unsigned value: an int -1 gives 2^32-1, while an
    // int16_t -1 gives 65535.
    EXPECT_EQ(Format("%u", -1), "4294967295");  // an int's bits, as the C library shows them
    EXPECT_EQ(Format("%u", std::int16_t(-1)), "65535");
    EXPECT_EQ(Format("%c%c", 'o', 107), "ok");
    EXPECT_EQ(Format("[%s] [%4.4s] [%-6s] [%.2s]", "abc", "abcdefg", "ab", "xyz"), "[abc] [abcd] [ab    ] [xy]");
    // "%6.1f" of 2.25 gives "   2.2", which is how the C library rounds that value.
    EXPECT_EQ(Format("%f %.2f %6.1f", 1.5, 3.14159, 2.25), "1.500000 3.14    2.2");
    EXPECT_EQ(Format("100%%"), "100%");
}

TEST(Format, UnknownConversionsAndMissingArgumentsStandAsWritten) {
    EXPECT_EQ(Format("Version:  %I% %G%  Kestrel\n"), "Version:  %I% %G%  Kestrel\n");
    EXPECT_EQ(Format("%d and %d", 1), "1 and %d");
    EXPECT_EQ(Format("%s", 5), "%s");  // a number is no text
    EXPECT_EQ(Format("trailing %"), "trailing %");
    // "%q" is left as written, and the argument it did not use goes on to the next "%d".
    EXPECT_EQ(Format("%q%d", 9), "%q9");
}

TEST(Format, NullTextAndPointers) {
    const char* none = nullptr;
    EXPECT_EQ(Format("%s", none), "(null)");
    int x = 0;
    EXPECT_FALSE(Format("%p", &x).empty());
    EXPECT_NE(Format("%p", &x), "%p");
}

}  // namespace
}  // namespace pixmill
