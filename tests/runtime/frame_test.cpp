// The tool frame, driven through a small tool that exists only in the tests.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "pixmill/pixmill.h"
#include "pixmill/runtime/command_line.h"
#include "pixmill/runtime/frame.h"
#include "pixmill/runtime/memory.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

// The defaults are non-zero so a test can see that each run starts again from them. countSeen and
// exitSeen record whether the matching value letter was given at all.
struct ProbeSettings {
    int all = 0;
    int mode = 1;
    int count = 7;
    int countSeen = 0;
    std::string file = "default";
    int exitWith = 0;
    int exitSeen = 0;
};

struct ProbeCall {
    ProbeSettings settings;
    std::string source, destination;
};
// Each call to convertProbe appends a copy of the settings it saw and its file pair. g_argc keeps
// the argc that ProbeMain received.
std::vector<ProbeCall> g_calls;
int g_argc = 0;

// The usage lines are expected back word for word, "%I% %G%" included (see usage()).
constexpr const char* kProbeUsage[] = {
    "Syntax: probe [<opts>] {<source> <destination>}\n",
    "Version:  %I% %G%  Kestrel\n",
    "Function: records what it is asked to convert\n",
};

// Per the tests, 'a' sets all to 1 and '8' sets mode to 8. 'n' and 'w' read a number and set their
// seen field. 'f' takes the rest of its option group as text.
constexpr ToolOption<ProbeSettings> kProbeOptions[] = {
    ToolOption<ProbeSettings>::flag('a', &ProbeSettings::all),
    ToolOption<ProbeSettings>::flag('8', &ProbeSettings::mode, 8),
    ToolOption<ProbeSettings>::value('n', &ProbeSettings::count, &ProbeSettings::countSeen),
    ToolOption<ProbeSettings>::value('w', &ProbeSettings::exitWith, &ProbeSettings::exitSeen),
    ToolOption<ProbeSettings>::name('f', &ProbeSettings::file),
};

// Runs after the options are read and before any pair is converted. So "-n=101" fails with the
// usage and "count too big", and nothing is converted.
void checkProbe(const PairTool<ProbeSettings>& tool, ProbeSettings& settings) {
    if (settings.count > 100) UsageExit(tool.name, tool.usage, "count too big\n");
}

bool convertProbe(ProbeSettings& settings, const char* source, const char* destination) {
    g_calls.push_back({settings, source, destination});
    // WINEXIT ends the whole run from inside a conversion. The run returns 0 when exitWith is 0
    // and -1 otherwise.
    if (settings.exitSeen) WINEXIT(settings.exitWith);
    if (std::string_view(source) == "bad") {
        errno = 0;  // a failure must not pass for success because errno happens to be 0
        ToolPrintf("Something went wrong\n==> %s\n", "Read Error");
        return false;
    }
    return true;
}

// kProbe brings the name, usage, options, check and convert together. RunPairTool reads argv and
// calls convert once for each source and destination pair.
constexpr PairTool<ProbeSettings> kProbe{"probe", kProbeUsage, kProbeOptions, checkProbe, convertProbe};

int ProbeMain(int argc, char** argv) {
    g_argc = argc;
    return RunPairTool(kProbe, argc, argv);
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_argc = 0;
    }
    // ToolCapture::runMain splits the command, calls ProbeMain and captures the text the tool
    // prints. The status comes back as a 16-bit value.
    std::int16_t run(const std::string& command) { return capture.runMain(ProbeMain, "probe", command); }
    std::string usage() const {
        return "Syntax: probe [<opts>] {<source> <destination>}\nVersion:  %I% %G%  Kestrel\n"
               "Function: records what it is asked to convert\n";
    }
    testing::ToolCapture capture;
};

TEST(SplitCommand, EverySingleSpaceEndsAToken) {
    struct Case {
        std::string command;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a b", {"a", "b"}},
        {"a  b", {"a", "", "b"}},
        {" a", {"", "a"}},
        {"a ", {"a", ""}},
        {"", {""}},
        {"a\tb", {"a\tb"}},
    };
    for (const Case& c : cases) {
        std::string text = c.command;
        // The vector has one more slot than there are tokens. SplitCommand returns that total, and
        // the tokens start at index 1. Only a single space separates tokens, so "a  b" has an
        // empty middle token and a tab is part of a token.
        std::vector<char*> vector(CountTokens(text.c_str()) + 1);
        const int argc = SplitCommand(text.data(), vector.data());
        ASSERT_EQ(argc, int(c.tokens.size()) + 1) << '"' << c.command << '"';
        for (std::size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(vector[i + 1], c.tokens[i]);
    }
}

TEST_F(FrameTest, ConvertsPairsInOrderWithOptionsFromAnywhere) {
    // Seven tokens plus one slot give argc 8. Once the options are taken out, s1/d1 and s2/d2
    // remain as pairs in their order.
    EXPECT_EQ(run("s1 d1 -a s2 -n=42 d2 -fname.clu"), 0);
    EXPECT_EQ(g_argc, 8);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].source, "s1");
    EXPECT_EQ(g_calls[0].destination, "d1");
    EXPECT_EQ(g_calls[1].source, "s2");
    EXPECT_EQ(g_calls[1].destination, "d2");
    for (const ProbeCall& call : g_calls) {  // options apply to every pair, whatever their place
        EXPECT_EQ(call.settings.all, 1);
        EXPECT_EQ(call.settings.count, 42);
        EXPECT_EQ(call.settings.file, "name.clu");
    }
}

