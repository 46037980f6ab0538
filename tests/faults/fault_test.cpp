// What the tools and the batch conversion do when the system fails them: a full disk, an output
// directory they cannot write, a missing input, no usable temporary directory. Each run must
// fail with a message and status 1, leave no temporary or half-written file behind and leave
// every input as it was; a read-only input converts as any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "orbdesk/batch.h"
#include "pixmill/image/writers.h"
#include "platform/tempfiles.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::TempDir;

std::vector<std::uint8_t> testPicture(int width, int height) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgb.push_back(std::uint8_t((x * 8 / width) * 32));
            rgb.push_back(std::uint8_t((y * 5 / height) * 60));
            rgb.push_back(x < width / 2 ? 200 : 40);
        }
    return rgb;
}

struct Snapshot {
    std::vector<unsigned char> bytes;
    struct timespec mtime {};
};

Snapshot takeSnapshot(const std::string& path) {
    Snapshot s;
    s.bytes = testing::ReadFileBytes(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) s.mtime = info.st_mtim;
    return s;
}

std::vector<std::string> listing(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& name : names) all += name + " ";
    return all;
}

// The inputs, one per kind the tools read, made once and made read-only; every run checks
// afterwards that none of them changed.
class Inputs {
public:
    Inputs() {
        source_ = dir_.file("source.888");
        EXPECT_EQ(ImageWriteRgb888(source_.c_str(), 32, 24, testPicture(32, 24)), 0);
        const std::string large = dir_.file("large.888");
        EXPECT_EQ(ImageWriteRgb888(large.c_str(), 64, 48, testPicture(64, 48)), 0);
        paths_["888"] = source_;
        const std::map<std::string, int> kinds = {{"555", 3}, {"dyu", 4}, {"tga", 6}, {"vst", 7}, {"cl8", 8},
                                                  {"cl7", 9}, {"cl4", 10}, {"rl7", 12}, {"rl3", 13}, {"gif", 14}};
        for (const auto& [kind, type] : kinds) {
            const std::string path = dir_.file("input." + kind);
            const CommandResult made =
                testing::RunCli("convert -t " + std::to_string(type) + " -o " + path + " " + source_);
            EXPECT_EQ(made.status, 0) << kind << ": " << made.output;
            paths_[kind] = path;
        }
        paths_["back"] = dir_.file("back.dyu");
        EXPECT_EQ(testing::RunCli("convert -t 4 -o " + paths_["back"] + " " + large).status, 0);
        fs::remove(large);
        for (const auto& [kind, path] : paths_) {
            ::chmod(path.c_str(), 0444);
            snapshots_[path] = takeSnapshot(path);
        }
    }

    const std::string& path(const std::string& kind) const { return paths_.at(kind); }
    const std::string& directory() const { return dir_.path().native(); }

    void expectUnchanged(const std::string& context) const {
        for (const auto& [path, before] : snapshots_) {
            const Snapshot after = takeSnapshot(path);
            EXPECT_TRUE(after.bytes == before.bytes) << context << ": " << path << " changed or vanished";
            EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec) << context << ": " << path;
            EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec) << context << ": " << path;
        }
        EXPECT_EQ(listing(directory()).size(), snapshots_.size()) << context << ": " << joined(listing(directory()));
    }

private:
    TempDir dir_;
    std::string source_;
    std::map<std::string, std::string> paths_;
    std::map<std::string, Snapshot> snapshots_;
};

// A tool, the options it needs, and the kind of input it reads.
struct ToolCase {
    const char* tool;
    const char* options;  // "@CLUT@" and "@BACK@" stand for a CLUT file and a DYUV background
    const char* input;
};

const ToolCase kToolCases[] = {
    {"555torgb", "", "555"}, {"tgatorgb", "", "tga"},  {"rgbto555", "", "888"},
    {"rgbtocl", "-c=@CLUT@", "888"}, {"cltorgb", "", "cl8"}, {"rgbtotga", "", "888"},
    {"rgbtodyu", "", "888"}, {"dyutorgb", "", "dyu"},  {"visttocl", "", "vst"},
    {"cltovist", "", "cl8"}, {"dyucut", "-b=@BACK@ -x=0 -y=0", "888"}, {"rl3tocl4", "", "rl3"},
    {"cltorl7", "", "cl7"},  {"cl4torl3", "", "cl4"},  {"cltocl4", "", "cl8"},
    {"findclut", "", "888"}, {"rltocl", "", "rl7"},    {"rgbcut", "0 0 8 8", "888"},
    {"scalergb", "16 12", "888"},
};

