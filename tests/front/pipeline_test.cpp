// The conversion routes, with the tools replaced by a recorder that writes each step's output
// file, so the chains, titles, logs and clean-up are seen on their own.
#include "pixmill/front/pipeline.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/tempfiles.h"
#include "pixmill/front/options.h"
#include "pixmill/image/writers.h"
#include "pixmill/pixmill.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

namespace fs = std::filesystem;

// One tool invocation as the recorder saw it: the export name the pipeline asked for and the full
// argument string it built.
struct Call {
    std::string exportName;
    std::string command;
};

// Each test runs CONVERT_IN or CONVERT_OUT in a temporary directory with the tool runner replaced
// by fakeTool, then checks the recorded calls, the captured title text, the files left behind and
// the private temporary directory.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called both here and in TearDown, bracketing each test, since several tests change
        // Options() directly.
        RestoreLoadValues();
        // Every tool the pipeline runs goes to fakeTool instead; TearDown clears the runner again
        // with nullptr.
        SetToolRunner([this](const char* exportName, char* command) { return fakeTool(exportName, command); });
        input = dir.file("input.pic");
        // The working name ends in a dot, so fakeTool's CONVERT suffixes give names such as
        // work.888 and work.CL8.
        working = dir.file("work.");
        output = dir.file("out.res");
        // The input holds 'i','n' while every tool result holds 'o','k', so a test can tell a copy
        // of the input from a tool's output.
        testing::WriteFileBytes(input, {'i', 'n'});
    }
    void TearDown() override {
        SetToolRunner(nullptr);
        RestoreLoadValues();
    }

    // Writes the file a tool would write: the last word of the command, or for rud_ad the
    // name it derives from its one file.
    std::int16_t fakeTool(const char* exportName, char* command) {
        calls.push_back({exportName, command});
        // A name in failing makes the step return -1 without writing any file, as a failed tool
        // would.
        if (failing.contains(exportName)) return -1;
        const std::string text = command;
        // The last space-separated word is taken as the output path; with no space, npos + 1 wraps
        // to 0 and the whole command is taken.
        const std::string last = text.substr(text.find_last_of(' ') + 1);
        std::string result = last;
        if (std::string(exportName) == "CONVERT") {
            // kind is the word between the first and last spaces: for "gif clut8 /d/work." it is
            // "clut8", so the file written is /d/work.CL8 rather than the path named.
            const std::string kind = text.substr(text.find(' ') + 1, text.find_last_of(' ') - text.find(' ') - 1);
            // Any other kind replaces the extension after the last slash with the kind in
            // capitals: "/d/out.res" with kind "gif" becomes "/d/out.GIF"; with no dot the
            // capitalised kind is appended after a new dot.
            if (kind == "rgb888") result = last + "888";
            else if (kind == "clut8") result = last + "CL8";
            else result = last.substr(0, last.find('.', last.find_last_of('/'))) + "." + upper(kind);
        }
        testing::WriteFileBytes(result, {'o', 'k'});
        return 0;
    }

    // The cast to unsigned char keeps toupper defined for bytes above 127.
    static std::string upper(std::string text) {
        for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    // The export names in call order, so a whole chain can be compared with one EXPECT_EQ.
    std::vector<std::string> exportsCalled() const {
        std::vector<std::string> names;
        for (const Call& call : calls) names.push_back(call.exportName);
        return names;
    }
    // Splits the last conversion log into CRLF-ended lines and returns the word starting after the
    // 24-character stamp and its one separator; a trailing fragment without CRLF is not counted.
    std::vector<std::string> logLabels() const {
        std::vector<std::string> labels;
        const std::string log = LastConversionLog().text();
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = log.find("\r\n", at);
            if (end == std::string::npos) break;
            const std::string line = log.substr(at, end - at);
            // At least 26 characters, so substr at 25 cannot throw and a label character follows
            // the stamp.
            EXPECT_GE(line.size(), 26u);
            labels.push_back(line.substr(25, line.find(' ', 25) - 25));  // after the 24-character stamp
            at = end + 2;
        }
        return labels;
    }
    // Counts every entry in the private temporary directory; the route tests expect zero, showing
    // that intermediates were deleted.
    static std::size_t temporaryFilesLeft() {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(platform::PrivateTempDirectory())) {
            (void)entry;
            ++count;
        }
        return count;
    }
    // Only format and colours are set; every other InputInfo field stays zero.
    InputInfo info(InputFormat format, unsigned colours) const {
        InputInfo i{};
        i.format = std::uint16_t(format);
        i.colours = std::uint16_t(colours);
        return i;
    }

    testing::ToolCapture capture;
    testing::TempDir dir;
    std::string input, working, output;
    std::vector<Call> calls;
    std::set<std::string> failing;
};

