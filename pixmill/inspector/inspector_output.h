// Where the inspector's text goes and how it ends: the one seam between the inspector and the
// program around it.
//
// The inspector (formdump.cpp) needs nothing from outside pixmill/iff but this header and the
// formatter it brings (runtime/format.cpp, standard library only). In the library both routines
// are bound to the tool frame by frame_output.cpp; the formdump program leaves that file out and
// binds them to its own console.
#pragma once

#include <string_view>

#include "pixmill/runtime/format.h"

namespace pixmill {

// One text, as the tool output routines send it (the frame pumps messages after it).
void InspectorWrite(std::string_view text);

// Ends the inspector: 0 success, anything else failure. Never returns; it must unwind the
// stack, so that handles the call opened are closed on the way out.
[[noreturn]] void InspectorExit(int flag);

template <typename... Args>
void InspectorPrintf(std::string_view format, const Args&... args) {
    InspectorWrite(Format(format, args...));
}

// The inspector's main routine, run as the FORMDUMP tool export or by the formdump program.
int FormdumpMain(int argc, char** argv);

}  // namespace pixmill
