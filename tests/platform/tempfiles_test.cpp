/*
 * Checks that temporary names live in a directory only the owner can use (mode 0700). Each name
 * has eight characters: "O", a digit, five digits, then a dot.
 */
#include "platform/tempfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace platform {
namespace {

TEST(TempFiles, NamesKeepTheirShapeInsideAPrivateDirectory) {
    const std::string dir = PrivateTempDirectory();
    ASSERT_FALSE(dir.empty());
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);  // nobody else can plant files there

    const std::string name = TemporaryName(3);
    const std::string leaf = std::filesystem::path(name).filename().string();
    EXPECT_EQ(name.rfind(dir + "/", 0), 0u);
    ASSERT_EQ(leaf.size(), 8u) << leaf;
    EXPECT_EQ(leaf.substr(0, 2), "O3");
    EXPECT_EQ(leaf.find_first_not_of("0123456789", 2), 7u) << leaf;
    EXPECT_EQ(leaf.back(), '.');
    // Only the last decimal digit of the argument is used, so 13 and 3 give the same name; the
    // same argument also gives the same name each time.
    EXPECT_EQ(TemporaryName(13), TemporaryName(3));  // the digit wraps like the counter does
}

}  // namespace
}  // namespace platform