TEST_F(PipelineTest, ConvertInRoutesEveryInputFormat) {
    struct Case {
        InputFormat format;
        unsigned colours;
        int outputType;
        const char* title;
        std::vector<std::string> exports;
        bool clut;
    };
    // Each row: input format, colour count, output type, expected title, tool chain, and whether
    // the result is still colour mapped. For example a CLUT8 image with 100 colours for type 9
    // needs no tool and stays CLUT, while one with 200 colours goes through CLTORGB and comes out
    // RGB 888.
    const Case cases[] = {
        {InputFormat::Rgb888Image, 0, 4, "", {}, false},
        {InputFormat::DyuvImage, 0, 4, "DYUV to RGB 888\n", {"DYUTORGB"}, false},
        {InputFormat::Rgb555Image, 0, 4, "RGB 555 to RGB 888\n", {"R555TORGB"}, false},
        {InputFormat::Clut8Image, 100, 9, "", {}, true},
        {InputFormat::Clut8Image, 200, 9, "CLUT8 to RGB 888\n", {"CLTORGB"}, false},
        {InputFormat::Clut7Image, 200, 4, "CLUT7 to RGB 888\n", {"CLTORGB"}, false},
        {InputFormat::Rl7Image, 128, 12, "RL7 to CLUT\n", {"RLTOCL"}, true},
        {InputFormat::Rl7Image, 128, 4, "RL7 to RGB 888\n", {"RLTOCL", "CLTORGB"}, false},
        {InputFormat::Gif, 256, 8, "GIF to CLUT\n", {"CONVERT"}, true},
        {InputFormat::Gif, 256, 4, "GIF to RGB 888\n", {"CONVERT"}, false},
        {InputFormat::Pcx, 16, 14, "PCX to CLUT\n", {"CONVERT"}, true},
        {InputFormat::Ilbm, 256, 9, "LBM to RGB 888\n", {"CONVERT"}, false},
        {InputFormat::TargaColourMapped, 200, 7, "Targa CLUT to CLUT\n", {"VISTTOCL"}, true},
        {InputFormat::TargaColourMapped, 200, 6, "Targa CLUT to RGB 888\n", {"VISTTOCL", "CLTORGB"}, false},
        {InputFormat::TargaTrueColour, 0, 4, "Targa to RGB 888\n", {"TGATORGB"}, false},
        {InputFormat::Png, 16, 8, "PNG to RGB 888\n", {"PNGTORGB"}, false},  // always expanded
        {InputFormat::Gif, 256, 17, "GIF to CLUT\n", {"CONVERT"}, true},      // a palette PNG follows
        {InputFormat::Clut7Image, 128, 17, "", {}, true},
        {InputFormat::Jpeg, 0, 4, "JPEG to RGB 888\n", {"JPGTORGB"}, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        capture.clear();
        // Removing the working file first lets the exists check below prove that this case wrote
        // it.
        fs::remove(working);
        SET_OPTION_STRUCTURE(std::int16_t(c.outputType));  // as picking the format does
        // The outputs start at 9 so the checks prove CONVERT_IN wrote 1 into each.
        std::int16_t supported = 9, result = 9, clut = 0;
        const InputInfo i = info(c.format, c.colours);
        CONVERT_IN(input.c_str(), working.c_str(), &supported, &result, &clut, &i, std::int16_t(c.outputType));
        // Failures are tagged with format code and colour count, since several rows share a
        // format.
        const std::string what = std::to_string(unsigned(c.format)) + "/" + std::to_string(c.colours);
        EXPECT_EQ(supported, 1) << what;
        EXPECT_EQ(result, 1) << what;
        EXPECT_EQ(clut, c.clut ? 1 : 0) << what;
        EXPECT_EQ(capture.text(), c.title) << what;
        EXPECT_EQ(exportsCalled(), c.exports) << what;
        EXPECT_TRUE(fs::exists(working)) << what;
        EXPECT_EQ(temporaryFilesLeft(), 0u) << what;
    }
}

TEST_F(PipelineTest, RudadInputStepRenamesItsResultAndDropsTheCopy) {
    std::int16_t supported = 0, result = 0, clut = 0;
    const InputInfo i = info(InputFormat::Gif, 16);
    CONVERT_IN(input.c_str(), working.c_str(), &supported, &result, &clut, &i, 8);
    ASSERT_EQ(calls.size(), 1u);
    // The command names source kind, target kind and the working name; the tool writes working +
    // "CL8", and afterwards that result must sit under the working name with no CL8 file left.
    EXPECT_EQ(calls[0].command, "gif clut8 " + working);
    EXPECT_EQ(testing::ReadFileBytes(working), (std::vector<unsigned char>{'o', 'k'}));  // the result, not the copy
    EXPECT_FALSE(fs::exists(working + "CL8"));
}

TEST_F(PipelineTest, UnsupportedInputsSayWhyAndWriteNothing) {
    // Format codes paired with the title each one produces; 999 gets the generic message.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {1006, "CLUT4 input not currently supported\n"}, {1007, "CLUT3 input not currently supported\n"},
        {1009, "RL3 input not currently supported\n"},   {1015, "PLTE input not currently supported\n"},
        {999, "not valid input file\n"},
    };
    for (const auto& [code, title] : cases) {
        capture.clear();
        std::int16_t supported = 9, result = 9, clut = 0;
        InputInfo i{};
        i.format = code;
        CONVERT_IN(input.c_str(), working.c_str(), &supported, &result, &clut, &i, 4);
        EXPECT_EQ(supported, 0) << code;
        EXPECT_EQ(result, 0) << code;
        EXPECT_EQ(capture.text(), title);
        // No route means no copy either: the working file must not appear.
        EXPECT_FALSE(fs::exists(working));
    }
}