// pixmill convert's output types, among them routes through temporaries (CLUT 4, Targa CLUT,
// the PC formats through rud_ad, PNG) and plain copies.
const int kOutputTypes[] = {1, 3, 4, 6, 7, 8, 10, 12, 13, 14, 15, 16, 17};

class Faults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { inputs_ = std::make_unique<Inputs>(); }
    static void TearDownTestSuite() { inputs_.reset(); }

    void SetUp() override {
        temporaries_ = dir_.file("tmp");
        output_ = dir_.file("out");
        fs::create_directory(temporaries_);
        fs::create_directory(output_);
    }

    // pixmill with its private temporary directory made under our own TMPDIR, so what it
    // leaves there can be seen.
    CommandResult run(const std::string& arguments, const std::string& tmpdir = {}) {
        return testing::RunCommand("TMPDIR=" + (tmpdir.empty() ? temporaries_ : tmpdir) + " " + PIXMILL_CLI + " " +
                                   arguments);
    }

    std::string toolCommand(const ToolCase& c, const std::string& source, const std::string& destination) const {
        std::string options = c.options;
        for (const auto& [token, kind] : {std::pair<std::string, std::string>{"@CLUT@", "cl8"}, {"@BACK@", "back"}}) {
            const std::size_t at = options.find(token);
            if (at != std::string::npos) options.replace(at, token.size(), inputs_->path(kind));
        }
        return std::string(c.tool) + " " + options + (options.empty() ? "" : " ") + source + " " + destination;
    }

    // What every faulty run must satisfy: status 1, a message that names the trouble (the
    // system's error text, one of the tools' own complaints, or the batch's list of failed
    // files), nothing left behind, inputs untouched.
    void expectCleanFailure(const CommandResult& result, const std::string& context) {
        EXPECT_EQ(result.status, 1) << context << ": " << result.output;
        static const char* const kPhrases[] = {"No space left on device", "File too large", "No such file or directory",
                                               "Not a directory", "Can't", "can't", "cannot", "Error",
                                               "errors occured while processing these files"};
        const bool named = std::any_of(std::begin(kPhrases), std::end(kPhrases), [&](const char* phrase) {
            return result.output.find(phrase) != std::string::npos;
        });
        EXPECT_TRUE(named) << context << ": no clear message in: " << result.output;
        expectTidy(context);
    }
    void expectTidy(const std::string& context) {
        EXPECT_TRUE(listing(temporaries_).empty()) << context << ": left " << joined(listing(temporaries_));
        inputs_->expectUnchanged(context);
    }

    // A device that takes no bytes. As root, /dev/full itself could be deleted by a faulty
    // clean-up, so a private node of the same device stands in for it.
    std::string fullDevice() {
        if (::geteuid() != 0) return "/dev/full";
        const std::string node = dir_.file("full");
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return {};
        return node;
    }
    void expectDeviceKept(const std::string& device, const std::string& context) {
        struct stat info {};
        EXPECT_EQ(::lstat(device.c_str(), &info), 0) << context << ": the device was removed";
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << context;
    }

    // A directory this process cannot create files in: a regular file where the directory
    // should be works for every user, root included.
    std::string unwritableDirectory() {
        const std::string blocker = dir_.file("not-a-directory");
        if (!fs::exists(blocker)) testing::WriteFileBytes(blocker, {'x'});
        return blocker;
    }

    static std::unique_ptr<Inputs> inputs_;
    TempDir dir_;
    std::string temporaries_;
    std::string output_;
};

std::unique_ptr<Inputs> Faults::inputs_;

TEST_F(Faults, ToolsConvertReadOnlyInputsAndLeaveThemAlone) {
    for (const ToolCase& c : kToolCases) {
        const std::string destination = output_ + "/" + c.tool + ".out";
        const CommandResult result = run(toolCommand(c, inputs_->path(c.input), destination));
        EXPECT_EQ(result.status, 0) << c.tool << ": " << result.output;
        EXPECT_TRUE(fs::exists(destination)) << c.tool;
        expectTidy(c.tool);
    }
}

TEST_F(Faults, ToolsOnAFullDisk) {
    const std::string device = fullDevice();
    if (device.empty()) GTEST_SKIP() << "no private full device can be made here";
    for (const ToolCase& c : kToolCases) {
        expectCleanFailure(run(toolCommand(c, inputs_->path(c.input), device)), c.tool);
        expectDeviceKept(device, c.tool);
    }
}

