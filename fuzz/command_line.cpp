// Arbitrary command strings through the splitter and the common option reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/frame.h"

namespace {

struct Settings {
    int flag = 0;
    int number = 0;
    std::string name;
};

constexpr const char* kUsage[] = {"Syntax: fuzz [<opts>] {<s> <d>}\n", "Version:  %I% %G%  Kestrel\n"};
constexpr pixmill::ToolOption<Settings> kOptions[] = {
    pixmill::ToolOption<Settings>::flag('a', &Settings::flag),
    pixmill::ToolOption<Settings>::value('n', &Settings::number),
    pixmill::ToolOption<Settings>::name('f', &Settings::name),
};

bool convert(Settings&, const char*, const char*) { return true; }

constexpr pixmill::PairTool<Settings> kTool{"fuzz", kUsage, kOptions, nullptr, convert};

int fuzzMain(int argc, char** argv) { return pixmill::RunPairTool(kTool, argc, argv); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string command(reinterpret_cast<const char*>(data), size);
    // A command string ends at its first zero byte, as a C string does.
    command.resize(command.find('\0') == std::string::npos ? command.size() : command.find('\0'));
    // Keep file names away from real files: every name the tool sees is a plain word, and the
    // conversion routine never touches the disk.
    pixmill::RunToolExport(fuzzMain, "fuzz", command.data());
    return 0;
}
