// The program's own output and exit routines for the built-in inspector, and the exit point it
// runs in. Text goes straight into the console (no owner window, no library); an inspector
// exit ends only the call that is running.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace formdump {

// Text is shown only once the main window exists; before that (and after it is gone) it is
// dropped rather than opening a stray console.
void SetConsoleReady(bool ready);
bool ConsoleReady();

// Appends the text to the console, repaints it at once and dispatches the waiting messages.
void ConsolePrint(std::string_view text);

// Dispatches every waiting message of the task. A quit message ends the program: it is put
// back for the message loop and false is returned, here and from every later call.
bool DispatchWaiting();
bool QuitMet();

// Runs the inspector with that argument vector (entry 0 the program name) inside the exit
// point: 0 when it returned, 1 when its exit routine ended it (for whatever reason: the program
// does not tell a failed inspection from a successful one).
int RunInspector(const std::vector<std::string>& arguments);

// Forgets the readiness and a quit that was met (tests).
void ResetConsoleOutput();

}  // namespace formdump
