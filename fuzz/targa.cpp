// Arbitrary bytes as a Targa file, read by both Targa readers: tgatorgb (true colour, plain and
// run-length) and visttocl (colour-mapped). The bytes go through a file in a private directory,
// so the tools' own file handling is covered too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pixmill/runtime/export_table.h"

namespace {

char g_directory[64];

void RemoveDirectory() { std::filesystem::remove_all(g_directory); }

const std::string& Directory() {
    static const std::string directory = [] {
        // Memory-backed when there is such a place: the files are rewritten on every run.
        char shm[] = "/dev/shm/pixmill-fuzz-targa-XXXXXX";
        char tmp[] = "/tmp/pixmill-fuzz-targa-XXXXXX";
        const char* made = mkdtemp(shm);
        if (!made) made = mkdtemp(tmp);
        if (!made) std::abort();
        std::snprintf(g_directory, sizeof g_directory, "%s", made);
        std::atexit(RemoveDirectory);
        return std::string(made);
    }();
    return directory;
}

void Run(const char* tool, const std::string& command) {
    std::string writable = command;
    pixmill::CallTool(*pixmill::FindTool(tool), writable.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source = Directory() + "/in.tga";
    const std::string rgb = Directory() + "/out.rgb";
    const std::string clut = Directory() + "/out.cl";
    // New files each time: cutting a written file to length 0 makes some file systems flush it.
    for (const std::string* name : {&source, &rgb, &clut}) std::remove(name->c_str());
    std::FILE* file = std::fopen(source.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    Run("tgatorgb", source + " " + rgb);
    Run("visttocl", source + " " + clut);
    return 0;
}
