/*
 * Finds the program's own path and keeps the console's log as a raw file descriptor, turning line
 * feeds into CR LF as text arrives. ModulePath reads /proc/self/exe unless a test override is set,
 * and LogPathBeside puts the log name in that directory. OpenBeside tries the program's directory
 * first and the current directory second.
 */
#include "console/console_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

namespace console {
namespace {

std::optional<std::string>& modulePathOverride() {
    static std::optional<std::string> path;
    return path;
}

// Raw writes, retried when interrupted; a failing write is dropped without a message.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string ModulePath() {
    if (modulePathOverride()) return *modulePathOverride();
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the returned length builds the string. A failure
    // gives an empty path, and OpenBeside then goes straight to the current directory.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

void SetModulePathForTesting(std::string path) { modulePathOverride() = std::move(path); }

std::string LogPathBeside(std::string_view programPath) {
    const std::size_t slash = programPath.rfind('/');
    // Without a slash the log name stands alone, which places the log in the current directory.
    std::string path(slash == std::string_view::npos ? std::string_view() : programPath.substr(0, slash + 1));
    return path + kLogFileName;
}

bool ConsoleLog::Open(const std::string& path) {
    // Closing first means a reopen never leaks the previous descriptor, and a failed open leaves
    // path_ empty.
    Close();
    // No symbolic link is followed: the current directory may be a shared one.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ >= 0) path_ = path;
    return fd_ >= 0;
}

bool ConsoleLog::OpenBeside(std::string_view programPath) {
    if (!programPath.empty() && Open(LogPathBeside(programPath))) return true;
    // An installed program usually lives in a directory the user cannot write to.
    return Open(kLogFileName);
}

void ConsoleLog::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

void ConsoleLog::Write(std::string_view text) {
    if (fd_ < 0) return;
    if (text.find('\n') == std::string_view::npos) {
        writeAll(fd_, text.data(), text.size());
        return;
    }
    std::size_t start = 0;
    // Each part, the last one included, gets CR LF, and empty parts are skipped: "ab\n\ncd" is
    // written as "ab\r\ncd\r\n". The <= lets a final part without a line feed be written.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            std::string part(text.substr(start, end - start));
            part += "\r\n";
            writeAll(fd_, part.data(), part.size());
        }
        start = end + 1;
    }
}

}  // namespace console