TEST_F(PipelineTest, ConvertOutRoutesEveryOutputType) {
    struct Case {
        int type;
        bool clut;
        const char* title;
        std::vector<std::string> exports;
    };
    // Each row: output type, whether the working file is colour mapped, expected title and chain.
    // RGB input gets FINDCLUT first where a colour map is needed: type 7 runs CLTOVIST alone for
    // CLUT input but FINDCLUT then CLTOVIST for RGB. Titles for types 14 to 16 have no trailing
    // newline.
    const Case cases[] = {
        {1, false, "", {}},
        {2, false, "RGB cut\n", {"RGBCUT"}},
        {3, false, "RGB888 to RGB555\n", {"RGBTO555"}},
        {4, false, "RGB888 to DYUV\n", {"RGBTODYU"}},
        {5, false, "DYUV cut\n", {"DYUCUT"}},
        {6, false, "RGB888 to Targa RGB\n", {"RGBTOTGA"}},
        {7, true, "CL to Targa CLUT\n", {"CLTOVIST"}},
        {7, false, "RGB888 to Targa CLUT\n", {"FINDCLUT", "CLTOVIST"}},
        {8, true, "", {}},
        {8, false, "Find CLUT\n", {"FINDCLUT"}},
        {9, true, "", {}},
        {10, true, "CL to CL4\n", {"CLTOCL4"}},
        {10, false, "Find CLUT4\n", {"FINDCLUT", "CLTOCL4"}},
        {12, true, "CL to RL7\n", {"CLTORL7"}},
        {12, false, "Find RL7\n", {"FINDCLUT", "CLTORL7"}},
        {13, true, "CLUT to CL4\n", {"CLTOCL4", "CL4TORL3"}},
        {13, false, "RGB888 to CL4\n", {"FINDCLUT", "CLTOCL4", "CL4TORL3"}},
        {14, true, "CLUT to GIF", {"CONVERT"}},
        {15, false, "RGB888 to PCX", {"FINDCLUT", "CONVERT"}},
        {16, true, "CLUT to LBM", {"CONVERT"}},
        {17, false, "RGB888 to PNG\n", {"RGBTOPNG"}},
        {17, true, "CLUT to PNG\n", {"RGBTOPNG"}},
    };
    // Written once and reused, because CONVERT_OUT leaves the working file in place for every
    // type.
    testing::WriteFileBytes(working, {'w'});
    for (const Case& c : cases) {
        calls.clear();
        capture.clear();
        // Removing the output first lets the exists check prove this case produced it.
        fs::remove(output);
        std::int16_t result = 9;
        CONVERT_OUT(working.c_str(), output.c_str(), std::int16_t(c.type), &result, c.clut ? 1 : 0);
        const std::string what = std::to_string(c.type) + (c.clut ? " clut" : " rgb");
        EXPECT_EQ(result, 1) << what;
        EXPECT_EQ(capture.text(), c.title) << what;
        EXPECT_EQ(exportsCalled(), c.exports) << what;
        EXPECT_TRUE(fs::exists(output)) << what;
        EXPECT_TRUE(fs::exists(working)) << what;  // the caller deletes it
        EXPECT_EQ(temporaryFilesLeft(), 0u) << what;
    }
}

