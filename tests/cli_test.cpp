// The command-line contract, through the real program.
#include <gtest/gtest.h>

#include "tests/support/cli_runner.h"

namespace pixmill::testing {
namespace {

// An empty command line exits 2, the same status an unknown tool gets below, whereas a tool that
// runs and fails exits 1.
TEST(CommandLine, InformationalCalls) {
    EXPECT_EQ(RunCli("--version").status, 0);
    const CommandResult help = RunCli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: pixmill TOOL"), std::string::npos);
    EXPECT_EQ(RunCli("--list").status, 0);
    EXPECT_EQ(RunCli("").status, 2);
}

TEST(CommandLine, UnknownToolIsAUsageError) {
    const CommandResult run = RunCli("nosuchtool a b");
    // Only the phrase "unknown tool" is fixed, because the output is searched rather than compared
    // whole.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("unknown tool"), std::string::npos);
}

}  // namespace
}  // namespace pixmill::testing
