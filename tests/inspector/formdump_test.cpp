// The formdump tool through its export: options, the IMAG report, sound summaries, failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "pixmill/iff/imag.h"
#include "tests/iff/iff_fixtures.h"
#include "tests/support/cli_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_capture.h"

namespace pixmill {
namespace {

using testing::Bytes;
using testing::CommChunk;
using testing::IhdrChunk;
using testing::SoundChunk;
using testing::Stream;

// Compared verbatim, tabs and the closing blank line included, for every call that asks for help.
constexpr const char* kUsage =
    "Syntax:\tformdump [<opts>] [filelist] [<opts>]\n"
    "Version:  \t%I% %G%  Kestrel\n"
    "Function:\tDisplays information about IFF CD-I 0.99 AIFF and IMAG files.\n"
    "\t\t\tIf no files or -z specified, input expected from stdin.\n"
    " <opts>\n"
    " \t-z\t\tread list of files from stdin\n"
    " \t-z=<file>\tread list of files from <file>\n\n";

// Builds a FORM AIFF holding a COMM chunk and one sound chunk of the given kind with `bytes` of
// data; CommChunk takes the byte count before the bits, unlike this helper's own argument order.
Bytes AiffForm(unsigned channels, unsigned bits, double rate, std::uint32_t bytes, const char (&kind)[5] = "SSND") {
    return Stream().form("AIFF", Stream().raw(CommChunk(channels, bytes, bits, rate)).raw(SoundChunk(kind, bytes)));
}

Bytes Clut8Form() {
    // PLTE data: first entry 16, count 3, nine colour bytes and a pad byte; the 8 IDAT bytes match
    // line size 4 × height 2 in the header.
    const Bytes plte = Stream().u16(16).u16(3).raw(Bytes(9, 1)).u8(0);
    return Stream().form("IMAG", Stream().raw(IhdrChunk(3, 4, 2, 4, 8)).chunk("PLTE", plte).chunk("IDAT", Bytes(8)));
}

// The report for Clut8Form; unlike the RGB555 report below it has no "number of banks" line, and
// it ends with a blank line.
const char* kClut8Report =
    "Form: IMAG\n"
    "image type        = CLUT8\n"
    "depth             = 8 bits\n"
    "width x height    = 3 x 2 pixels\n"
    "line size         = 4 bytes\n"
    "image size        = 8 bytes\n"
    "DYUV start (y,u,v)= 0 0 0\n"
    "clut offset, count= 16, 3\n"
    "\n";

std::string Summary(const std::string& type, const std::string& channels, long bytes, const std::string& sectors,
                    const std::string& seconds) {
    // Each sound summary ends with a blank line; the callers pass Sectors and Seconds as strings
    // with six decimals, as formdump prints them.
    return "Data type: " + type + "\nChannels: " + channels + "\nBytes  : " + std::to_string(bytes) +
           "\nSectors: " + sectors + "\nSeconds: " + seconds + "\n\n";
}

class Formdump : public ::testing::Test {
protected:
    // Writes the bytes to a file of that name and returns its path.
    std::string file(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.file(name);
        testing::WriteFileBytes(path, bytes);
        return path;
    }
    // Clearing first means text() holds only this call's output; the call's status comes back as a
    // 16-bit value.
    std::int16_t run(const std::string& command) {
        capture.clear();
        return capture.run("formdump", command);
    }
    const std::string& text() const { return capture.text(); }

    testing::TempDir dir;
    testing::ToolCapture capture;
};

TEST_F(Formdump, OptionsAreReadBeforeAnyFile) {
    const std::string good = file("good.iff", Stream().cat("IMAG", Clut8Form()));
    struct Case {
        std::string command;
        std::int16_t status;
        std::string text;
    };
    // "-?" after a file name still prints only the usage, so options are all read before any file;
    // a second list option is refused, and an unopenable list fails before anything is described.
    const Case cases[] = {
        {"-?", 0, kUsage},
        {good + " -?", 0, kUsage},  // no file is described before the options are all read
        {good + " -x", -1, "'x' illegal option\n"},
        {"-Zq -z", -1, "only one file of names allowed\n"},
        {"-z=" + dir.file("missing.lst"), -1, "Can't open '" + dir.file("missing.lst") + "'\n"},
        {"-", 0, ""},  // options only, no list: nothing to describe
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.command), c.status) << c.command;
        EXPECT_EQ(text(), c.text) << c.command;
    }
}

