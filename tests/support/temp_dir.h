// A scratch directory per test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pixmill::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    // Copying is deleted because every copy's destructor would remove the same directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Only joins the name onto the directory path. No file is created.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace pixmill::testing
