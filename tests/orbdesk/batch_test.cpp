// The shell's batch loop: output naming, the per-file text, same-format copies and the final
// report.
#include "orbdesk/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pixmill/image/writers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

namespace fs = std::filesystem;

// Each case sets the file list, the pattern and the remembered extension. The output directory
// "out/" is prefixed to the computed name exactly as given.
TEST(OutputPathFor, FollowsTheShellsNamingRules) {
    struct Case {
        std::vector<std::string> names;
        std::string pattern, remembered, name, expected;
    };
    const Case cases[] = {
        {{"SUN.TGA"}, "OUT.D", "", "SUN.TGA", "out/OUT.D"},           // one file: the pattern as it stands
        {{"A.TGA", "B.TGA"}, "OUT.D", "", "A.TGA", "out/A.D"},         // several: the input's name, the extension
        {{"A.TGA"}, "*.*", "CL4", "A.TGA", "out/A.CL4"},               // wildcard extension: the remembered one
        {{"A.TGA"}, "*.D", "CL4", "A.TGA", "out/A.D"},
        {{"A.B.TGA"}, "*.D", "", "A.B.TGA", "out/A.B.D"},              // cut at the last "."
        {{"NODOT"}, "X?", "RL7", "NODOT", "out/NODOT.RL7"},            // no "." in the pattern
    };
    for (const Case& c : cases) {
        BatchRequest request;
        request.names = c.names;
        request.outputDirectory = "out/";
        request.outputPattern = c.pattern;
        request.rememberedExtension = c.remembered;
        EXPECT_EQ(OutputPathFor(request, c.name), c.expected) << c.pattern << " " << c.name;
    }
}

// Each test gets a fresh temporary tree. in/ holds good.888, an 8 by 4 RGB888 picture with every
// byte 90, and junk.txt, four text bytes that are not an image; capture holds the text the batch
// prints.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir.path() / "in");
        fs::create_directory(dir.path() / "out");
        std::vector<std::uint8_t> rgb(8 * 4 * 3, 90);
        ASSERT_EQ(ImageWriteRgb888(dir.file("in/good.888").c_str(), 8, 4, rgb), 0);
        testing::WriteFileBytes(dir.file("in/junk.txt"), {'n', 'o', 'p', 'e'});
    }
    // Builds a request over in/ and out/ with the pattern "*.*", so each output takes its input's
    // name with the given extension, as in the naming cases above.
    BatchRequest request(std::vector<std::string> names, int outputType, const char* extension) const {
        BatchRequest r;
        r.inputDirectory = dir.file("in") + "/";
        r.outputDirectory = dir.file("out") + "/";
        r.names = std::move(names);
        r.outputPattern = "*.*";
        r.rememberedExtension = extension;
        r.outputType = outputType;
        return r;
    }
    testing::ToolCapture capture;
    testing::TempDir dir;
};

TEST_F(BatchTest, AnUnidentifiedFileShowsOnlyItsArrowAndIsListed) {
    const BatchOutcome outcome = RunBatch(request({"junk.txt", "good.888"}, 1, "888"));
    ASSERT_EQ(outcome.failed, std::vector<std::string>{dir.file("in/junk.txt")});
    // Each file prints a blank line and its "in -> out" arrow, and the unidentified file prints
    // nothing more. The failures follow the final Done! under their own heading.
    const std::string expected = "\n" + dir.file("in/junk.txt") + " -> " + dir.file("out/junk.888") + "\n" +  //
                                 "\n" + dir.file("in/good.888") + " -> " + dir.file("out/good.888") + "\n" +  //
                                 "\n\nDone!\n\n" + "\n\nerrors occured while processing these files\n\n" +
                                 dir.file("in/junk.txt") + "\n";
    EXPECT_EQ(capture.text(), expected);
    // The RGB888 input already had the output format: copied byte for byte, no tool ran.
    EXPECT_EQ(testing::ReadFileBytes(dir.file("out/good.888")), testing::ReadFileBytes(dir.file("in/good.888")));
}

TEST_F(BatchTest, WhenEverythingSucceedsTheReportIsOnlyDone) {
    const BatchOutcome outcome = RunBatch(request({"good.888"}, 4, "D"));
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_TRUE(fs::exists(dir.file("out/good.D")));
    // Only the tail is checked: the per-file text must end with the tool's last message, and the
    // report must hold no failure list.
    EXPECT_TRUE(capture.text().ends_with("writing dyuv image...\n\n\nDone!\n\n")) << capture.text();
}

TEST_F(BatchTest, ASameFormatFileOntoItselfIsLeftAlone) {
    BatchRequest r = request({"good.888"}, 1, "888");
    // The extra "/./" makes the output path differ as a string while still naming the input file.
    // The batch must report no failure and leave the file's bytes unchanged.
    r.outputDirectory = dir.file("in") + "/./";  // the same file under another spelling
    const std::vector<unsigned char> before = testing::ReadFileBytes(dir.file("in/good.888"));
    EXPECT_TRUE(RunBatch(r).failed.empty());
    EXPECT_EQ(testing::ReadFileBytes(dir.file("in/good.888")), before);
}

TEST_F(BatchTest, AStopAskedForDuringAFileEndsTheLoopAfterIt) {
    BatchRequest r = request({"good.888", "junk.txt", "good.888"}, 4, "D");
    int asked = 0;
    // The stop callback answers yes on its first call. asked staying at 1 shows it is consulted
    // once, after the first file, and the remaining names are never begun.
    r.stopRequested = [&asked] { return ++asked == 1; };
    const BatchOutcome outcome = RunBatch(r);
    EXPECT_TRUE(outcome.quitRequested);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(outcome.failed.empty());  // junk.txt was never begun
    EXPECT_TRUE(fs::exists(dir.file("out/good.D")));
    EXPECT_EQ(capture.text().find("junk.txt"), std::string::npos);
    EXPECT_TRUE(capture.text().ends_with("\n\nDone!\n\n"));
}

// What a shell previews after a batch: the output of the last file that converted.
TEST_F(BatchTest, TheOutcomeNamesTheLastOutputWritten) {
    const BatchOutcome outcome = RunBatch(request({"good.888", "junk.txt"}, 17, "PNG"));
    EXPECT_EQ(outcome.failed, std::vector<std::string>{dir.file("in/junk.txt")});
    // lastWritten keeps the earlier success even though a later file failed; when nothing succeeds
    // it stays empty.
    EXPECT_EQ(outcome.lastWritten, dir.file("out/good.PNG"));
    EXPECT_TRUE(fs::exists(outcome.lastWritten));
    EXPECT_EQ(RunBatch(request({"junk.txt"}, 17, "PNG")).lastWritten, "");
}

}  // namespace
}  // namespace pixmill
