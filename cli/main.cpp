// pixmill: the command line over the library's tool exports.
//
//   pixmill TOOL ARG...   runs the tool with the ARGs joined by single spaces
//   pixmill --list        the tools that exist, one per line
//   pixmill convert ...   the shell's batch conversion; identify, stamp, preview: see cli/subcommands.h
//
// Tool text goes to stdout exactly as the tool sends it. Exit status: 0 when the export returned
// 0, 1 otherwise, 2 for an unknown tool or a command line that cannot be passed on.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/stdout_owner.h"
#include "cli/subcommands.h"
#include "pixmill/runtime/export_table.h"

namespace {

constexpr const char* kVersion = "pixmill 0.1.0";

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr Subcommand kSubcommands[] = {
    {"identify", pixmill::cli::Identify},
    {"convert", pixmill::cli::Convert},
    {"stamp", pixmill::cli::Stamp},
    {"preview", pixmill::cli::Preview},
};

void printHelp() {
    std::printf(
        "Usage: pixmill TOOL [ARG...]\n"
        "       pixmill convert -t FORMAT [-o PATTERN] [--set NAME=VALUE]... [--log FILE] INPUT...\n"
        "       pixmill identify FILE...\n"
        "       pixmill stamp INPUT OUTPUT\n"
        "       pixmill preview INPUT... [-o DIR]\n"
        "       pixmill --list | --help | --version\n"
        "\n"
        "Runs one conversion tool of the library with its ARGs joined by single spaces as its\n"
        "command string; \"pixmill TOOL -?\" shows a tool's own usage text.\n"
        "\"pixmill stamp\" writes the 96 x 70 stamp of an RGB888 image as a CLUT8 IMAG file with\n"
        "the stamp palette.\n"
        "\"pixmill preview\" writes what a player shows of each input picture (any kind the kit\n"
        "reads, CD-i codings included) as DIR/NAME.png, NAME being the input's file name.\n"
        "Exit status: 0 success, 1 the tool failed, 2 unknown tool or unusable command line.\n");
}

void listTools() {
    for (const pixmill::ExportEntry& entry : pixmill::ExportTable())
        if (entry.kind == pixmill::ExportKind::Tool) std::printf("%s\n", entry.toolName);
}

int runTool(const pixmill::ExportEntry& tool, int argc, char** argv) {
    std::string command;
    for (int i = 2; i < argc; ++i) {
        if (std::strchr(argv[i], ' ')) {
            std::fprintf(stderr, "pixmill: argument \"%s\" holds a space, which a tool's command string cannot carry\n",
                         argv[i]);
            return 2;
        }
        if (i > 2) command += ' ';
        command += argv[i];
    }
    if (pixmill::CountTokens(command.c_str()) + 1 > tool.vectorEntries) {
        std::fprintf(stderr, "pixmill: too many arguments for %s (at most %zu)\n", tool.toolName,
                     tool.vectorEntries - 1);
        return 2;
    }
    pixmill::cli::StdoutOwner owner;
    return pixmill::CallTool(tool, command.data()) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printHelp();
        return 2;
    }
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        printHelp();
        return 0;
    }
    if (first == "--version") {
        std::printf("%s\n", kVersion);
        return 0;
    }
    if (first == "--list") {
        listTools();
        return 0;
    }
    for (const Subcommand& command : kSubcommands)
        if (first == command.name) return command.run(argc - 2, argv + 2);
    const pixmill::ExportEntry* tool = pixmill::FindTool(first);
    if (!tool) {
        std::fprintf(stderr, "pixmill: unknown tool '%s' (pixmill --list shows the tools)\n", argv[1]);
        return 2;
    }
    return runTool(*tool, argc, argv);
}
