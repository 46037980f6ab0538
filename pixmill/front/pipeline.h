// CONVERT_IN / CONVERT_OUT: any input to a working file, and the working file to any output,
// by chains of tool exports. The routes only build command strings from the current options
// and call the tools; pictures pass between the tools through temporary files that each route
// makes and deletes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pixmill/front/conversion_log.h"
#include "pixmill/front/formats.h"

namespace pixmill {

// Command strings are built into a buffer of this size; a longer command is refused, never
// cut (a cut file name could name another file).
inline constexpr std::size_t kCommandBufferBytes = 256;

struct ConvertInResult {
    bool supported = false;
    bool written = false;
    bool clutWorkingFile = false;  // the working file is a CLUT image
};

ConvertInResult ConvertIn(const char* input, const char* working, const InputInfo& info, int outputType);
struct ConvertOutResult {
    bool written = false;
    bool scalingFailed = false;  // then no log is handed back
};

ConvertOutResult ConvertOut(const char* working, const char* output, int outputType, bool clutWorkingFile);
bool ScaleRgb(const char* input, const char* output, int width, int height);

// How a route runs one tool: by default the library's own export of that name. Returns the
// export's status (0 success). Replaceable so the routes can be exercised on their own.
using ToolRunner = std::function<std::int16_t(const char* exportName, char* command)>;
void SetToolRunner(ToolRunner runner);  // an empty runner restores the default

// The log of the last conversion call.
const ConversionLog& LastConversionLog();

// A new temporary name for every use ("O<digit><task>." in the private directory); the digit
// counts 1..9, 0, 1... across the library's life.
std::string NextTemporaryName();

// Copies a whole file; false when either file cannot be opened or a read or write fails, and
// then a destination it had begun to write is removed (when it is a regular file).
bool CopyWholeFile(const char* source, const char* destination);

}  // namespace pixmill
