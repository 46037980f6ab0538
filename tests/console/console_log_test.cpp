/*
 * Checks ConsoleLog, which writes console text to rarozizi.log in the directory of a given program
 * path or, when that fails, in the current directory. Each open replaces the file, Write turns
 * each line feed into CR LF and drops empty lines, and writing to a log that never opened does
 * nothing. LogPathBeside computes the name beside a program, and ModulePath must report a
 * non-empty path.
 */
#include "console/console_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace console {
namespace {

using pixmill::testing::ReadFileBytes;
using pixmill::testing::TempDir;

std::string readText(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ConsoleLog, LineFeedsBecomeCrLfAndEmptyPartsAreDropped) {
    TempDir dir;
    ConsoleLog log;
    ASSERT_TRUE(log.OpenBeside(dir.file("orbdesk")));
    EXPECT_EQ(log.path(), dir.file("rarozizi.log"));
    // The two leading line feeds and the second trailing one stand for empty lines and leave
    // nothing, so only "Done!" and one CR LF are kept.
    log.Write("\n\nDone!\n\n");
    log.Write("reading rgb image...");  // no line end: the next text continues the line
    log.Write(" done\n");
    log.Write("a\nb");
    log.Write("\n");
    log.Close();
    EXPECT_EQ(readText(dir.file("rarozizi.log")), "Done!\r\nreading rgb image... done\r\na\r\nb\r\n");
}

TEST(ConsoleLog, EveryStartRewritesTheLog) {
    TempDir dir;
    {
        // This log is closed when its scope ends, and the second OpenBeside truncates the file, so
        // only "x" remains.
        ConsoleLog log;
        ASSERT_TRUE(log.OpenBeside(dir.file("orbdesk")));
        log.Write("first run\n");
    }
    ConsoleLog log;
    ASSERT_TRUE(log.OpenBeside(dir.file("orbdesk")));
    log.Write("x");
    log.Close();
    EXPECT_EQ(readText(dir.file("rarozizi.log")), "x");
}

TEST(ConsoleLog, FallsBackToTheCurrentDirectory) {
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        ConsoleLog log;
        // The program's directory does not take a file (here: it does not exist).
        ASSERT_TRUE(log.OpenBeside(dir.file("missing/bin/orbdesk")));
        EXPECT_EQ(log.path(), "rarozizi.log");
        log.Write("here\n");
    }
    // The log was closed by leaving its scope before the directory is restored and the file read.
    std::filesystem::current_path(previous);
    EXPECT_EQ(readText(dir.file("rarozizi.log")), "here\r\n");
}

TEST(ConsoleLog, PathBesideTheProgram) {
    // The last path part is replaced by rarozizi.log, and a bare program name gives a bare file
    // name.
    EXPECT_EQ(LogPathBeside("/opt/orb/bin/orbdesk"), "/opt/orb/bin/rarozizi.log");
    EXPECT_EQ(LogPathBeside("orbdesk"), "rarozizi.log");
    // A long directory still gets its log (no fixed path buffer).
    const std::string deep = "/" + std::string(200, 'd') + "/orbdesk";
    EXPECT_EQ(LogPathBeside(deep), "/" + std::string(200, 'd') + "/rarozizi.log");
    EXPECT_FALSE(ModulePath().empty());
}

TEST(ConsoleLog, UnopenedLogDropsTextQuietly) {
    ConsoleLog log;
    EXPECT_FALSE(log.isOpen());
    log.Write("nothing\n");
    // Open reports failure when the directory does not exist, and the log stays unopened.
    EXPECT_FALSE(log.Open("/nonexistent-dir/rarozizi.log"));
}

}  // namespace
}  // namespace console
