// Output types by name, extension or code, as the command line takes them.
#include "pixmill/front/formats.h"

#include <gtest/gtest.h>

namespace pixmill {
namespace {

TEST(ParseOutputType, NamesExtensionsAndCodes) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"DYUV", 4}, {"clut7", 9}, {"Run Length 7", 12}, {"rl7", 12}, {"12", 12}, {"17", 17},
        {"png", 17}, {"PNG", 17}, {"555", 3},  // an extension made of digits
        {"8", 8},                              // a code first: CLUT 8, not Cut RGB 888's extension
        {"tga", 6},                            // shared extension: the true-colour output
        {"0", std::nullopt}, {"18", std::nullopt}, {"jpeg", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseOutputType(text), expected) << text;
    EXPECT_EQ(kOutputTypeCount, 17);
    EXPECT_STREQ(FindOutputType(17)->name, "PNG");
    EXPECT_STREQ(FindOutputType(17)->extension, "PNG");
    EXPECT_EQ(OutputTypeOfInput(std::uint16_t(InputFormat::Png)), 17);
    EXPECT_EQ(OutputTypeOfInput(std::uint16_t(InputFormat::Jpeg)), std::nullopt);
    EXPECT_STREQ(InputFormatName(1016), "PNG file");
    EXPECT_STREQ(InputFormatName(1017), "JPEG file");
}

}  // namespace
}  // namespace pixmill