TEST_F(Formdump, DescribesEveryPictureHeader) {
    const Bytes rgb555 = Stream().form("IMAG", Stream().raw(IhdrChunk(5, 8, 2, 2, 16)).chunk("IDAT", Bytes(32)));
    // Flag 1 in the DYUV header makes the start line read EACH in place of a triple.
    const Bytes dyuv = Stream().form(
        "IMAG", Stream().raw(IhdrChunk(4, 4, 1, 3, 8, 1, 16, 128, 128)).chunk("YUVS", {1, 2, 3}).chunk("IDAT", Bytes(4)));
    const Bytes paletteOnly =
        Stream().form("IMAG", Stream().raw(IhdrChunk(0, 0, 0, 10, 8)).chunk("PLTE", Stream().u16(0).u16(2).raw(Bytes(6))));
    // Type 77 reports as UNKNOWN; its image size 4 comes from line size 4 × height 1, not from the
    // 3 IDAT bytes, and flag 0 prints its start triple as stored.
    const Bytes unknown =
        Stream().form("IMAG", Stream().raw(IhdrChunk(1, 4, 1, 77, 8, 0, 16, 128, 129)).chunk("IDAT", Bytes(3)));
    // All six forms sit in one CAT; the ILBM form is named and reported unknown, and the call
    // still returns 0.
    const std::string path = file("pictures.iff", Stream().cat("IMAG", Stream()
                                                                           .raw(Clut8Form())
                                                                           .raw(rgb555)
                                                                           .raw(dyuv)
                                                                           .raw(paletteOnly)
                                                                           .raw(unknown)
                                                                           .form("ILBM", Bytes(6))
                                                                           .bytes()));
    EXPECT_EQ(run(path), 0);
    EXPECT_EQ(text(), "filename: '" + path + "'\n" + kClut8Report +
                          "Form: IMAG\nimage type        = RGB555\ndepth             = 16 bits\n"
                          "width x height    = 5 x 2 pixels\nline size         = 8 bytes\n"
                          "number of banks   = 2\nimage size        = 32 bytes\n"
                          "DYUV start (y,u,v)= 0 0 0\nclut offset, count= 0, 0\n\n"
                          "Form: IMAG\nimage type        = DYUV\ndepth             = 8 bits\n"
                          "width x height    = 4 x 1 pixels\nline size         = 4 bytes\n"
                          "image size        = 4 bytes\nDYUV start (y,u,v)= EACH\nclut offset, count= 0, 0\n\n"
                          "Form: IMAG\nimage type        = PLTE\ndepth             = 8 bits\n"
                          "width x height    = 0 x 0 pixels\nline size         = 0 bytes\n"
                          "image size        = 0 bytes\nDYUV start (y,u,v)= 0 0 0\nclut offset, count= 0, 2\n\n"
                          "Form: IMAG\nimage type        = UNKNOWN\ndepth             = 8 bits\n"
                          "width x height    = 1 x 1 pixels\nline size         = 4 bytes\n"
                          "image size        = 4 bytes\nDYUV start (y,u,v)= 16 128 129\nclut offset, count= 0, 0\n\n"
                          "Form: ILBM\n\nUnknown FORM 'ILBM'.\n\n");
}

