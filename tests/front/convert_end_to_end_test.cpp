// pixmill convert from every kind of input the shell takes into every output type, checked by
// what the identifying module makes of each result.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "peekhdr/peekhdr.h"
#include "pixmill/image/writers.h"
#include "tests/support/cli_runner.h"
#include "tests/support/png_jpeg_fixtures.h"
#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

namespace fs = std::filesystem;

// A small picture with smooth ramps and a few hard edges, and at most 40 colours so that
// colour-mapped outputs keep it exactly.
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

std::string writeRgb(const testing::TempDir& dir, const std::string& name, int width, int height) {
    const std::string path = dir.file(name);
    EXPECT_EQ(ImageWriteRgb888(path.c_str(), width, height, testPicture(width, height)), 0);
    return path;
}

// The input kind each output type gives, as identified; CLUT 8 and CLUT 7 outputs of a
// colour-mapped input that already fits are plain copies, so either CLUT kind may come back.
std::set<unsigned> expectedFormats(int outputType) {
    switch (outputType) {
    case 1: case 2: return {1001};
    case 3: return {1003};
    case 4: case 5: return {1002};
    case 6: return {1014};
    case 7: return {1013};
    case 8: case 9: return {1004, 1005};
    case 10: return {1006};
    case 12: return {1008};
    case 13: return {1009};
    case 14: return {1010};
    case 15: return {1011};
    case 16: return {1012};
    case 17: return {1016};
    default: return {};
    }
}

const char* extensionOf(int outputType) {
    static const char* const extensions[] = {"",    "888", "8",   "555", "D",   "PDY", "TGA", "TGA", "CL8",
                                             "CL7", "CL4", "CL3", "RL7", "RL3", "GIF", "PCX", "LBM", "PNG"};
    return extensions[outputType];
}

TEST(ConvertEndToEnd, EveryInputKindToEveryOutputType) {
    testing::TempDir dir;
    const std::string source = writeRgb(dir, "source.888", 32, 24);
    const std::string background = writeRgb(dir, "large.888", 64, 48);
    ASSERT_EQ(testing::RunCli("convert -t DYUV -o " + dir.file("background.D") + " " + background).status, 0);

    // The inputs: every kind the shell converts, made from the one RGB888 picture.
    std::map<std::string, int> inputKinds = {{"gif", 14}, {"pcx", 15}, {"lbm", 16}, {"tga", 6},
                                             {"vst", 7},  {"dyu", 4},  {"555", 3},  {"cl8", 8},
                                             {"cl7", 9},  {"rl7", 12}, {"png", 17}};
    std::vector<std::string> inputs = {source};
    const std::string jpeg = dir.file("photo.jpg");
    testing::WriteFileBytes(jpeg, testing::MakeJpeg(32, 24, true, false).file);
    inputs.push_back(jpeg);
    for (const auto& [stem, type] : inputKinds) {
        const std::string path = dir.file(stem + "." + extensionOf(type));
        const testing::CommandResult made =
            testing::RunCli("convert -t " + std::to_string(type) + " -o " + path + " " + source);
        ASSERT_EQ(made.status, 0) << stem << "\n" << made.output;
        inputs.push_back(path);
    }

    std::string inputList;
    for (const std::string& input : inputs) inputList += " " + input;
    for (int type = 1; type <= 17; ++type) {
        const fs::path outDir = dir.path() / ("out" + std::to_string(type));
        fs::create_directory(outDir);
        std::string command = "convert -t " + std::to_string(type) + " -o " + (outDir / "*.*").string() +
                              " --set ovlBackground=" + dir.file("background.D") + " --set cutWidth=16 --set cutHeight=8";
        const testing::CommandResult run = testing::RunCli(command + inputList);
        if (type == 11) {  // CLUT 3 has no route
            EXPECT_EQ(run.status, 1);
            continue;
        }
        EXPECT_EQ(run.status, 0) << "type " << type << "\n" << run.output;
        for (const std::string& input : inputs) {
            const std::string stem = fs::path(input).stem().string();
            const fs::path output = outDir / (stem + "." + extensionOf(type));
            const std::optional<InputInfo> info = IdentifyFile(output.c_str());
            ASSERT_TRUE(info) << "type " << type << " from " << input << " gave nothing readable";
            EXPECT_TRUE(expectedFormats(type).contains(info->format))
                << "type " << type << " from " << input << " gave " << info->format;
        }
    }
}

}  // namespace
}  // namespace pixmill
