// rud_ad: GIF, PCX and ILBM pictures to and from the CD-i RGB888 and CLUT image files.
//
//   rud_ad input_type output_type [<file 1> ... <file n>]
//
// Every file argument is loaded with the source type's handler, handed through an
// IndexedPicture to the destination type's handler and saved under the argument's name with
// the destination's default extension. A failing file does not stop the call; the result is
// the number of counted errors (-1 for a type name that is not acceptable).
#include <cctype>
#include <cstring>
#include <string>

#include "pixmill/bridge/rud_ad_files.h"
#include "pixmill/bridge/rud_ad_handlers.h"
#include "pixmill/runtime/output.h"

namespace pixmill {
namespace {

using namespace rudad;

constexpr const char* kToolName = "rud_ad";

void printUsage() {
    ToolPrintf("%s%s ", "Usage: ", kToolName);
    ToolPrintf("input_type output_type [<file 1> ... <file n>]\n\nwhere input_type or output_type may be any "
               "of the following:\n name    default extension\n");
    std::size_t longest = 0;
    for (const FileType& type : FileTypes()) longest = std::max(longest, std::strlen(type.name));
    for (const FileType& type : FileTypes()) {
        ToolPrintf(" %s ", type.name);
        ToolPrintf("%s", std::string(longest - std::strlen(type.name) + 1, ' '));
        ToolPrintf("[%s]\n", type.extension);
    }
    ToolPrintf("if no files are given, they must be supplied via the stdin\n");
    ToolPrintf("\n");
}

// Type names are matched in lower case, converted in place.
const FileType* findType(char* name) {
    for (char* p = name; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const FileType& type : FileTypes())
        if (std::strcmp(type.name, name) == 0) return &type;
    return nullptr;
}

void convertOne(const FileType& source, const FileType& destination, const char* argument) {
    IndexedPicture picture;
    // Handlers go before the picture: they only borrow its buffers.
    std::unique_ptr<FormatHandler> in = source.create();
    std::unique_ptr<FormatHandler> out = destination.create();
    if (!in->LoadFile(argument)) return;
    if (in->ExportPicture(picture) != 0) {
        ReportError(RudError::InternalConversion);
        return;
    }
    const std::string outputName = OutputBaseName(argument);
    if (out->ImportPicture(picture) != 0) {
        ReportError(RudError::InternalConversion);
        return;
    }
    out->SaveFile(outputName);  // a failed save has reported what it reports
}

}  // namespace

int RudAdMain(int argc, char** argv) {
    ResetErrorCounts();
    if (argc < 3) {
        printUsage();
        return -1;
    }
    const FileType* source = findType(argv[1]);
    if (!source || !source->source) {
        ReportError(RudError::InvalidSource, argv[1]);
        return -1;
    }
    const FileType* destination = findType(argv[2]);
    if (!destination) {
        ReportError(RudError::InvalidDestination, argv[2]);
        return -1;
    }
    for (int i = 3; i < argc; ++i) {
        convertOne(*source, *destination, argv[i]);
        ToolPrintf("\n");
    }
    const ErrorSums sums = SumErrors();
    if (sums.memory || sums.fileIo || sums.total) {
        ToolPrintf("\n--- Errors Detected ---\n");
        ToolPrintf("%d memory errors\n", sums.memory);
        ToolPrintf("%d file io errors\n", sums.fileIo);
        ToolPrintf("%d total errors\n", sums.total);
    }
    return sums.total;
}

}  // namespace pixmill