TEST_F(Formdump, SoundSummaryFigures) {
    struct Case {
        const char* name;
        Bytes form;
        std::string summary;
    };
    // Sectors are Bytes / 2324 in every case, as 176400 / 2324 = 75.903614. Seconds: 176400 bytes
    // of 16-bit stereo at 44100 Hz is one second. A "?" in the type gives 0 seconds. For ADPCM,
    // one mono level A sector gives 0.053333, level B doubles that, level C doubles it again, and
    // stereo halves it, so 2 stereo level B sectors also give 0.106667.
    const Case cases[] = {
        {"16-bit stereo 44.1 kHz", AiffForm(2, 16, 44100, 176400),
         Summary("PCM 44.1 kHz", "Stereo", 176400, "75.903614", "1.000000")},
        {"16-bit mono 37.8 kHz", AiffForm(1, 16, 37800, 75600), Summary("PCM 37.8 kHz", "Mono", 75600, "32.530120", "1.000000")},
        {"16-bit 18.9 kHz", AiffForm(2, 16, 18900, 37800), Summary("PCM 18.9 kHz", "Stereo", 37800, "16.265060", "0.500000")},
        {"16-bit 48 kHz", AiffForm(2, 16, 48000, 4648), Summary("PCM ? kHz", "Stereo", 4648, "2.000000", "0.000000")},
        {"8-bit PCM", AiffForm(1, 8, 8000, 2000), Summary("PCM ? bps", "Mono", 2000, "0.860585", "0.000000")},
        {"ADPCM level A", AiffForm(1, 8, 37800, 2324, "APCM"), Summary("ADPCM Level A", "Mono", 2324, "1.000000", "0.053333")},
        {"ADPCM level B", AiffForm(2, 4, 37800, 4648, "APCM"), Summary("ADPCM Level B", "Stereo", 4648, "2.000000", "0.106667")},
        {"ADPCM level C", AiffForm(1, 4, 18900, 2324, "APCM"), Summary("ADPCM Level C", "Mono", 2324, "1.000000", "0.213333")},
        {"ADPCM 18.9 kHz 8 bits", AiffForm(1, 8, 18900, 2324, "APCM"), Summary("ADPCM Level ?", "Mono", 2324, "1.000000", "0.000000")},
        {"ADPCM 37.8 kHz 16 bits", AiffForm(1, 16, 37800, 2324, "APCM"), Summary("ADPCM Level ?", "Mono", 2324, "1.000000", "0.000000")},
        {"ADPCM 44.1 kHz", AiffForm(1, 4, 44100, 2324, "APCM"), Summary("ADPCM ? kHz", "Mono", 2324, "1.000000", "0.000000")},
        {"six channels", AiffForm(6, 16, 44100, 2324), Summary("PCM 44.1 kHz", "6", 2324, "1.000000", "0.000000")},
        {"rate no number", AiffForm(2, 16, NAN, 2324), Summary("PCM ? kHz", "Stereo", 2324, "1.000000", "0.000000")},
        {"rate out of range", AiffForm(2, 16, 1e300, 2324), Summary("PCM ? kHz", "Stereo", 2324, "1.000000", "0.000000")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(file("sound.iff", c.form)), 0) << c.name;
        EXPECT_EQ(text(), "filename: '" + dir.file("sound.iff") + "'\nForm: AIFF\n" + c.summary) << c.name;
    }
}

TEST_F(Formdump, ARunOfOneFormatGivesOneSummary) {
    // One summary follows the last of the three same-format forms with Bytes summed to 6000: 6000
    // / 2324 = 2.581756 sectors, 6000 / 176400 = 0.034014 s; the XTRA form is reported unknown but
    // leaves the run open.
    const std::string path = file("run.iff", Stream().cat("AIFF", Stream()
                                                                      .raw(AiffForm(2, 16, 44100, 1000))
                                                                      .raw(AiffForm(2, 16, 44100, 2000))
                                                                      .form("XTRA", Bytes(2))  // does not end the run
                                                                      .raw(AiffForm(2, 16, 44100, 3000))
                                                                      .bytes()));
    EXPECT_EQ(run(path), 0);
    EXPECT_EQ(text(), "filename: '" + path + "'\nForm: AIFF\nForm: AIFF\nForm: XTRA\n\nUnknown FORM 'XTRA'.\n\nForm: AIFF\n" +
                          Summary("PCM 44.1 kHz", "Stereo", 6000, "2.581756", "0.034014"));
}

