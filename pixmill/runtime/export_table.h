// The library's exports as data: what the command line lists and runs, and what tests walk.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "pixmill/runtime/frame.h"

namespace pixmill {

enum class ExportKind { LibraryExit, OutputRouting, Tool, ToolExit, Service, DialogProcedure };

struct ExportEntry {
    int ordinal;
    const char* exportName;  // "RGBTODYU"
    ExportKind kind;
    const char* toolName;  // "rgbtodyu" for tools, null otherwise
    ToolMainFn main;       // tools only
    std::size_t vectorEntries;
    MainResult result;
};

std::span<const ExportEntry> ExportTable();
// The tool export of that tool name ("555torgb"), or null.
const ExportEntry* FindTool(std::string_view toolName);
// Any export by its export name ("RGBTODYU"), or null when this build does not have it.
const ExportEntry* FindExport(std::string_view exportName);
// Runs a tool export by its table entry; the command string is split in place.
std::int16_t CallTool(const ExportEntry& entry, char* command);

}  // namespace pixmill