TEST_F(Faults, ToolsWithAnUnwritableOutputDirectory) {
    const std::string blocked = unwritableDirectory() + "/";
    for (const ToolCase& c : kToolCases) {
        expectCleanFailure(run(toolCommand(c, inputs_->path(c.input), blocked + "out")), c.tool);
        EXPECT_TRUE(listing(output_).empty()) << c.tool;
    }
}

TEST_F(Faults, ToolsWithAMissingInput) {
    const std::string missing = inputs_->directory() + "/missing";
    for (const ToolCase& c : kToolCases) {
        const std::string destination = output_ + "/" + c.tool + ".out";
        expectCleanFailure(run(toolCommand(c, missing, destination)), c.tool);
        EXPECT_TRUE(listing(output_).empty()) << c.tool << ": " << joined(listing(output_));
    }
    expectCleanFailure(run("formdump " + missing), "formdump");
    expectCleanFailure(run("rud_ad gif clut8 " + missing + ".gif"), "rud_ad");
}

TEST_F(Faults, ConvertOnAFullDisk) {
    const std::string device = fullDevice();
    if (device.empty()) GTEST_SKIP() << "no private full device can be made here";
    for (int type : kOutputTypes) {
        const std::string context = "type " + std::to_string(type);
        expectCleanFailure(run("convert -t " + std::to_string(type) + " -o " + device + " " + inputs_->path("888")),
                           context);
        expectDeviceKept(device, context);
    }
    // An input already in the output format is copied as it stands.
    expectCleanFailure(run("convert -t 8 -o " + device + " " + inputs_->path("cl8")), "copy");
    expectDeviceKept(device, "copy");
}

TEST_F(Faults, ConvertLogOnAFullDisk) {
    const std::string device = fullDevice();
    if (device.empty()) GTEST_SKIP() << "no private full device can be made here";
    const std::string destination = output_ + "/picture.D";
    const CommandResult result = run("convert -t 4 --log " + device + " -o " + destination + " " + inputs_->path("888"));
    expectCleanFailure(result, "log");
    EXPECT_NE(result.output.find("cannot write the log file"), std::string::npos) << result.output;
    expectDeviceKept(device, "log");
}

TEST_F(Faults, ConvertWithAnUnwritableOutputDirectory) {
    const std::string blocked = unwritableDirectory();
    for (int type : kOutputTypes) {
        const std::string context = "type " + std::to_string(type);
        expectCleanFailure(
            run("convert -t " + std::to_string(type) + " -o " + blocked + "/out " + inputs_->path("888")), context);
    }
    expectCleanFailure(run("convert -t 8 -o " + blocked + "/out " + inputs_->path("cl8")), "copy");
}

TEST_F(Faults, ConvertWithReadOnlyAndMissingInputs) {
    const std::string missing = inputs_->directory() + "/missing.888";
    for (int type : kOutputTypes) {
        const std::string context = "type " + std::to_string(type);
        const CommandResult good =
            run("convert -t " + std::to_string(type) + " -o " + output_ + "/good " + inputs_->path("888"));
        EXPECT_EQ(good.status, 0) << context << ": " << good.output;
        expectTidy(context);
        const CommandResult bad = run("convert -t " + std::to_string(type) + " -o " + output_ + "/bad " + missing);
        expectCleanFailure(bad, context + " missing");
        EXPECT_NE(bad.output.find(missing), std::string::npos) << bad.output;
        EXPECT_FALSE(fs::exists(output_ + "/bad")) << context;
    }
}

TEST_F(Faults, ConvertWithoutAUsableTemporaryDirectory) {
    const std::string absent = dir_.file("no-such-directory");
    for (int type : {4, 10, 14}) {
        const std::string context = "type " + std::to_string(type);
        const CommandResult result =
            run("convert -t " + std::to_string(type) + " -o " + output_ + "/out " + inputs_->path("888"), absent);
        expectCleanFailure(result, context);
        EXPECT_TRUE(listing(output_).empty()) << context << ": " << joined(listing(output_));
        EXPECT_FALSE(fs::exists(absent)) << context;
    }
}

// A real file system that fills up: a small tmpfs of our own (where this user may mount one).
// Unlike a device, the output here is a real file, created and then cut short: it must go.
class FullFilesystem : public Faults {
protected:
    static constexpr const char* kSize = "size=16k";  // four pages

