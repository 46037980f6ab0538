// pixmill: the command line over the library's tool exports.
//
//   pixmill TOOL ARG...   runs the tool with the ARGs joined by single spaces
//   pixmill --list        the tools that exist, one per line
//   pixmill stamp IN OUT  the 96 x 70 stamp of an RGB888 image, as a CLUT8 IMAG file
//
// Tool text goes to stdout exactly as the tool sends it. Exit status: 0 when the export returned
// 0, 1 otherwise, 2 for an unknown tool or a command line that cannot be passed on.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "pixmill/image/writers.h"
#include "pixmill/pixmill.h"
#include "pixmill/runtime/export_table.h"
#include "pixmill/runtime/output.h"
#include "pixmill/tools/clut/stamp.h"

namespace {

constexpr const char* kVersion = "pixmill 0.1.0";

void printHelp() {
    std::printf(
        "Usage: pixmill TOOL [ARG...]\n"
        "       pixmill stamp INPUT OUTPUT\n"
        "       pixmill --list | --help | --version\n"
        "\n"
        "Runs one conversion tool of the library with its ARGs joined by single spaces as its\n"
        "command string; \"pixmill TOOL -?\" shows a tool's own usage text.\n"
        "\"pixmill stamp\" writes the 96 x 70 stamp of an RGB888 image as a CLUT8 IMAG file with\n"
        "the stamp palette.\n"
        "Exit status: 0 success, 1 the tool failed, 2 unknown tool or unusable command line.\n");
}

void listTools() {
    for (const pixmill::ExportEntry& entry : pixmill::ExportTable())
        if (entry.kind == pixmill::ExportKind::Tool) std::printf("%s\n", entry.toolName);
}

platform::LRESULT ownerWindow(platform::HWND, platform::UINT message, platform::WPARAM wParam,
                              platform::LPARAM lParam) {
    if (message == platform::WM_USER && wParam == pixmill::TOOL_TEXT && lParam) {
        const char* text = reinterpret_cast<const char*>(lParam);
        std::fwrite(text, 1, std::strlen(text), stdout);
    }
    return 0;
}

// The stamp of an RGB888 image through LOADCLUT and STAMPIZE, written with the whole stamp
// palette so that cltorgb can show it.
int makeStamp(const char* input, const char* output) {
    const platform::HWND owner = platform::RegisterWindow(ownerWindow);
    SET_OWNER_HANDLE(owner);
    int status = 1;
    if (LOADCLUT() == 0) {
        if (const std::uint8_t* stamp = STAMPIZE(input)) {
            pixmill::ClutTable palette{};
            const pixmill::WorkingClut& colours = pixmill::StampPalette();
            for (int i = 0; i < pixmill::kClutEntries; ++i)
                palette[i] = {1, colours.red[i], colours.green[i], colours.blue[i]};
            if (pixmill::ImageWriteClut8(output, pixmill::kStampWidth, pixmill::kStampHeight, palette,
                                         std::span<const std::uint8_t>(stamp, pixmill::kStampSize)) == 0)
                status = 0;
            else
                std::fprintf(stderr, "pixmill: cannot write %s\n", output);
        }
    }
    SET_OWNER_HANDLE(0);
    platform::DestroyWindow(owner);
    std::fflush(stdout);
    return status;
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
    const platform::HWND owner = platform::RegisterWindow(ownerWindow);
    SET_OWNER_HANDLE(owner);
    const int status = pixmill::CallTool(tool, command.data());
    SET_OWNER_HANDLE(0);
    platform::DestroyWindow(owner);
    std::fflush(stdout);
    return status == 0 ? 0 : 1;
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
    if (first == "stamp") {
        if (argc != 4) {
            std::fprintf(stderr, "Usage: pixmill stamp INPUT OUTPUT\n");
            return 2;
        }
        return makeStamp(argv[2], argv[3]);
    }
    const pixmill::ExportEntry* tool = pixmill::FindTool(first);
    if (!tool) {
        std::fprintf(stderr, "pixmill: unknown tool '%s' (pixmill --list shows the tools)\n", argv[1]);
        return 2;
    }
    return runTool(*tool, argc, argv);
}
