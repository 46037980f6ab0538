#include "orbdesk/batch.h"

#include <cstdio>
#include <optional>

#include "peekhdr/peekhdr.h"
#include "platform/messages.h"
#include "platform/tempfiles.h"
#include "pixmill/front/formats.h"
#include "pixmill/front/pipeline.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/format.h"
#include "pixmill/runtime/output.h"

namespace pixmill {
namespace {

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

std::string leafOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The working file lives in the process's private directory: nothing else can create, replace
// or read it there, so the name need not be hunted for. It starts with "W", not "O": the
// library's temporary names ("O", a digit, five digits) share the directory, and "O0" followed
// by the task number would be one of them.
std::string workingFileName() {
    const std::string& dir = platform::PrivateTempDirectory();
    if (dir.empty()) return {};
    return dir + "/" + Format("W%06u.", platform::TaskNumber() % 1000000u);
}

// A file already in the output format is copied as it stands (read-only: the input may be).
// The same file under another spelling counts as done: copying it onto itself would empty it.
bool copyAsItStands(const std::string& input, const std::string& output) {
    if (input == output || SameFile(input.c_str(), output.c_str())) return true;
    return CopyWholeFile(input.c_str(), output.c_str());
}

bool convertOne(const std::string& input, const std::string& output, int outputType) {
    const std::optional<InputInfo> info = IdentifyFile(input.c_str());
    if (!info) return false;
    const std::optional<int> alreadyAs = OutputTypeOfInput(info->format);
    if (alreadyAs && *alreadyAs == outputType) return copyAsItStands(input, output);
    const std::string working = workingFileName();
    if (working.empty()) return false;
    const ConvertInResult in = ConvertIn(input.c_str(), working.c_str(), *info, outputType);
    bool ok = in.written;
    if (ok) ok = ConvertOut(working.c_str(), output.c_str(), outputType, in.clutWorkingFile).written;
    platform::RemoveOwnFile(working);
    return ok;
}

// Dispatches what waits; true when a quit message was among it.
bool dispatchWaitingMessages() {
    bool quit = false;
    platform::MSG msg;
    while (platform::PeekMessage(msg, platform::PM_NOREMOVE)) {
        if (!platform::GetMessage(msg)) {
            quit = true;
            continue;
        }
        platform::TranslateMessage(msg);
        platform::DispatchMessage(msg);
    }
    return quit;
}

}  // namespace

std::string OutputPathFor(const BatchRequest& request, const std::string& name) {
    const std::string& pattern = request.outputPattern;
    if (request.names.size() <= 1 && !hasWildcard(pattern)) return request.outputDirectory + pattern;
    const std::size_t dot = pattern.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    if (dot == std::string::npos || hasWildcard(extension)) extension = request.rememberedExtension;
    const std::string leaf = leafOf(name);
    const std::size_t nameDot = leaf.find_last_of('.');
    const std::string stem = nameDot == std::string::npos ? leaf : leaf.substr(0, nameDot);
    return Format("%s%s.%s", request.outputDirectory, stem, extension);
}

BatchOutcome RunBatch(const BatchRequest& request) {
    BatchOutcome outcome;
    for (const std::string& name : request.names) {
        const std::string input = request.inputDirectory + name;
        const std::string output = OutputPathFor(request, name);
        SendToOwner(Format("\n%s -> %s\n", input, output));
        if (convertOne(input, output, request.outputType)) {
            outcome.lastWritten = output;
            if (request.written) request.written(output);
        } else {
            outcome.failed.push_back(input);
        }
        const bool quit = dispatchWaitingMessages();
        if (quit || (request.stopRequested && request.stopRequested())) {
            outcome.quitRequested = true;
            break;
        }
    }
    SendToOwner("\n\nDone!\n\n");
    if (!outcome.failed.empty()) {
        SendToOwner("\n\nerrors occured while processing these files\n\n");
        for (const std::string& path : outcome.failed) SendToOwner(Format("%s\n", path));
    }
    return outcome;
}

}  // namespace pixmill
