/*
 * Runs a command-line tool as a library call. RunToolExport counts the tokens of the command
 * string, refuses too many before changing it, splits it in place, and calls the main routine.
 * WINEXIT and ToolPerror throw a ToolExitSignal that RunToolExport catches and maps to 0 or -1.
 * g_runningTools is raised only around the main call, so ToolIsRunning reports whether code is
 * inside a tool.
 */
#include "pixmill/runtime/frame.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/messages.h"
#include "pixmill/runtime/output.h"

namespace pixmill {
namespace {

// Thrown by WINEXIT and ToolPerror, caught only by RunToolExport.
struct ToolExitSignal {
    int value;  // 1 success, -1 failure
};

// Kept as a count, so ToolIsRunning stays true until every running call has returned.
int g_runningTools = 0;

void postBroadcastNull() {
    platform::PostMessage(platform::HWND_BROADCAST, platform::WM_NULL, 0, 0);
}

}  // namespace

// "a  b" counts 3 tokens, one of them empty, and "" counts 1.
std::size_t CountTokens(const char* command) {
    std::size_t tokens = 1;
    for (const char* p = command; *p; ++p) tokens += (*p == ' ');
    return tokens;
}

// Slot 0 is left as the caller set it. "-x a b" fills slots 1 to 3 and returns 4.
int SplitCommand(char* command, char** vector) {
    int index = 1;
    char* cursor = command;
    for (char* space; (space = std::strchr(cursor, ' ')) != nullptr; cursor = space + 1) {
        vector[index++] = cursor;
        *space = '\0';
    }
    vector[index++] = cursor;
    return index;
}

std::int16_t RunToolExport(ToolMainFn main, const char* toolName, char* command,
                           std::size_t vectorEntries, MainResult result) {
    if (!command) return -1;
    const std::size_t tokens = CountTokens(command);
    // With 999 entries, at most 998 tokens fit.
    if (tokens + 1 > vectorEntries) {
        ToolPrintf("%s: too many arguments (%lu, at most %lu)\n", toolName,
                   static_cast<unsigned long>(tokens), static_cast<unsigned long>(vectorEntries - 1));
        return -1;
    }
    // The vector holds slot 0, one slot per token, and a null after the last token, so argv[argc]
    // is null.
    std::vector<char*> vector(tokens + 2, nullptr);
    const int argc = SplitCommand(command, vector.data());

    ++g_runningTools;
    std::int16_t status = 0;
    try {
        const int value = main(argc, vector.data());
        // In Ignored mode a normal return always gives 0.
        status = result == MainResult::Returned ? static_cast<std::int16_t>(value) : 0;
    } catch (const ToolExitSignal& exit) {
        status = exit.value == 1 ? 0 : -1;
    } catch (const std::bad_alloc&) {
        ToolPrintf("%s: out of memory\n", toolName);
        status = -1;
    }
    --g_runningTools;
    return status;
}

bool ToolIsRunning() { return g_runningTools > 0; }

void WINEXIT(int flag) {
    postBroadcastNull();
    throw ToolExitSignal{flag == 0 ? 1 : -1};
}

void ToolPerror(const char* name) {
    // errno is read before printing, since ToolPrintf may change it.
    const int error = errno;
    ToolPrintf("%s\n", name);
    ToolPrintf("%s\n", std::strerror(error));
    postBroadcastNull();
    throw ToolExitSignal{-1};
}

}  // namespace pixmill
