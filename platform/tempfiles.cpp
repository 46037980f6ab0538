#include "platform/tempfiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

class PrivateDirectory {
public:
    PrivateDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pixmill.XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PrivateDirectory() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

const std::string& PrivateTempDirectory() {
    static PrivateDirectory directory;
    return directory.path();
}

unsigned TaskNumber() { return unsigned(getpid()) % 100000u; }

std::string TemporaryName(int digit) {
    const std::string& dir = PrivateTempDirectory();
    if (dir.empty()) return {};
    char leaf[16];
    std::snprintf(leaf, sizeof leaf, "O%d%05u.", ((digit % 10) + 10) % 10, TaskNumber());
    return dir + "/" + leaf;
}

}  // namespace platform