TEST_F(Formdump, AChangeOfFormatOrAPictureEndsTheRun) {
    // The level B run is one mono sector, 0.106667 s; the level C run's 4648 bytes are 2 sectors,
    // 0.426667 s; a CAT type of four spaces does not stop the forms inside from being described.
    const std::string path = file("mixed.iff", Stream().cat("    ", Stream()
                                                                        .raw(AiffForm(1, 4, 37800, 2324, "APCM"))
                                                                        .raw(AiffForm(1, 4, 18900, 4648, "APCM"))
                                                                        .raw(Clut8Form())
                                                                        .raw(AiffForm(1, 4, 18900, 2324, "APCM"))
                                                                        .bytes()));
    EXPECT_EQ(run(path), 0);
    // The first summary follows the form that differs; the second comes before the picture's
    // lines; the last one at the end of the file.
    EXPECT_EQ(text(), "filename: '" + path + "'\nForm: AIFF\nForm: AIFF\n" +
                          Summary("ADPCM Level B", "Mono", 2324, "1.000000", "0.106667") +
                          Summary("ADPCM Level C", "Mono", 4648, "2.000000", "0.426667") + kClut8Report +
                          "Form: AIFF\n" + Summary("ADPCM Level C", "Mono", 2324, "1.000000", "0.213333"));
}

TEST_F(Formdump, EachFileHasItsOwnRuns) {
    const std::string a = file("a.iff", AiffForm(2, 16, 44100, 176400));
    const std::string b = file("b.iff", AiffForm(2, 16, 44100, 176400));
    // Same format in both files, yet each file gets its own summary of 176400 bytes: no run
    // carries over from one file to the next.
    EXPECT_EQ(run(a + " " + b), 0);
    const std::string summary = Summary("PCM 44.1 kHz", "Stereo", 176400, "75.903614", "1.000000");
    EXPECT_EQ(text(), "filename: '" + a + "'\nForm: AIFF\n" + summary + "filename: '" + b + "'\nForm: AIFF\n" + summary);
}

TEST_F(Formdump, FailuresEndTheCallAfterTheirMessage) {
    const Bytes whole = Stream().cat("IMAG", Stream().raw(Clut8Form()).raw(Clut8Form()));
    // Keeps the first form whole and only 5 bytes of the second, so the first picture is reported
    // before the cut FORM header stops the call.
    const Bytes cutHeader(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(Clut8Form().size() - 5));
    Stream nested;
    // A CAT nested in a CAT is not taken as a form start, the same as the LIST case.
    nested.cat("    ", Stream().cat("    ", Stream().cat("    ", Clut8Form())));
    struct Case {
        const char* name;
        Bytes bytes;
        std::string after;  // the text after the file name line
    };
    const Case cases[] = {
        {"not IFF", Stream().id("RIFF").u32(4).id("WAVE"), "Not IFF.\n\n"},
        {"empty", {}, "Not IFF.\n\n"},
        {"cut inside a group header", cutHeader, std::string(kClut8Report) + "Can not read start of next FORM.\n"},
        {"CAT inside CAT", nested, "Can not read start of next FORM.\n"},
        {"LIST inside CAT", Stream().cat("    ", Stream().id("LIST").u32(4).id("IMAG")), "Can not read start of next FORM.\n"},
        {"IHDR of 16", Stream().form("IMAG", Stream().chunk("IHDR", Bytes(16)).chunk("IDAT", Bytes(2))),
         "Form: IMAG\nError reading IMAG header.\n"},
        {"IDAT without IHDR", Stream().form("IMAG", Stream().chunk("IDAT", Bytes(2))), "Form: IMAG\nError reading IMAG header.\n"},
        {"AIFF without sound", Stream().form("AIFF", CommChunk(1, 1, 8, 8000)), "Form: AIFF\nError reading AIFF header.\n"},
        {"open FORM size cannot be stepped over",
         Stream().cat("AIFF", Stream().id("FORM").u32(kIffOpenSize).id("AIFF").raw(CommChunk(1, 2, 16, 44100)).raw(SoundChunk("SSND", 4))),
         "Form: AIFF\nCan not read start of next FORM.\n"},
    };
    for (const Case& c : cases) {
        const std::string path = file("broken.iff", c.bytes);
        // next.iff is a good file, so the only reason it goes undescribed is the failure before
        // it.
        const std::string next = file("next.iff", Stream().cat("IMAG", Clut8Form()));
        // errno is whatever the failure left (0, a negative IFF code): the call fails regardless.
        EXPECT_EQ(run(path + " " + next), -1) << c.name;
        EXPECT_EQ(text(), "filename: '" + path + "'\n" + c.after) << c.name;  // next.iff is not described
    }
    // A missing first file prints its open failure and a blank line, with no filename line, and
    // also stops before next.iff.
    EXPECT_EQ(run(dir.file("absent.iff") + " " + dir.file("next.iff")), -1);
    EXPECT_EQ(text(), "Can't open '" + dir.file("absent.iff") + "'\n\n");
}

