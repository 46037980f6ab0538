/*
 * Implements the command-line handling shared by the pair-converting tools. ReadArguments sends
 * option groups to a callback and collects every other argument as a file name. ConvertPairs then
 * takes those names two at a time, refuses a pair whose two names are one file, and guards each
 * destination with a NewDestination while the tool's routine converts it. Complaints and failures
 * end the tool through UsageExit, WINEXIT or ToolPerror, which unwind out of these loops.
 */
#include "pixmill/runtime/command_line.h"

#include "platform/tempfiles.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>

namespace pixmill {

void PrintUsage(std::span<const char* const> lines) {
    for (const char* line : lines) ToolFputs(line, nullptr);
}

void UsageExit(const char* tool, std::span<const char* const> usage, std::string_view complaint) {
    PrintUsage(usage);
    ToolPrintf("%s: %s", tool, complaint);
    WINEXIT(1);
}

int AtoiValue(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Clamping at INT_MAX + 1 keeps long runs of digits from overflowing long long, and still
        // lets "-2147483648" negate to exactly INT_MIN. For example, "  -42x" skips the blanks,
        // reads 42, stops at 'x' and returns -42.
        if (value > INT_MAX) value = INT_MAX + 1LL;  // keep going, no wrap
    }
    value = negative ? -value : value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Returns false only for a Flag, so ReadOptionGroup goes on to the next letter. Number and Text
// letters take the rest of the group, so they end it.
bool ApplyOption(OptionKind kind, int* number, int flagValue, std::string* text, int* seen, const char* afterLetter) {
    if (seen) *seen = 1;
    switch (kind) {
    case OptionKind::Flag: *number = flagValue; return false;
    case OptionKind::Number: *number = AtoiValue(OptionRest(afterLetter)); return true;
    case OptionKind::Text: *text = OptionRest(afterLetter); return true;
    }
    return true;
}

// "-w=12" and "-w12" both give "12". A bare "-w" gives "", which AtoiValue turns into 0.
const char* OptionRest(const char* afterLetter) {
    return *afterLetter == '=' ? afterLetter + 1 : afterLetter;
}

std::vector<const char*> ReadArguments(const char* tool, std::span<const char* const> usage, int argc, char** argv,
                                       const std::function<void(const char* group)>& readGroup) {
    std::vector<const char*> files;
    // The loop starts at 1 to skip the program name. A "-" alone is still passed to readGroup as a
    // group.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            readGroup(argv[i]);
        else
            files.push_back(argv[i]);
    }
    // The odd count is tested first. Three names complain of "wrong syntax", and none complain
    // that no file was specified.
    if (files.size() % 2 != 0) UsageExit(tool, usage, "wrong syntax\n");
    if (files.empty()) UsageExit(tool, usage, "no file specified\n");
    return files;
}

void ConvertPairs(const char* tool, const std::vector<const char*>& files,
                  const std::function<bool(const char* source, const char* destination)>& convert) {
    for (std::size_t i = 0; i + 1 < files.size(); i += 2) {
        RefuseSameFile(tool, files[i], files[i + 1]);
        // The guard is made before convert runs, so it records whether the destination existed
        // before the tool may create it. If convert fails, ToolPerror throws, keep() is skipped,
        // and the destructor removes a newly made file while the stack unwinds.
        NewDestination destination(files[i + 1]);
        if (!convert(files[i], files[i + 1])) ToolPerror(tool);
        destination.keep();
    }
}

// Comparing device and inode catches hard links and different spellings of one path. When either
// stat fails (often a destination not yet written), weakly_canonical resolves the existing part of
// each path, so "a/../b.rgb" matches "b.rgb". If that fails too, the raw strings are compared.
bool SameFile(const char* source, const char* destination) {
    struct stat a {}, b {};
    if (::stat(source, &a) == 0 && ::stat(destination, &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    std::error_code error;
    const auto left = std::filesystem::weakly_canonical(source, error);
    if (error) return std::string_view(source) == destination;
    const auto right = std::filesystem::weakly_canonical(destination, error);
    if (error) return std::string_view(source) == destination;
    return left == right;
}

void RefuseSameFile(const char* tool, const char* source, const char* destination) {
    if (!SameFile(source, destination)) return;
    ToolPrintf("%s: source and destination are the same file: %s\n", tool, source);
    WINEXIT(1);
}

NewDestination::NewDestination(const char* name) : name_(name) {
    struct stat info {};
    // lstat is used, so a symbolic link given as the destination counts as existing even when its
    // target does not.
    existed_ = ::lstat(name, &info) == 0;
}

NewDestination::~NewDestination() {
    if (kept_ || existed_) return;
    // The tool's message has been printed by now; the removal must not change its errno.
    const int saved = errno;
    platform::RemoveOwnFile(name_);
    errno = saved;
}

}  // namespace pixmill
