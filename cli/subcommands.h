// The command line's own commands beside the tools: pixmill NAME ARG...
#pragma once

namespace pixmill::cli {

// Each takes the arguments after its name and returns the exit status (0, 1, or 2 for usage).
int Identify(int argc, char** argv);  // FILE...: format code, name and colour count of each
int Convert(int argc, char** argv);   // the batch conversion (cli/convert.cpp)
int Stamp(int argc, char** argv);     // INPUT OUTPUT: the stamp as a CLUT8 IMAG file
int Preview(int argc, char** argv);   // INPUT... [-o DIR]: what a player shows, as PNG files

}  // namespace pixmill::cli
