/*
 * Runs a shell command through popen with stderr merged into stdout. It reads all output in chunks
 * of up to 4096 bytes and turns the close status into the exit code, or -1 when the process did
 * not exit normally. RunCli and HaveProgram are both built on RunCommand.
 */
#include "tests/support/cli_runner.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace pixmill::testing {

CommandResult RunCommand(const std::string& shellCommand) {
    CommandResult result;
    const std::string command = shellCommand + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // If popen fails, the result keeps status -1 and empty output.
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

CommandResult RunCli(const std::string& arguments) { return RunCommand(std::string(PIXMILL_CLI) + " " + arguments); }

bool HaveProgram(const std::string& name) {
    // "command -v" exits 0 only when the shell can resolve the name.
    return RunCommand("command -v " + name + " >/dev/null").status == 0;
}

}  // namespace pixmill::testing
