// formdump on AIFF files that sox writes: the summary must agree with what sox says it wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"

namespace pixmill::testing {
namespace {

// Formats with printf's "%f", so six decimals always follow the point, e.g. 0.5 becomes
// "0.500000"; the expected summary lines are built this way.
std::string Fixed(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

// One sound to make with sox, and what formdump must then print for it.
struct SoxSound {
    const char* name;
    int rate;
    int channels;
    int bits;
    const char* seconds;  // length given to sox
    const char* dataType;
    bool timed;  // the summary knows the byte rate of this format
};

class FormdumpSox : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests need both programs: sox to write the AIFF and soxi to report the sample count
        // the summary is checked against.
        if (!HaveProgram("sox") || !HaveProgram("soxi")) GTEST_SKIP() << "sox is not installed";
    }

    // Makes the sound with sox; returns its sound data bytes from sox's own sample count.
    long make(const SoxSound& s, const std::string& path) {
        // "-n" gives sox no input file, and "synth <seconds> sine 440" generates the tone at the
        // requested rate, channel count and sample size.
        const CommandResult made = RunCommand("sox -n -r " + std::to_string(s.rate) + " -c " + std::to_string(s.channels) +
                                              " -b " + std::to_string(s.bits) + " " + path + " synth " + s.seconds +
                                              " sine 440");
        EXPECT_EQ(made.status, 0) << made.output;
        const CommandResult frames = RunCommand("soxi -s " + path);
        EXPECT_EQ(frames.status, 0) << frames.output;
        // soxi -s prints the length in samples per channel, so bytes = samples × channels × bytes
        // per sample; e.g. 0.5 s at 44100 Hz stereo 16-bit is 22050 × 2 × 2 = 88200. std::stol
        // stops at the trailing newline.
        return std::stol(frames.output) * s.channels * (s.bits / 8);
    }

    static std::string summary(const SoxSound& s, long bytes) {
        // Seconds is bytes over the byte rate, e.g. 88200 / (44100 × 2 × 16 / 8) = 0.5, giving
        // "0.500000"; formats that are not timed expect 0. Sectors divides by 2324, so 88200 gives
        // 37.951807.
        const double seconds = s.timed ? double(bytes) / (double(s.rate) * s.channels * s.bits / 8) : 0.0;
        return std::string("Data type: ") + s.dataType + "\nChannels: " + (s.channels == 1 ? "Mono" : "Stereo") +
               "\nBytes  : " + std::to_string(bytes) + "\nSectors: " + Fixed(double(bytes) / 2324) +
               "\nSeconds: " + Fixed(seconds) + "\n\n";
    }

    // Each test gets its own temporary directory, so files from one test never reach another.
    TempDir dir;
};

// The second test uses entries 0 and 3 by index, so they must stay a 44.1 kHz sound and an untimed
// one.
const SoxSound kSounds[] = {
    {"16-bit stereo 44.1 kHz", 44100, 2, 16, "0.5", "PCM 44.1 kHz", true},
    {"16-bit mono 37.8 kHz", 37800, 1, 16, "0.25", "PCM 37.8 kHz", true},
    {"16-bit stereo 18.9 kHz", 18900, 2, 16, "1", "PCM 18.9 kHz", true},
    {"8-bit mono 8 kHz", 8000, 1, 8, "0.25", "PCM ? bps", false},
};

TEST_F(FormdumpSox, DescribesWhatSoxWrote) {
    for (const SoxSound& s : kSounds) {
        // Every sound reuses the same path; make overwrites the file, so each dump sees only the
        // current sound.
        const std::string path = dir.file("sound.aiff");
        const long bytes = make(s, path);
        const CommandResult dump = RunCli("formdump " + path);
        EXPECT_EQ(dump.status, 0) << s.name;
        EXPECT_EQ(dump.output, "filename: '" + path + "'\nForm: AIFF\n" + summary(s, bytes)) << s.name;
    }
}

TEST_F(FormdumpSox, SoxFormsInOneCatMakeOneRunPerFormat) {
    // Two 44.1 kHz forms, then an 8-bit one: two summaries, the first with both byte counts.
    const long a = make(kSounds[0], dir.file("a.aiff"));
    const long b = make(kSounds[0], dir.file("b.aiff"));
    const long c = make(kSounds[3], dir.file("c.aiff"));
    std::vector<unsigned char> forms;
    for (const char* name : {"a.aiff", "b.aiff", "c.aiff"}) {
        const std::vector<unsigned char> form = ReadFileBytes(dir.file(name));
        ASSERT_FALSE(form.empty());
        forms.insert(forms.end(), form.begin(), form.end());
        // IFF chunks are padded to an even length, so an odd-sized form gets one zero byte before
        // the next form.
        if (form.size() & 1) forms.push_back(0);
    }
    // The CAT length counts the four-byte "AIFF" type after it as well as the forms, stored
    // big-endian below.
    const std::uint32_t size = static_cast<std::uint32_t>(forms.size() + 4);
    const unsigned char header[12] = {'C', 'A', 'T', ' ', static_cast<unsigned char>(size >> 24),
                                      static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 8),
                                      static_cast<unsigned char>(size), 'A', 'I', 'F', 'F'};
    forms.insert(forms.begin(), header, header + 12);
    const std::string cat = dir.file("sounds.iff");
    WriteFileBytes(cat, forms);
    const CommandResult dump = RunCli("formdump " + cat);
    EXPECT_EQ(dump.status, 0);
    // The two 44.1 kHz forms merge into one summary of a + b bytes, so its sectors and seconds
    // come from the sum; the 8-bit form follows with its own summary.
    EXPECT_EQ(dump.output, "filename: '" + cat + "'\nForm: AIFF\nForm: AIFF\nForm: AIFF\n" + summary(kSounds[0], a + b) +
                               summary(kSounds[3], c));
}

}  // namespace
}  // namespace pixmill::testing