TEST_F(Formdump, HostileSizesGiveAnAnswerNotAHang) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::int16_t status;
        std::string after;
    };
    const Bytes imag = Clut8Form();
    Bytes hugeForm = imag;
    // Bytes 4 to 7 of Clut8Form are its FORM size word; at 0xFFFFFFFF the size reaches far past
    // the file, yet the picture is reported and the call returns 0.
    hugeForm[4] = hugeForm[5] = hugeForm[6] = hugeForm[7] = 0xFF;  // the FORM runs far past the end
    // In the in-step SSND case, Bytes 2147483624 is 0x7FFFFFF0 less 8, giving 2147483624 / 2324 =
    // 924046.309811 sectors; the FORM size 0x80000016 exceeds 0x7FFFFFF0 by 38, which covers the
    // AIFF id, the COMM chunk and the SSND header.
    const Case cases[] = {
        {"FORM size past the end", Stream().cat("IMAG", hugeForm), 0, kClut8Report},
        {"CAT size past the end", Stream().id("CAT ").u32(0xFFFFFFF0).id("IMAG").raw(imag), 0, kClut8Report},
        {"forms of size 0", Stream().cat("    ", Stream().id("FORM").u32(0).id("AIFF").id("FORM").u32(0).id("XYZW")),
         -1, "Form: AIFF\nError reading AIFF header.\n"},
        // "%4.4s" stops at the zero bytes and pads to four characters.
        {"zero and all-ones types",
         Stream().cat("    ", Stream().form("\0\0\0\0", {}).form("\xff\xff\xff\xff", {})), 0,
         "Form:     \n\nUnknown FORM '    '.\n\nForm: \xff\xff\xff\xff\n\nUnknown FORM '\xff\xff\xff\xff'.\n\n"},
        {"IDAT size past the FORM",
         Stream().form("IMAG", Stream().raw(IhdrChunk(3, 4, 2, 4, 8)).id("IDAT").u32(0x7FFFFFF0)), -1,
         "Form: IMAG\nError reading IMAG header.\n"},
        {"SSND size past the end, FORM in step with it",
         Stream().id("FORM").u32(0x80000016).id("AIFF").raw(CommChunk(1, 1, 16, 44100)).id("SSND").u32(0x7FFFFFF0).u32(0).u32(0),
         0, "Form: AIFF\n" + Summary("PCM 44.1 kHz", "Mono", 2147483624, "924046.309811", "24347.886893")},
        {"SSND size past the end of FORM and file",
         Stream().form("AIFF", Stream().raw(CommChunk(1, 1, 16, 44100)).id("SSND").u32(0xFFFFFFF0).u32(0).u32(0)), -1,
         "Form: AIFF\nError reading AIFF header.\n"},
    };
    // Each case is one file run alone, so both the status and the text must come from formdump
    // stopping by itself on sizes it cannot reach.
    for (const Case& c : cases) {
        const std::string path = file("hostile.iff", c.bytes);
        EXPECT_EQ(run(path), c.status) << c.name;
        EXPECT_EQ(text(), "filename: '" + path + "'\n" + c.after) << c.name;
    }
}