TEST_F(FrameTest, ValueLettersReadLikeAtoi) {
    struct Case {
        const char* option;
        int count;
    };
    // A value is read like atoi after an optional "=": an optional sign and digits, up to the
    // first non-digit; no digits give 0. "-n99999999999" is clamped to 2147483647, which is over
    // 100, so checkProbe rejects it with -1. In "-a8n9" the flags come first and the value letter
    // ends the group.
    const Case cases[] = {{"-n=5", 5}, {"-n5", 5}, {"-n", 0}, {"-n=", 0}, {"-n-3", -3},
                          {"-n12x", 12}, {"-nx", 0}, {"-a8n9", 9}, {"-n99999999999", 2147483647}};
    for (const Case& c : cases) {
        g_calls.clear();
        ASSERT_EQ(run(std::string(c.option) + " s d"), c.count > 100 ? -1 : 0) << c.option;
        if (c.count <= 100) {
            ASSERT_EQ(g_calls.size(), 1u) << c.option;
            EXPECT_EQ(g_calls[0].settings.count, c.count) << c.option;
            EXPECT_EQ(g_calls[0].settings.countSeen, 1) << c.option;
        }
    }
}

TEST_F(FrameTest, FlagLettersShareAGroupAndAValueLetterEndsIt) {
    ASSERT_EQ(run("-8a s d"), 0);
    EXPECT_EQ(g_calls[0].settings.mode, 8);
    EXPECT_EQ(g_calls[0].settings.all, 1);
    g_calls.clear();
    ASSERT_EQ(run("-fa s d"), 0);  // "a" is the file name's text here, not the flag
    EXPECT_EQ(g_calls[0].settings.file, "a");
    EXPECT_EQ(g_calls[0].settings.all, 0);
    g_calls.clear();
    // A lone "-" is accepted and is not taken as a file name. Otherwise the three names would be
    // an odd count and the run would fail.
    ASSERT_EQ(run("- s d"), 0);
}

TEST_F(FrameTest, EverySettingStartsFromItsDefaultInEveryCall) {
    // Two runs in a row: the second gets none of the first one's options.
    ASSERT_EQ(run("-a8 -n=3 -fx s d"), 0);
    ASSERT_EQ(run("s d"), 0);
    ASSERT_EQ(g_calls.size(), 2u);
    const ProbeSettings& second = g_calls[1].settings;
    EXPECT_EQ(second.all, 0);
    EXPECT_EQ(second.mode, 1);
    EXPECT_EQ(second.count, 7);
    EXPECT_EQ(second.countSeen, 0);
    EXPECT_EQ(second.file, "default");
}

TEST_F(FrameTest, ArgumentComplaintsPrintUsageAndFail) {
    struct Case {
        const char* command;
        const char* complaint;  // null: the usage alone
    };
    // Each complaint is printed after the full usage as "probe: " and a reason. An odd number of
    // file names gives "wrong syntax" and none gives "no file specified". "?" in any option group
    // prints the usage alone. Every case fails with -1 before any conversion.
    const Case cases[] = {
        {"a  b", "probe: wrong syntax\n"},  // the empty middle token counts as a file name
        {"", "probe: wrong syntax\n"},
        {"only", "probe: wrong syntax\n"},
        {"-a -n=3", "probe: no file specified\n"},
        {"s d -az", "probe: unknown option 'z'\n"},
        {"s d -?", nullptr},
        {"-a? s d", nullptr},
        {"-n=101 s d", "probe: count too big\n"},
    };
    for (const Case& c : cases) {
        capture.clear();
        g_calls.clear();
        EXPECT_EQ(run(c.command), -1) << c.command;
        EXPECT_TRUE(g_calls.empty()) << c.command;
        EXPECT_EQ(capture.text(), usage() + (c.complaint ? c.complaint : "")) << c.command;
    }
}

TEST_F(FrameTest, ExitStatuses) {
    EXPECT_EQ(run("-w=0 s d"), 0);
    EXPECT_EQ(run("-w=1 s d"), -1);
    EXPECT_EQ(run("-w=-5 s d"), -1);
    capture.clear();
    g_calls.clear();
    // A failed conversion stops the run at that pair. s1/d1 is converted, bad/d2 fails, and s3/d3
    // is never tried. The output is the tool's text, then its name, then strerror(errno) on its
    // own line.
    EXPECT_EQ(run("s1 d1 bad d2 s3 d3"), -1);  // ToolPerror, even with errno 0
    EXPECT_EQ(g_calls.size(), 2u);             // the third pair is never looked at
    EXPECT_EQ(capture.text(), std::string("Something went wrong\n==> Read Error\nprobe\n") + std::strerror(0) + "\n");
}

