/*
 * Maps each SourceError to its message and prints the shared two-line failure report through
 * ToolFprintf with no stream, so the report reaches an owner window only when one is registered.
 */
#include "pixmill/runtime/report.h"

#include "pixmill/runtime/output.h"

namespace pixmill {

const char* SourceErrorText(SourceError error) {
    switch (error) {
    case SourceError::OpenError: return "Open error";
    case SourceError::ReadError: return "Read Error";
    case SourceError::BadFileFormat: return "Bad file format";
    case SourceError::NotEnoughMemory: return "Not enough memory";
    case SourceError::WriteError: return "Write error";
    }
    return "";
}

bool ReportFailure(SourceError error) {
    ToolFprintf(nullptr, "Something went wrong\n==> %s\n", SourceErrorText(error));
    return false;
}

}  // namespace pixmill
