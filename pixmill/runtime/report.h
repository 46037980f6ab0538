// The common failure reports of the conversion routines.
#pragma once

namespace pixmill {

enum class SourceError { OpenError, ReadError, BadFileFormat, NotEnoughMemory, WriteError };

const char* SourceErrorText(SourceError error);  // "Open error", "Read Error", ...

// Prints "Something went wrong\n==> <text>\n" and returns false, so a conversion routine can
// `return ReportFailure(SourceError::ReadError);` and let the frame end the tool.
bool ReportFailure(SourceError error);

}  // namespace pixmill