    void SetUp() override {
        Faults::SetUp();
        mountPoint_ = dir_.file("small");
        fs::create_directory(mountPoint_);
        if (::mount("pixmill-test", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, kSize) != 0)
            GTEST_SKIP() << "cannot mount a small file system here";
        mounted_ = true;
        // A full-screen picture of noise: no output type codes it into what the file system holds.
        picture_ = dir_.file("screen.888");
        std::vector<std::uint8_t> noise(384 * 280 * 3);
        std::uint32_t state = 12345;
        for (std::uint8_t& byte : noise) byte = std::uint8_t((state = state * 1103515245u + 12345u) >> 16);
        ASSERT_EQ(ImageWriteRgb888(picture_.c_str(), 384, 280, noise), 0);
    }
    void TearDown() override {
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
        Faults::TearDown();
    }

    // Leaves the file system with no free page at all.
    void fill() {
        std::FILE* filler = std::fopen((mountPoint_ + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        std::fclose(filler);
    }

    std::vector<std::string> leftOnMount() const {
        std::vector<std::string> names = listing(mountPoint_);
        names.erase(std::remove(names.begin(), names.end(), "filler"), names.end());
        return names;
    }

    std::string mountPoint_, picture_;
    bool mounted_ = false;
};

TEST_F(FullFilesystem, ConvertRemovesTheOutputItCouldNotFinish) {
    for (int type : kOutputTypes) {
        const std::string context = "type " + std::to_string(type);
        const CommandResult result =
            run("convert -t " + std::to_string(type) + " -o " + mountPoint_ + "/out " + picture_);
        expectCleanFailure(result, context);
        EXPECT_TRUE(leftOnMount().empty()) << context << ": " << joined(leftOnMount());
    }
}

TEST_F(FullFilesystem, ToolsWritingToAFullFileSystemLeaveNothing) {
    fill();
    for (const ToolCase& c : kToolCases) {
        expectCleanFailure(run(toolCommand(c, inputs_->path(c.input), mountPoint_ + "/out")), c.tool);
        EXPECT_TRUE(leftOnMount().empty()) << c.tool << ": " << joined(leftOnMount());
    }
}

// Working files on the full file system: the conversion fails before any output is made.
TEST_F(FullFilesystem, ConvertWithTemporariesOnAFullFileSystem) {
    fill();
    for (int type : {4, 10, 14}) {
        const std::string context = "type " + std::to_string(type);
        const CommandResult result =
            run("convert -t " + std::to_string(type) + " -o " + output_ + "/out " + inputs_->path("888"), mountPoint_);
        EXPECT_EQ(result.status, 1) << context << ": " << result.output;
        EXPECT_TRUE(listing(output_).empty()) << context << ": " << joined(listing(output_));
        EXPECT_TRUE(leftOnMount().empty()) << context << ": " << joined(leftOnMount());
        inputs_->expectUnchanged(context);
    }
}

// The private directory removed while the process runs (a cleaner of /tmp): the next temporary
// goes into a new one and the batch still converts.
TEST_F(Faults, VanishedPrivateDirectoryIsMadeAgain) {
    const std::string before = platform::PrivateTempDirectory();
    ASSERT_FALSE(before.empty());
    fs::remove_all(before);
    const std::string name = platform::TemporaryName(3);
    ASSERT_FALSE(name.empty());
    const std::string after = platform::PrivateTempDirectory();
    EXPECT_TRUE(fs::is_directory(after));
    EXPECT_EQ(name.rfind(after + "/", 0), 0u) << name;

    fs::remove_all(after);
    BatchRequest request;
    request.names = {inputs_->path("888")};
    request.outputDirectory = output_ + "/";
    request.outputPattern = "*.CL4";
    request.outputType = 10;  // through a temporary CLUT 7 file
    const BatchOutcome outcome = RunBatch(request);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(joined(listing(output_)), "source.CL4 ");
    EXPECT_TRUE(listing(platform::PrivateTempDirectory()).empty()) << joined(listing(platform::PrivateTempDirectory()));
    inputs_->expectUnchanged("vanished");
}

// Removing a failed output never reaches through to what is not a regular file.
TEST_F(Faults, RemoveOwnFileKeepsDevicesAndLinks) {
    const std::string regular = dir_.file("regular");
    testing::WriteFileBytes(regular, {'a'});
    const std::string link = dir_.file("link");
    fs::create_symlink(regular, link);
    platform::RemoveOwnFile(link);
    EXPECT_TRUE(fs::is_symlink(link));
    platform::RemoveOwnFile(regular);
    EXPECT_FALSE(fs::exists(regular));
    const std::string device = fullDevice();
    if (device.empty()) return;
    platform::RemoveOwnFile(device);
    expectDeviceKept(device, "RemoveOwnFile");
}

}  // namespace
}  // namespace pixmill
