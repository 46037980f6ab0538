// pixmill convert: the shell's batch conversion without a window.
//
//   pixmill convert -t FORMAT [-o PATTERN] [--set NAME=VALUE]... [--log FILE] INPUT...
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/subcommands.h"
#include "orbdesk/batch.h"
#include "platform/messages.h"
#include "pixmill/front/formats.h"
#include "pixmill/front/option_names.h"
#include "pixmill/front/options.h"
#include "pixmill/runtime/output.h"

namespace pixmill::cli {
namespace {

// Prints the synopsis to stderr, with the NAME line filled at run time from OptionFieldNames.
// Convert calls it on every parse failure, after any message parse has already printed.
void usage() {
    std::fprintf(stderr,
                 "usage: pixmill convert -t FORMAT [-o PATTERN] [--set NAME=VALUE]... [--log FILE] INPUT...\n"
                 "  FORMAT   an output type's name, extension or code (\"DYUV\", \"clut7\", \"Run Length 7\", 12)\n"
                 "  PATTERN  an output name for one input, or a mask such as out/*.D (default: *.<extension>)\n"
                 "  NAME     a conversion option: %s\n",
                 OptionFieldNames().c_str());
}

// The parsed command line. An outputType of 0 means no -t was given, which parse rejects. A
// repeated -o or --log keeps the last value, while settings keep every --set in command-line order
// and are applied in that order.
struct Request {
    int outputType = 0;
    std::string pattern;
    std::vector<std::pair<std::string, std::string>> settings;
    std::string logFile;
    std::vector<std::string> inputs;
};

// argv starts after the word "convert". An option that is the last argument has no value, so it
// falls to the '-' branch and is reported as incomplete. An argument not starting with '-', the
// empty string included, is taken as an input.
std::optional<Request> parse(int argc, char** argv) {
    Request request;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-t" && hasValue) {
            const std::optional<int> type = ParseOutputType(argv[++i]);
            if (!type) {
                std::fprintf(stderr, "pixmill convert: unknown output format \"%s\"\n", argv[i]);
                return std::nullopt;
            }
            request.outputType = *type;
        } else if (arg == "-o" && hasValue) {
            request.pattern = argv[++i];
        } else if (arg == "--set" && hasValue) {
            const std::string setting = argv[++i];
            // Only the first '=' splits, so "a=b=c" gives the name "a" and the value "b=c".
            const std::size_t equals = setting.find('=');
            if (equals == std::string::npos) {
                std::fprintf(stderr, "pixmill convert: --set takes NAME=VALUE, not \"%s\"\n", setting.c_str());
                return std::nullopt;
            }
            request.settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
        } else if (arg == "--log" && hasValue) {
            request.logFile = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "pixmill convert: unknown or incomplete option \"%s\"\n", arg.c_str());
            return std::nullopt;
        } else {
            request.inputs.push_back(arg);
        }
    }
    // Returns no request, without a message of its own, when -t is missing or no input was named;
    // Convert then shows only the usage.
    if (request.outputType == 0 || request.inputs.empty()) return std::nullopt;
    return request;
}

// The console's two copies of the text: the screen (stdout) and the log, with CR LF lines.
struct Console {
    // Stays null when no --log was given, and then text goes to stdout alone.
    std::FILE* log = nullptr;
};

// Acts only on WM_USER with TOOL_TEXT and a non-null text, and returns 0 for everything. The text
// reaches stdout unchanged, but in the log each '\n' is preceded by '\r', so "a\nb" is logged as
// "a\r\nb".
platform::LRESULT consoleWindow(Console& console, platform::UINT message, platform::WPARAM wParam,
                                platform::LPARAM lParam) {
    if (message != platform::WM_USER || wParam != TOOL_TEXT || !lParam) return 0;
    const char* text = reinterpret_cast<const char*>(lParam);
    std::fputs(text, stdout);
    if (console.log)
        for (const char* p = text; *p; ++p) {
            if (*p == '\n') std::fputc('\r', console.log);
            std::fputc(*p, console.log);
        }
    return 0;
}

void splitPattern(const std::string& pattern, std::string& directory, std::string& leaf) {
    const std::size_t slash = pattern.find_last_of('/');
    directory = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    leaf = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
}

}  // namespace

int Convert(int argc, char** argv) {
    const std::optional<Request> request = parse(argc, argv);
    if (!request) {
        usage();
        return 2;
    }
    ConversionOptions& options = Options();
    // The group is reset before the --set values are applied, so those values override the
    // format's defaults rather than being overwritten by them.
    ResetGroup(options, request->outputType);  // as picking the format in the shell does
    for (const auto& [name, value] : request->settings) {
        std::string error;
        if (!SetOptionByName(options, name, value, error)) {
            std::fprintf(stderr, "pixmill convert: %s\n", error.c_str());
            return 2;
        }
    }

    const OutputTypeInfo* type = FindOutputType(request->outputType);
    BatchRequest batch;
    batch.names = request->inputs;
    batch.outputType = request->outputType;
    // The type's extension serves both as the remembered extension and in the default pattern
    // "*.<extension>".
    batch.rememberedExtension = type->extension;
    splitPattern(request->pattern.empty() ? std::string("*.") + type->extension : request->pattern,
                 batch.outputDirectory, batch.outputPattern);

    Console console;
    // The log is opened for appending in binary mode, so earlier runs are kept and the CR LF line
    // ends are written as they stand.
    if (!request->logFile.empty() && !(console.log = std::fopen(request->logFile.c_str(), "ab"))) {
        std::fprintf(stderr, "pixmill convert: cannot open the log file %s\n", request->logFile.c_str());
        return 2;
    }
    // The lambda holds console by reference, which is sound because console outlives the window
    // destroyed below.
    const platform::HWND window = platform::RegisterWindow(
        [&console](platform::HWND, platform::UINT m, platform::WPARAM w, platform::LPARAM l) {
            return consoleWindow(console, m, w, l);
        });
    // Makes the library's text reach consoleWindow during RunBatch. The owner is cleared before
    // the window is destroyed, so no text is sent to a window that no longer exists.
    SetOwnerHandle(window);
    const BatchOutcome outcome = RunBatch(batch);
    SetOwnerHandle(0);
    platform::DestroyWindow(window);
    // The log is the record of the run: one that could not be written fails the run, as a
    // full disk must not pass for success.
    bool logWritten = true;
    if (console.log) {
        // The error flag is read before fclose, because the stream cannot be queried once it is
        // closed.
        const bool clean = !std::ferror(console.log);
        logWritten = std::fclose(console.log) == 0 && clean;
    }
    if (!logWritten)
        std::fprintf(stderr, "pixmill convert: cannot write the log file %s: %s\n", request->logFile.c_str(),
                     std::strerror(errno));
    std::fflush(stdout);
    // Returns 0 only when no input failed and the log, if any, was written; otherwise 1. Usage,
    // option and log-open failures returned 2 earlier.
    return outcome.failed.empty() && logWritten ? 0 : 1;
}

}  // namespace pixmill::cli
