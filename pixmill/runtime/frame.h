// How a tool written as a command-line program runs as a library export.
//
// The export splits its command string in place into an argument vector, calls the tool's main
// routine, and turns the tool's exit into its return value. WINEXIT and ToolPerror unwind to
// the export from anywhere inside the tool; that unwinding is the only non-local return in the
// library and never leaves it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixmill {

using ToolMainFn = int (*)(int argc, char** argv);

// Vector sizes of the exports: entry 0 is never used, so a tool takes at most entries - 1 tokens.
inline constexpr std::size_t kToolVectorEntries = 999;
inline constexpr std::size_t kConvertVectorEntries = 4000;

// Number of tokens SplitCommand would make of the string (spaces + 1).
std::size_t CountTokens(const char* command);

// Splits at every single space, writing zero bytes over the spaces; vector[1..] point into the
// string. Returns argc (tokens + 1). The vector must hold CountTokens(command) + 1 entries.
int SplitCommand(char* command, char** vector);

enum class MainResult { Ignored, Returned };

// Runs one tool call. Returns 0 when the main routine returns (or its value, for Returned) or
// ends with WINEXIT(0); -1 when it ends with another flag, through ToolPerror, or when the
// command holds more tokens than the vector (then the string is left as it was).
std::int16_t RunToolExport(ToolMainFn main, const char* toolName, char* command,
                           std::size_t vectorEntries = kToolVectorEntries,
                           MainResult result = MainResult::Ignored);

// The tool's exit: 0 is success, anything else failure. Only for code running inside a tool.
[[noreturn]] void WINEXIT(int flag);

// Reports "name\n" and the C library's text for errno, then ends the tool with failure.
[[noreturn]] void ToolPerror(const char* name);

bool ToolIsRunning();

}  // namespace pixmill
