/*
 * Exercises the directory-listing helpers in three steps: DOS-style mask matching on its own,
 * ListDirectory against a temporary tree built by the fixture, and the small helpers that mark,
 * unwrap and join entries. Listings are compared as whole vectors, so their order is part of what
 * is tested: matching files first, then "[..]", then every directory in brackets.
 */
#include "platform/dirlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using pixmill::testing::TempDir;
using pixmill::testing::WriteFileBytes;

TEST(DosMask, WildcardsWithoutRegardToCase) {
    struct Case {
        const char* mask;
        const char* name;
        bool matches;
    };
    // Matching ignores case ("PAL.CL7"). A trailing "?" may match nothing ("pal.cl"), but an inner
    // one needs exactly one character ("a?c" against "ac"). "*.*" matches names with no dot, and
    // "pic.*" matches "pic". An empty mask matches nothing, and the long star pattern must report
    // no match.
    const Case cases[] = {
        {"*.cl?", "pal.cl8", true},   {"*.cl?", "PAL.CL7", true},   {"*.cl?", "pal.cl", true},
        {"*.cl?", "pal.clut", false}, {"*.cl?", "pal.d", false},    {"*.d", "x.D", true},
        {"*.d", "x.dyuv", false},     {"*.*", "README", true},      {"*.*", "a.b.c", true},
        {"a?c", "abc", true},         {"a?c", "ac", false},         {"pic.*", "pic", true},
        {"pic.*", "pic.gif", true},   {"pic", "pic.gif", false},    {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"", "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesDosMask(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

class DirList : public ::testing::Test {
protected:
    void SetUp() override {
        // ".hidden.cl8" fits "*.cl?" but never appears in any listing, so names starting with a
        // dot are left out.
        for (const char* f : {"b.cl8", "A.CL7", "c.d", "notes.txt", ".hidden.cl8"})
            WriteFileBytes(dir.file(f), {1});
        std::filesystem::create_directory(dir.path() / "pics");
        std::filesystem::create_directory(dir.path() / "Art.cl8");  // a directory matching the mask
        WriteFileBytes(dir.file("pics/x.cl8"), {1});
    }
    TempDir dir;
};

TEST_F(DirList, FilesMatchingThenParentThenDirectories) {
    const auto listing = ListDirectory("*.cl?", dir.path().string());
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->directory, dir.path().lexically_normal().string());
    // Files sort without regard to case, so "A.CL7" comes before "b.cl8". Directories are listed
    // whether or not they fit the mask: "[pics]" does not fit, while "[Art.cl8]" does.
    EXPECT_EQ(listing->entries, (std::vector<std::string>{"A.CL7", "b.cl8", "[..]", "[Art.cl8]", "[pics]"}));
}

TEST_F(DirList, DirectoryPartsMasksAndDirectoryNames) {
    const std::string base = dir.path().string();
    // An absolute mask ignores the base "/". Its directory part picks the folder and only the last
    // part is used as the mask.
    auto listing = ListDirectory(base + "/pics/*.*", "/");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->entries, (std::vector<std::string>{"x.cl8", "[..]"}));
    // The ".." in the mask's directory part is resolved, so the reported directory is the base
    // itself.
    listing = ListDirectory("pics/../*.d", base);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->directory, base);
    EXPECT_EQ(listing->entries.front(), "c.d");
    // Given a bare directory name, ListDirectory lists that directory with the mask "*.*".
    listing = ListDirectory("pics", base);  // a directory name lists that directory
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->mask, "*.*");
    EXPECT_EQ(listing->entries.front(), "x.cl8");
    // Unlike MatchesDosMask with "", an empty argument here lists every visible entry.
    listing = ListDirectory("", base);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->entries.size(), 7u);  // four files, [..] and two directories
    EXPECT_FALSE(ListDirectory(base + "/missing/*.*", "/"));
    // The root has no parent, so no "[..]" entry is added there.
    listing = ListDirectory("/*.*", base);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->directory, "/");
    EXPECT_EQ(std::count(listing->entries.begin(), listing->entries.end(), "[..]"), 0);
}

TEST(DirEntries, BracketsMarkDirectories) {
    EXPECT_TRUE(IsDirectoryEntry("[..]"));
    EXPECT_EQ(DirectoryEntryName("[pics]"), "pics");
    EXPECT_FALSE(IsDirectoryEntry("a.cl8"));
    // JoinPath adds a separator only when one is needed, so joining onto "/" gives "/b" and not
    // "//b".
    EXPECT_EQ(JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/", "b"), "/b");
}

}  // namespace
}  // namespace platform
