// Runs the pixmill program (or any shell command) and collects its output and exit status.
#pragma once

#include <string>

namespace pixmill::testing {

struct CommandResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

CommandResult RunCommand(const std::string& shellCommand);
// "pixmill ARGUMENTS" through the built program.
CommandResult RunCli(const std::string& arguments);
// True when the program is on PATH (for interop tests with peer programs).
bool HaveProgram(const std::string& name);

}  // namespace pixmill::testing