TEST_F(Formdump, ReadsItsFilesFromAList) {
    const std::string a = file("a.iff", Stream().cat("IMAG", Clut8Form()));
    const std::string b = file("b.iff", AiffForm(1, 8, 8000, 2000));
    const std::string description = "filename: '" + a + "'\n" + kClut8Report + "filename: '" + b + "'\nForm: AIFF\n" +
                                    Summary("PCM ? bps", "Mono", 2000, "0.860585", "0.000000");
    const std::string lists[] = {
        a + "\n" + b + "\n",
        a + "\r\n\r\n" + b,  // DOS line ends, a blank line, the last line without its end
    };
    for (const std::string& list : lists) {
        // The list is written as raw bytes so that the DOS line ends and the missing final line
        // end reach formdump unchanged.
        const std::string listPath = file("names.lst", Bytes(list.begin(), list.end()));
        // The command line's own file names are not looked at while a list is read.
        EXPECT_EQ(run(dir.file("ignored.iff") + " -z=" + listPath), 0);
        EXPECT_EQ(text(), description);
        EXPECT_EQ(run("-Z=" + listPath), 0);  // a second call may name a list again
        EXPECT_EQ(text(), description);
    }
    EXPECT_EQ(run("-z=" + dir.path().string()), -1);  // a directory opens but cannot be read
    EXPECT_EQ(text(), "Error reading filenames\n");
    const std::string overlong(5000, 'n');
    // A single 5000-character name is refused with the same message as the unreadable directory.
    EXPECT_EQ(run("-z=" + file("long.lst", Bytes(overlong.begin(), overlong.end()))), -1);
    EXPECT_EQ(text(), "Error reading filenames\n");
}

TEST_F(Formdump, ClosesTheListItOpened) {
    const std::string listPath = file("names.lst", {'x', '\n'});
    // Counts the entries of /proc/self/fd, one per open descriptor; the iterator's own descriptor
    // is open in both counts, so they can be compared.
    auto openHandles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    const auto before = openHandles();
    EXPECT_EQ(run("-z=" + listPath), -1);  // "x" cannot be opened: the call ends early
    EXPECT_EQ(text(), "Can't open 'x'\n\n");
    // This call fails as well; after both failures the count must equal the one taken before the
    // first.
    EXPECT_EQ(run("-z=" + listPath + " -z"), -1);
    EXPECT_EQ(openHandles(), before);
}

TEST(FormdumpCommandLine, NamedFilesAndStandardInput) {
    testing::TempDir dir;
    const std::string path = dir.file("sound.aiff");
    testing::WriteFileBytes(path, AiffForm(2, 16, 44100, 176400));
    const std::string summary = Summary("PCM 44.1 kHz", "Stereo", 176400, "75.903614", "1.000000");

    // RunCli starts the tool as its own process; RunCommand runs a shell line, into which
    // PIXMILL_CLI is joined as an adjacent string literal.
    const testing::CommandResult named = testing::RunCli("formdump " + path);
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.output, "filename: '" + path + "'\nForm: AIFF\n" + summary);

    // Input arriving through a redirect has no name, so the output starts at "Form: AIFF" with no
    // filename line.
    const testing::CommandResult redirected = testing::RunCli("formdump < " + path);
    EXPECT_EQ(redirected.status, 0);
    EXPECT_EQ(redirected.output, "Form: AIFF\n" + summary);

    // A picture file needs no seeking, so it can come through a pipe.
    const std::string picture = dir.file("picture.iff");
    testing::WriteFileBytes(picture, Stream().cat("IMAG", Clut8Form()));
    const testing::CommandResult piped = testing::RunCommand("cat " + picture + " | " PIXMILL_CLI " formdump");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.output, kClut8Report);

    // echo feeds the path as a one-line list on standard input, so -z gives the same output as
    // naming the file.
    const testing::CommandResult listed = testing::RunCommand("echo " + path + " | " PIXMILL_CLI " formdump -z");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.output, named.output);

    const testing::CommandResult broken = testing::RunCli("formdump " + dir.file("absent"));
    // As a process the failed run exits with status 1, where the in-process calls above return -1.
    EXPECT_EQ(broken.status, 1);
}

}  // namespace
}  // namespace pixmill
