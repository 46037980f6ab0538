// The command line's own commands beside the tools: pixmill NAME ARG...
#pragma once

namespace pixmill::cli {

// Each takes the arguments after its name and returns the exit status (0, 1, or 2 for usage).
int Identify(int argc, char** argv);
int Convert(int argc, char** argv);

}  // namespace pixmill::cli
