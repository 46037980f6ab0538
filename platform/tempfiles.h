// Temporary names for the pipeline's intermediate files.
//
// The names keep their old shape ("O", a counter digit, five digits of the task number, a
// final ".") because callers append extensions to them, but they live in a directory that this
// process creates for itself with mkdtemp, so nothing is ever made under a predictable name in a
// shared directory.
#pragma once

#include <string>

namespace platform {

// The private directory, created on first use under $TMPDIR (or /tmp) and removed with its
// contents when the process ends normally. Made anew (under a new name) when something removed
// it while the process runs. Empty when it cannot be created.
const std::string& PrivateTempDirectory();

// "<dir>/O<digit><five digits of the process id>." — the digit is taken modulo 10.
// Empty when the private directory cannot be created.
std::string TemporaryName(int digit);

// Five low-order decimal digits of the process identifier, the stand-in for the task number.
unsigned TaskNumber();

// Removes a file this process wrote, a temporary or a failed output, but only when the path is
// a regular file: a destination may be a device ("/dev/full", "/dev/null") or a link, and
// removing those (as a privileged user can) would break the system, not tidy up after us.
void RemoveOwnFile(const std::string& path);

}  // namespace platform