TEST_F(PipelineTest, CommandsCarryTheCurrentOptions) {
    testing::WriteFileBytes(working, {'w'});
    // Options() is changed in place, and the changes stay in force for the later calls in this
    // test.
    ConversionOptions& o = Options();
    o.dyuvEachLine = 1, o.dyuvCcir = 1, o.dyuvY = 20;
    std::int16_t result = 0;
    CONVERT_OUT(working.c_str(), output.c_str(), 4, &result, 0);
    ASSERT_EQ(calls.size(), 1u);
    // With the three DYUV settings changed, type 4's command carries -y20 from dyuvY among its
    // flags, followed by source and target.
    EXPECT_EQ(calls[0].command, "-h -l -c -y20 -u128 -v128 " + working + " " + output);

    calls.clear();
    o.clutMethod = 3, o.clutSize = 200;
    CONVERT_OUT(working.c_str(), output.c_str(), 8, &result, 0);
    ASSERT_EQ(calls.size(), 1u);
    // clutMethod 3 and clutSize 200 appear as -d3 and -c200 in type 8's FINDCLUT command.
    EXPECT_EQ(calls[0].command, "-v -8 -h0 -c200 -z0 -d3 -r8 " + working + " " + output);

    calls.clear();
    o.clutUseFile = 1, o.clutFile = "my.cl8", o.clutElimFirst = 0, o.clutElimLast = 10, o.clutForce8 = 1;
    CONVERT_OUT(working.c_str(), output.c_str(), 8, &result, 0);
    ASSERT_EQ(calls.size(), 1u);
    // Once clutUseFile is set the command takes the file form: -c= names the table, -e= carries
    // the first and last entries 0 and 10, and -c200 and -d3 no longer appear.
    EXPECT_EQ(calls[0].command, "-c=my.cl8 -e=0,10 -h=0 -8 " + working + " " + output);

    calls.clear();
    o.rl7ShortRuns = 1, o.rl7Transparent = 5;
    CONVERT_OUT(working.c_str(), output.c_str(), 12, &result, 1);
    ASSERT_EQ(calls.size(), 1u);
    // Type 12 on CLUT input runs CLTORL7 alone; rl7ShortRuns and rl7Transparent 5 give -s and -t5.
    EXPECT_EQ(calls[0].command, "-s -t5 -h0 -v0 " + working + " " + output);
}

