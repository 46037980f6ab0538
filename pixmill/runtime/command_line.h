// The command-line conventions every pair-converting tool shares.
//
// A tool describes itself with a PairTool: its name, its usage lines, a table of its option
// letters and where each lands in its settings struct, an optional check of the values, and the
// routine that converts one (source, destination) pair. RunPairTool does the rest: reading the
// option groups, counting file names, the usage and complaint texts, refusing a pair whose
// destination is its source, converting the pairs in order and failing on the first bad one.
//
// The settings struct is made fresh for every call, so every call starts from its defaults.
#pragma once

#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pixmill/runtime/frame.h"
#include "pixmill/runtime/output.h"

namespace pixmill {

enum class OptionKind {
    Flag,    // sets its member to a fixed value; reading goes on with the next letter
    Number,  // takes the rest of the group, after one optional "=", as a decimal number
    Text,    // takes the rest of the group, after one optional "=", as text (a file name)
};

template <class Settings>
struct ToolOption {
    char letter;
    OptionKind kind;
    int Settings::*number = nullptr;  // Flag and Number
    int flagValue = 1;
    std::string Settings::*text = nullptr;  // Text
    int Settings::*seen = nullptr;          // optional: set to 1 when the letter is given

    static constexpr ToolOption flag(char letter, int Settings::*member, int value = 1) {
        return {letter, OptionKind::Flag, member, value, nullptr, nullptr};
    }
    static constexpr ToolOption value(char letter, int Settings::*member, int Settings::*seen = nullptr) {
        return {letter, OptionKind::Number, member, 0, nullptr, seen};
    }
    static constexpr ToolOption name(char letter, std::string Settings::*member, int Settings::*seen = nullptr) {
        return {letter, OptionKind::Text, nullptr, 0, member, seen};
    }
};

template <class Settings>
struct PairTool {
    const char* name;  // as in its messages: "555torgb"
    std::span<const char* const> usage;
    std::span<const ToolOption<Settings>> options;
    // Runs after the file count is known to be right; complains and ends the tool itself.
    void (*check)(const PairTool& tool, Settings& settings) = nullptr;
    // Converts one pair; false reports failure (the routine has printed its own report).
    bool (*convert)(Settings& settings, const char* source, const char* destination) = nullptr;
};

// The usage text, one ToolFputs per line.
void PrintUsage(std::span<const char* const> lines);
// Usage text, then "<tool>: <complaint>", then WINEXIT(1). The complaint ends in "\n".
[[noreturn]] void UsageExit(const char* tool, std::span<const char* const> usage, std::string_view complaint);
// The C library's atoi over the text (leading blanks, a sign, digits up to the first other
// character, none giving 0), saturated to the int range instead of wrapping.
int AtoiValue(const char* text);
// The value of a value letter: the rest of the group after one optional "=".
const char* OptionRest(const char* afterLetter);
// True when both names are the same file (same device and inode, or the same path).
bool SameFile(const char* source, const char* destination);
// Ends the tool with a clear message when the destination is the source: several tools create
// their destination before reading their source, which would destroy the picture.
void RefuseSameFile(const char* tool, const char* source, const char* destination);

// Several tools create their destination before they read the source, so a conversion that
// fails (a missing or broken source, a full disk) would leave a new empty or half-written file.
// A destination that did not exist before the pair is removed again unless the pair succeeded,
// however the tool ends; an existing file given as the destination is never removed.
class NewDestination {
public:
    explicit NewDestination(const char* name);
    ~NewDestination();
    NewDestination(const NewDestination&) = delete;
    NewDestination& operator=(const NewDestination&) = delete;
    void keep() { kept_ = true; }

private:
    const char* name_;
    bool existed_;
    bool kept_ = false;
};

// Stores one letter's value; true when the letter ends its group (a value letter). Out of line
// and over plain pointers: inlined member-pointer stores into a settings struct whose table
// lacks that kind of letter draw false out-of-bounds alarms from GCC.
bool ApplyOption(OptionKind kind, int* number, int flagValue, std::string* text, int* seen, const char* afterLetter);

// Reads one option group letter by letter ("-" alone does nothing). "?" and unknown letters
// end the tool.
template <class Settings>
void ReadOptionGroup(const PairTool<Settings>& tool, Settings& settings, const char* group) {
    for (const char* p = group + 1; *p; ++p) {
        if (*p == '?') {
            PrintUsage(tool.usage);
            WINEXIT(1);
        }
        const ToolOption<Settings>* option = nullptr;
        for (const auto& candidate : tool.options)
            if (candidate.letter == *p) option = &candidate;
        if (!option) {
            const char letter[2] = {*p, 0};
            UsageExit(tool.name, tool.usage, std::string("unknown option '") + letter + "'\n");
        }
        int* number = option->number ? &(settings.*(option->number)) : nullptr;
        std::string* text = option->text ? &(settings.*(option->text)) : nullptr;
        int* seen = option->seen ? &(settings.*(option->seen)) : nullptr;
        if (ApplyOption(option->kind, number, option->flagValue, text, seen, p + 1)) return;
    }
}

// The first pass over the arguments: option groups go to readGroup in their order, every other
// argument is a file name. An odd or zero file count ends the tool with its complaint.
std::vector<const char*> ReadArguments(const char* tool, std::span<const char* const> usage, int argc, char** argv,
                                       const std::function<void(const char* group)>& readGroup);

// The second pass: each (source, destination) pair in order, a pair onto itself refused, and
// the first failing pair ending the tool through ToolPerror.
void ConvertPairs(const char* tool, const std::vector<const char*>& files,
                  const std::function<bool(const char* source, const char* destination)>& convert);

template <class Settings>
int RunPairTool(const PairTool<Settings>& tool, int argc, char** argv) {
    Settings settings{};
    const std::vector<const char*> files = ReadArguments(
        tool.name, tool.usage, argc, argv, [&](const char* group) { ReadOptionGroup(tool, settings, group); });
    if (tool.check) tool.check(tool, settings);
    ConvertPairs(tool.name, files,
                 [&](const char* source, const char* destination) { return tool.convert(settings, source, destination); });
    return 0;
}

}  // namespace pixmill
