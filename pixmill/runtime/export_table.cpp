/*
 * Builds the library's export table and its C exports from one tool list, tool_exports.def,
 * expanded three times. The first expansion declares each tool's main routine. The second makes a
 * table entry for each tool, placed between the fixed entries. The third defines an extern "C"
 * function for each tool that calls RunToolExport with the same vector size and result mode as its
 * entry. Lookups scan the table in order and return the first match.
 */
#include "pixmill/runtime/export_table.h"

#include <array>

#include "pixmill/pixmill.h"
#include "pixmill/runtime/output.h"

namespace pixmill {

// These declarations put each main routine into the pixmill namespace, so both the table's &main
// and the export's &pixmill::main can name it.
#define PIXMILL_TOOL(ordinal, EXPORT, name, main, entries, result) int main(int argc, char** argv);
#include "pixmill/runtime/tool_exports.def"
#undef PIXMILL_TOOL

namespace {

constexpr ExportEntry kExports[] = {
    {1, "WEP", ExportKind::LibraryExit, nullptr, nullptr, 0, MainResult::Ignored},
    {2, "SET_OWNER_HANDLE", ExportKind::OutputRouting, nullptr, nullptr, 0, MainResult::Ignored},
#define PIXMILL_TOOL(ordinal, EXPORT, name, main, entries, result) \
    {ordinal, #EXPORT, ExportKind::Tool, name, &main, entries, MainResult::result},
#include "pixmill/runtime/tool_exports.def"
#undef PIXMILL_TOOL
    {32, "STAMPIZE", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {33, "LOADCLUT", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {41, "CONVERT_IN", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {42, "CONVERT_OUT", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {43, "SCALE_RGB", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {44, "MAKE_STAMP", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {45, "SET_OPTION_STRUCTURE", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {46, "GET_OPTION_STRUCTURE", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {47, "PUT_OPTION_STRUCTURE", ExportKind::Service, nullptr, nullptr, 0, MainResult::Ignored},
    {48, "WINEXIT", ExportKind::ToolExit, nullptr, nullptr, 0, MainResult::Ignored},
};

}  // namespace

std::span<const ExportEntry> ExportTable() { return kExports; }

// The kind is tested first because only Tool entries have a toolName. The short-circuit keeps the
// null toolName of the other entries out of the string comparison.
const ExportEntry* FindTool(std::string_view toolName) {
    for (const ExportEntry& entry : kExports)
        if (entry.kind == ExportKind::Tool && toolName == entry.toolName) return &entry;
    return nullptr;
}

// Every entry has an exportName, so the comparison needs no kind test.
const ExportEntry* FindExport(std::string_view exportName) {
    for (const ExportEntry& entry : kExports)
        if (exportName == entry.exportName) return &entry;
    return nullptr;
}

// The entry's vector size and result mode are passed along, so a call by table behaves like a call
// to that tool's C export.
std::int16_t CallTool(const ExportEntry& entry, char* command) {
    return RunToolExport(entry.main, entry.toolName, command, entry.vectorEntries, entry.result);
}

}  // namespace pixmill

// The tool list names its vector sizes without the namespace.
using pixmill::kConvertVectorEntries;
using pixmill::kToolVectorEntries;

// The C exports. Nothing thrown inside a tool crosses them: RunToolExport catches the exit.
extern "C" {

int16_t WEP(int16_t) { return 1; }

// SetOwnerHandle gives 1 when a nonzero handle was stored and 0 when the owner was cleared.
int16_t SET_OWNER_HANDLE(uint16_t window) { return static_cast<int16_t>(pixmill::SetOwnerHandle(window)); }

// Inside a running tool, pixmill::WINEXIT posts the broadcast and throws, so the post after it is
// not reached. Outside a tool, this export only posts the broadcast and returns.
void WINEXIT(int16_t flag) {
    if (pixmill::ToolIsRunning()) pixmill::WINEXIT(flag);
    platform::PostMessage(platform::HWND_BROADCAST, platform::WM_NULL, 0, 0);
}

// The exit signal is caught inside RunToolExport, so it never crosses this C boundary.
#define PIXMILL_TOOL(ordinal, EXPORT, name, main, entries, result)                               \
    int16_t EXPORT(char* command) {                                                             \
        return pixmill::RunToolExport(&pixmill::main, name, command, pixmill::entries, pixmill::MainResult::result); \
    }
#include "pixmill/runtime/tool_exports.def"
#undef PIXMILL_TOOL

}  // extern "C"
