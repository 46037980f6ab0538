// pixmill preview INPUT... [-o DIR]: what a player shows of each input, as a PNG.
//
// The preview of "photo.D" is "photo.D.png" (in DIR, by default the current directory), so the
// previews of one picture's several codings do not overwrite each other, and a preview never
// has its input's name.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/stdout_owner.h"
#include "cli/subcommands.h"
#include "peekhdr/peekhdr.h"
#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/front/preview.h"
#include "pixmill/runtime/command_line.h"

namespace pixmill::cli {
namespace {

// Returns everything after the last '/': "dir/photo.D" gives "photo.D", and a path without a slash
// is returned whole.
std::string leafOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The unique_ptr closes the file on the early returns. On success it is released and closed by
// hand so that fclose's result is checked, since buffered write errors can surface only at close.
bool writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "wb"), std::fclose);
    if (!file) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    return std::fclose(file.release()) == 0;
}

// Prints the input-to-output mapping and flushes it before any decoding, so it precedes whatever
// text the kit sends. SameFile is checked only after decoding succeeded and before anything is
// written.
bool previewOne(const std::string& input, const std::string& directory) {
    const std::string output = (directory.empty() ? std::string() : directory + "/") + leafOf(input) + ".png";
    std::printf("%s -> %s\n", input.c_str(), output.c_str());
    std::fflush(stdout);
    const std::optional<InputInfo> info = IdentifyFile(input.c_str());
    if (!info) {
        std::printf("preview: %s is not a picture the kit reads\n", input.c_str());
        return false;
    }
    RgbPicture picture;
    std::string reason;
    if (!PreviewPicture(input.c_str(), *info, picture, reason)) {
        std::printf("preview: %s: %s\n", input.c_str(), reason.c_str());
        return false;
    }
    if (SameFile(input.c_str(), output.c_str())) {
        std::printf("preview: %s would overwrite its input\n", output.c_str());
        return false;
    }
    const std::vector<std::uint8_t> png = EncodePngRgb(picture.width, picture.height, picture.rgb);
    if (png.empty() || !writeFile(output, png)) {
        std::printf("preview: cannot write %s\n", output.c_str());
        // Removes whatever part of the output was written, so a failed preview leaves no partial
        // PNG behind.
        std::remove(output.c_str());
        return false;
    }
    std::printf("%s: %d x %d\n", output.c_str(), picture.width, picture.height);
    return true;
}

}  // namespace

// -o may appear anywhere, and the last one wins. Any other '-' argument, or an -o with no value
// after it, clears the inputs and leads to the usage message with status 2.
int Preview(int argc, char** argv) {
    std::string directory;
    std::vector<std::string> inputs;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            directory = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            inputs.clear();
            break;
        } else {
            inputs.push_back(arg);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: pixmill preview INPUT... [-o DIR]\n");
        return 2;
    }
    StdoutOwner owner;
    bool ok = true;
    // previewOne is called before the && so that every input is still tried after one has failed.
    for (const std::string& input : inputs) ok = previewOne(input, directory) && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace pixmill::cli
