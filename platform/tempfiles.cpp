/*
 * Keeps one private temporary directory per process. It is made by mkdtemp under $TMPDIR or /tmp
 * on the first call of PrivateTempDirectory, and removed with its contents when the static is
 * destroyed at normal exit. path() checks it on every call and makes a new one if it is gone.
 * TemporaryName builds its names inside it, and RemoveOwnFile unlinks only regular files.
 */
#include "platform/tempfiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

class PrivateDirectory {
public:
    PrivateDirectory() { create(); }
    ~PrivateDirectory() { removeAll(); }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // The directory, made anew when it vanished (a cleaner of /tmp, a user): the old name is
    // not reused, since another process may have taken it since.
    const std::string& path() {
        struct stat info;
        // lstat does not follow links, so a symlink put in the directory's place counts as
        // vanished; an empty path from a failed create is not retried.
        if (!path_.empty() && (::lstat(path_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
            removeAll();
            create();
        }
        return path_;
    }

private:
    void create() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pixmill.XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    void removeAll() {
        if (path_.empty()) return;
        struct stat info;
        std::error_code ignored;
        if (::lstat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }

    std::string path_;
};

}  // namespace

const std::string& PrivateTempDirectory() {
    static PrivateDirectory directory;
    return directory.path();
}

void RemoveOwnFile(const std::string& path) {
    struct stat info;
    if (!path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

unsigned TaskNumber() { return unsigned(getpid()) % 100000u; }

std::string TemporaryName(int digit) {
    const std::string& dir = PrivateTempDirectory();
    if (dir.empty()) return {};
    char leaf[16];
    // ((digit % 10) + 10) % 10 maps -3 to 7; "O7" plus five digits and "." needs 9 of the 16
    // bytes.
    std::snprintf(leaf, sizeof leaf, "O%d%05u.", ((digit % 10) + 10) % 10, TaskNumber());
    return dir + "/" + leaf;
}

}  // namespace platform
