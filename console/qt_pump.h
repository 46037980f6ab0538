// Lets Qt paint and take input whenever the platform pump looks at its queue, so a program's
// windows stay alive while a conversion tool runs, and an idle GetMessage loop sleeps in Qt's
// event wait instead of spinning.
#pragma once

namespace console {

void InstallQtHostHook();

}  // namespace console