TEST_F(FrameTest, ExitPostsTheBroadcastNull) {
    // After an exit, the frame leaves a WM_NULL for the capture's window in the queue; PM_REMOVE
    // takes it off.
    ASSERT_EQ(run("-w=1 s d"), -1);
    platform::MSG msg;
    ASSERT_TRUE(platform::PeekMessage(msg, platform::PM_REMOVE));
    EXPECT_EQ(msg.message, platform::WM_NULL);
    EXPECT_EQ(msg.hwnd, capture.window());
}

TEST_F(FrameTest, CallersStringComesBackWithZeroBytes) {
    std::string command = "s1 d1";
    // RunToolExport splits the caller's buffer in place. Each separating space becomes a zero byte
    // and stays that way after the call.
    ASSERT_EQ(RunToolExport(ProbeMain, "probe", command.data()), 0);
    EXPECT_EQ(command, std::string("s1\0d1", 5));
}

TEST_F(FrameTest, MoreTokensThanTheVectorHoldsAreRefusedUntouched) {
    std::string command = "s d";
    // The limit is 998 tokens. At 999 the run is refused before splitting, so the buffer is
    // unchanged. At exactly 998 tokens all 499 pairs are converted.
    for (int i = 0; i < 997; ++i) command += " x";  // 999 tokens: one too many
    const std::string before = command;
    EXPECT_EQ(RunToolExport(ProbeMain, "probe", command.data()), -1);
    EXPECT_EQ(command, before);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_NE(capture.text().find("too many arguments"), std::string::npos);

    command = "s d";
    for (int i = 0; i < 498; ++i) command += " s d";  // 998 tokens: exactly what fits
    EXPECT_EQ(RunToolExport(ProbeMain, "probe", command.data()), 0);
    EXPECT_EQ(g_calls.size(), 499u);
}

TEST_F(FrameTest, SameFilePairIsRefusedBeforeConverting) {
    testing::TempDir dir;
    const std::string picture = dir.file("pic.rgb");
    testing::WriteFileBytes(picture, {1, 2, 3});
    // "/./" names the same file by another path, and it is caught. Two equal names are refused
    // even when no such file exists. Either way the source bytes stay unchanged.
    const std::string other = dir.path().string() + "/./pic.rgb";
    EXPECT_EQ(run(picture + " " + other), -1);
    EXPECT_EQ(run("same same"), -1);  // not there yet, but the same name
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(testing::ReadFileBytes(picture), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_NE(capture.text().find("source and destination are the same file"), std::string::npos);
}

TEST(FrameOwner, TextFlowsOnlyWhileAnOwnerIsSet) {
    testing::ToolCapture capture;
    // SET_OWNER_HANDLE returns 0 for handle 0 and 1 for the capture's window. With no owner, runs
    // still return their status but no text arrives.
    EXPECT_EQ(SET_OWNER_HANDLE(0), 0);
    g_calls.clear();
    EXPECT_EQ(capture.runMain(ProbeMain, "probe", "s d"), 0);
    EXPECT_EQ(capture.runMain(ProbeMain, "probe", "s"), -1);  // same status, no text
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_EQ(SET_OWNER_HANDLE(capture.window()), 1);
    EXPECT_EQ(capture.runMain(ProbeMain, "probe", "s"), -1);
    EXPECT_FALSE(capture.messages().empty());
}

TEST(FrameOwner, LongTextIsCutTo1023Characters) {
    testing::ToolCapture capture;
    // 5000 characters arrive as one message cut to 1023.
    ToolPrintf("%s", std::string(5000, 'x'));
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].size(), 1023u);
}

TEST(FrameExports, WepAndWinexitOutsideATool) {
    platform::ResetMessaging();
    // WEP returns 1, and WINEXIT returns normally when no tool is running.
    EXPECT_EQ(WEP(0), 1);
    ::WINEXIT(1);  // no tool runs: nothing to unwind
    SUCCEED();
}

TEST(ToolMemory, BlocksAreZeroFilledWithSpareBytes) {
    // ToolAlloc adds 255 zeroed bytes to the size asked for: 0 gives 255 and 1000 gives 1255. So
    // index 1255 is one past the end and throws. After ToolFree the block tests false.
    ToolBlock empty = ToolAlloc(0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.size(), 255u);
    for (std::uint8_t byte : empty.bytes()) EXPECT_EQ(byte, 0);
    ToolBlock block = ToolAlloc(1000);
    EXPECT_EQ(block.size(), 1255u);
    EXPECT_THROW(block.at(1255), std::out_of_range);
    ToolFree(block);
    EXPECT_FALSE(block);
}

}  // namespace
}  // namespace pixmill