TEST_F(PipelineTest, AFailingStepLeavesNeitherOutputNorTemporaries) {
    testing::WriteFileBytes(working, {'w'});
    // CL4TORL3 is the last of type 13's three steps, so FINDCLUT and CLTOCL4 have already written
    // intermediates; these must be gone and no output made.
    failing = {"CL4TORL3"};
    std::int16_t result = 9;
    CONVERT_OUT(working.c_str(), output.c_str(), 13, &result, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(exportsCalled(), (std::vector<std::string>{"FINDCLUT", "CLTOCL4", "CL4TORL3"}));
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(temporaryFilesLeft(), 0u);

    calls.clear();
    failing = {"FINDCLUT"};
    // For type 7 on RGB input the first step, FINDCLUT, fails instead.
    CONVERT_OUT(working.c_str(), output.c_str(), 7, &result, 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(exportsCalled(), std::vector<std::string>{"FINDCLUT"});  // the second step never runs
    EXPECT_EQ(temporaryFilesLeft(), 0u);
}

TEST_F(PipelineTest, LogHoldsOneTimeStampedLinePerCommand) {
    testing::WriteFileBytes(working, {'w'});
    std::int16_t result = 0;
    const char* log = CONVERT_OUT(working.c_str(), output.c_str(), 13, &result, 0);
    // Labels are the log's own step names and differ in case from the export names, e.g. CLtoCL4
    // for CLTOCL4.
    EXPECT_EQ(logLabels(), (std::vector<std::string>{"FINDCLUT", "CLtoCL4", "Cl4toRL3"}));
    // A pointer comparison: CONVERT_OUT returns the log's own buffer.
    EXPECT_EQ(log, LastConversionLog().text());

    CONVERT_OUT(working.c_str(), output.c_str(), 11, &result, 0);  // not supported: no lines
    EXPECT_EQ(result, 0);
    // An unsupported type leaves an empty log, not the previous run's lines.
    EXPECT_STREQ(LastConversionLog().text(), "");
}

TEST_F(PipelineTest, ScalingExpandsColourMappedInputsAndCleansUp) {
    // With scaling on, colour-mapped input is expanded to RGB even for the CLUT output type 8, so
    // clut comes back 0.
    Options().scaleOn = 1;
    std::int16_t supported = 0, result = 0, clut = 0;
    const InputInfo i = info(InputFormat::Clut8Image, 16);
    CONVERT_IN(input.c_str(), working.c_str(), &supported, &result, &clut, &i, 8);
    EXPECT_EQ(exportsCalled(), std::vector<std::string>{"CLTORGB"});
    EXPECT_EQ(clut, 0);

    calls.clear();
    capture.clear();
    CONVERT_OUT(working.c_str(), output.c_str(), 11, &result, 0);
    EXPECT_EQ(result, 0);
    // SCALERGB runs before the output type is checked, so the log holds its line although type 11
    // fails, and its temporary file is still removed.
    EXPECT_EQ(capture.text(), "Scale file\noutput not supported");
    EXPECT_EQ(logLabels(), std::vector<std::string>{"SCALERGB"});
    EXPECT_EQ(temporaryFilesLeft(), 0u);

    failing = {"SCALERGB"};
    // When scaling fails CONVERT_OUT returns nullptr instead of the log.
    EXPECT_EQ(CONVERT_OUT(working.c_str(), output.c_str(), 4, &result, 0), nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(temporaryFilesLeft(), 0u);
}

TEST_F(PipelineTest, OverlongCommandsAreRefusedNotCut) {
    // A 240-character file name pushes the command past the length the pipeline accepts, so the
    // run must fail before any tool is called.
    const std::string longName = dir.file(std::string(240, 'n'));
    testing::WriteFileBytes(working, {'w'});
    std::int16_t result = 9;
    CONVERT_OUT(working.c_str(), longName.c_str(), 4, &result, 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(capture.text().find("command too long"), std::string::npos);
}

TEST(TemporaryNames, TheEleventhRepeatsTheFirstDigit) {
    std::vector<std::string> names;
    // Of eleven names the first ten all differ and the eleventh equals the first, so names cycle
    // every ten.
    for (int i = 0; i < 11; ++i) names.push_back(NextTemporaryName());
    EXPECT_EQ(names[10], names[0]);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 10).size(), 10u);
}

TEST(ConversionLogBuffer, StaysZeroTerminatedWhenFull) {
    ConversionLog log;
    // Forty entries of a label plus 60 characters overflow kBytes; size stops at kBytes - 1 and
    // strlen matches it, so the terminator survives.
    for (int i = 0; i < 40; ++i) log.append("Label", std::string(60, 'x'));
    EXPECT_EQ(log.size(), ConversionLog::kBytes - 1);
    EXPECT_EQ(std::string(log.text()).size(), log.size());
}

}  // namespace
}  // namespace pixmill

namespace pixmill {
namespace {

TEST(MakeStamp, StampsAnyInputThroughAWorkingFileItRemoves) {
    testing::TempDir dir;
    const std::string picture = dir.file("pic.888");
    // A 192 by 140 RGB888 picture; i * 7 wraps through every byte value.
    std::vector<std::uint8_t> rgb(192 * 140 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t(i * 7);
    ASSERT_EQ(ImageWriteRgb888(picture.c_str(), 192, 140, rgb), 0);
    // LOADCLUT is run and must return 0 before stamping.
    ASSERT_EQ(LOADCLUT(), 0);
    InputInfo info{};
    info.format = 1001;
    EXPECT_NE(MAKE_STAMP(picture.c_str(), &info), nullptr);
    info.format = 1006;  // no route: nothing to stamp
    EXPECT_EQ(MAKE_STAMP(picture.c_str(), &info), nullptr);
    // Both calls, the refused one included, must leave the private temporary directory empty.
    EXPECT_TRUE(fs::is_empty(platform::PrivateTempDirectory()));
}

}  // namespace
}  // namespace pixmill
