// The shell console's log file "rarozizi.log": every text the console receives, with CR LF line
// ends, rewritten from empty at every start of the program.
#pragma once

#include <string>
#include <string_view>

namespace console {

inline constexpr const char* kLogFileName = "rarozizi.log";

// The program's own file name (the stand-in for the module file name): /proc/self/exe, or what
// SetModulePathForTesting gave.
std::string ModulePath();
void SetModulePathForTesting(std::string path);

// The log path beside a program: its directory (everything up to the last '/') + the log name.
std::string LogPathBeside(std::string_view programPath);

class ConsoleLog {
public:
    ConsoleLog() = default;
    ~ConsoleLog() { Close(); }
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    // Opens (creates or empties) the log beside the program; when that directory takes no
    // file, the log goes to the current directory instead. False when neither opens: texts are
    // then still shown, and the log stays missing.
    bool OpenBeside(std::string_view programPath);
    bool Open(const std::string& path);
    void Close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // A text holding line feeds is written as its non-empty parts, each followed by CR LF;
    // a text without one is written as it stands, so the next text continues its line.
    void Write(std::string_view text);

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace console
