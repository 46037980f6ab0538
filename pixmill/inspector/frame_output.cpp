// The inspector inside the library: its text and its exit go through the tool frame.
#include "pixmill/inspector/inspector_output.h"
#include "pixmill/runtime/frame.h"
#include "pixmill/runtime/output.h"

namespace pixmill {

void InspectorWrite(std::string_view text) {
    SendToOwner(text);  // dropped when no owner window is registered
    PumpMessages();
}

void InspectorExit(int flag) { WINEXIT(flag); }

}  // namespace pixmill
