// formdump: describes the forms of CD-i IFF files — the picture header of every IMAG form, and
// for each run of AIFF sound forms of one format a summary with its bytes, CD sectors and
// seconds.
//
//   formdump [<opts>] [filelist] [<opts>]
//     -?          usage
//     -z          read the list of files from standard input
//     -z=<file>   read the list of files from <file>
//   No arguments at all: describe the file on standard input.
//
// All options are read before any file is opened. Every failure prints its message and ends
// the call with failure; the files after it are not described.
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "pixmill/iff/iff.h"
#include "pixmill/iff/imag.h"
#include "pixmill/inspector/inspector_output.h"

namespace pixmill {
namespace {

constexpr const char* kUsage[] = {
    "Syntax:\tformdump [<opts>] [filelist] [<opts>]\n",
    "Version:  \t%I% %G%  Kestrel\n",
    "Function:\tDisplays information about IFF CD-I 0.99 AIFF and IMAG files.\n",
    "\t\t\tIf no files or -z specified, input expected from stdin.\n",
    " <opts>\n",
    " \t-z\t\tread list of files from stdin\n",
    " \t-z=<file>\tread list of files from <file>\n\n",
};

// A CD-ROM XA Form 2 sector holds 2324 bytes, 2016 of them ADPCM sound data.
constexpr double kSectorBytes = 2324;
constexpr double kAdpcmSectorBytes = 2016;

// A list name longer than any path is not a name but a broken list.
constexpr std::size_t kMaxListName = 4096;

// A handle that this call opened; closed when the call ends, however it ends.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(int fd) : fd_(fd) {}
    ~OwnedHandle() { close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    void reset(int fd) {
        close();
        fd_ = fd;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

[[noreturn]] void Fail(std::string_view message) {
    InspectorPrintf(message);
    // Whatever errno says (it may be 0, or one of the IFF codes): a failure is a failure.
    InspectorExit(1);
}

// The four characters of an identifier as "%4.4s" shows them: up to the first zero byte.
struct IdText {
    char chars[4];
    std::string_view view() const {
        std::size_t n = 0;
        while (n < 4 && chars[n]) ++n;
        return {chars, n};
    }
};
IdText TextOf(IffId id) {
    return {{static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8), static_cast<char>(id)}};
}

// The integer part of a sample rate, for comparing with the rates the summary knows; a rate
// that is no number or out of all range matches none of them.
long RateInteger(double rate) {
    if (!std::isfinite(rate) || std::fabs(rate) > 1e9) return -1;
    return static_cast<long>(rate);
}

struct SoundRun {
    bool open = false;
    AiffHeader saved;    // the header that started the run
    std::int64_t total = 0;  // sound data bytes of its forms; wide, so many forms never wrap it
};

void PrintSoundSummary(const AiffHeader& header, std::int64_t total) {
    const long c = header.channels;
    const long s = header.sampleSize;
    const long r = RateInteger(header.sampleRate);
    double byteRate = double(s) * double(c) * double(r) / 8;
    double factor = 1;
    const char* dataType;
    const char* rateText;
    if (header.soundChunk == kIdSsnd) {
        dataType = "PCM";
        if (s == 16) {
            rateText = r == 44100 ? "44.1 kHz" : r == 37800 ? "37.8 kHz" : r == 18900 ? "18.9 kHz" : "? kHz";
            if (r != 44100 && r != 37800 && r != 18900) byteRate = 0;
        } else {
            rateText = "? bps";
            byteRate = 0;
        }
    } else {
        dataType = "ADPCM";
        factor = kAdpcmSectorBytes / kSectorBytes;
        if (r == 18900) {
            rateText = s == 4 ? "Level C" : "Level ?";
            if (s != 4) byteRate = 0;
        } else if (r == 37800) {
            rateText = s == 4 ? "Level B" : s == 8 ? "Level A" : "Level ?";
            if (s != 4 && s != 8) byteRate = 0;
        } else {
            rateText = "? kHz";
            byteRate = 0;
        }
    }
    if (c != 1 && c != 2) byteRate = 0;

    InspectorPrintf("Data type: %s %s\nChannels: ", dataType, rateText);
    if (c == 1)
        InspectorPrintf("Mono");
    else if (c == 2)
        InspectorPrintf("Stereo");
    else
        InspectorPrintf("%d", static_cast<int>(c));
    const double sectors = double(total) / kSectorBytes;
    const double seconds = byteRate != 0 ? double(total) / byteRate * factor : 0.0;
    InspectorPrintf("\nBytes  : %ld\nSectors: %f\nSeconds: %f\n\n", total, sectors, seconds);
}

void FinishRun(SoundRun& run) {
    if (run.open) PrintSoundSummary(run.saved, run.total);
    run = SoundRun{};
}

bool SameFormat(const AiffHeader& a, const AiffHeader& b) {
    return a.channels == b.channels && a.sampleSize == b.sampleSize && a.sampleRate == b.sampleRate &&
           a.soundChunk == b.soundChunk;
}

void PrintImagReport(const ImagHeader& h, std::int64_t imageSize) {
    const auto type = static_cast<std::uint16_t>(h.imageType);
    InspectorPrintf("image type        = %s\n", ImageTypeName(type));
    InspectorPrintf("depth             = %d bits\n", int{h.bitsPerPixel});
    InspectorPrintf("width x height    = %d x %d pixels\n", int{h.width}, int{h.height});
    InspectorPrintf("line size         = %d bytes\n", int{h.lineSize});
    if (h.imageType == ImageType::RGB555) InspectorPrintf("number of banks   = 2\n");
    InspectorPrintf("image size        = %ld bytes\n", imageSize);
    InspectorPrintf("DYUV start (y,u,v)= ");
    if (h.dyuvKind != kDyuvStartOnce)
        InspectorPrintf("EACH\n");
    else
        InspectorPrintf("%d %d %d\n", int{h.startY}, int{h.startU}, int{h.startV});
    InspectorPrintf("clut offset, count= %d, %d\n", int{h.clutFirst}, int{h.clutCount});
    InspectorPrintf("\n");
}

// State of one call: the tool's IMAG record with its own palette buffer.
struct Formdump {
    ImagHeader imag;

    Formdump() { imag.palette.resize(3 * 256); }

    // Describes the file open on `handle`; closes it when it is ours.
    void describe(int handle, bool owned) {
        OwnedHandle guard(owned ? handle : -1);
        IffContextPtr context = IffOpen(handle, kIffInput, 0);
        if (!context) {
            guard.close();
            Fail("Not IFF.\n\n");
        }
        SoundRun run;
        for (;;) {
            const IffForm form = IffNextForm(*context);
            if (form.status == IffFormStatus::EndOfFile) {
                FinishRun(run);
                if (IffClose(context) < 0) InspectorPrintf("error %d closing input CAT\n\n", errno);
                return;
            }
            if (form.status == IffFormStatus::Error) Fail("Can not read start of next FORM.\n");

            if (form.type == kIdImag) {
                // The sound before a picture is finished: its summary goes before the picture's
                // lines, where the reader looks for it, rather than being lost.
                FinishRun(run);
                InspectorPrintf("Form: %4.4s\n", TextOf(form.type).view());
                const std::int64_t size = ImagReadHeader(*context, &imag);
                if (size < 0) Fail("Error reading IMAG header.\n");
                PrintImagReport(imag, size);
            } else if (form.type == kIdAiff) {
                InspectorPrintf("Form: %4.4s\n", TextOf(form.type).view());
                AiffHeader header;
                const std::int64_t bytes = AiffReadHeader(*context, &header);
                if (bytes < 0) Fail("Error reading AIFF header.\n");
                if (run.open && !SameFormat(run.saved, header)) FinishRun(run);
                if (!run.open) {
                    run.open = true;
                    run.saved = header;
                    run.total = 0;
                }
                run.total += bytes;
            } else {
                InspectorPrintf("Form: %4.4s\n", TextOf(form.type).view());
                InspectorPrintf("\nUnknown FORM '%4.4s'.\n\n", TextOf(form.type).view());
            }
        }
    }

    void describeNamed(const std::string& name) {
        const int handle = ::open(name.c_str(), O_RDONLY);
        if (handle < 0) {
            InspectorPrintf("Can't open '%s'\n\n", name);
            InspectorExit(1);
        }
        InspectorPrintf("filename: '%s'\n", name);
        describe(handle, true);
    }
};

// The names of a list, one per line. A line end may be "\n" or "\r\n"; the last line needs
// none; blank lines are passed over.
class NameList {
public:
    explicit NameList(int handle) : handle_(handle) {}

    // False at the end of the list; a read error or an overlong line ends the tool.
    bool next(std::string& name) {
        for (;;) {
            name.clear();
            bool any = false;
            for (;;) {
                const int c = get();
                if (c < 0) break;
                any = true;
                if (c == '\n') break;
                if (name.size() >= kMaxListName) Fail("Error reading filenames\n");
                name.push_back(static_cast<char>(c));
            }
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) return true;
            if (!any) return false;
        }
    }

private:
    int get() {
        if (pos_ == end_) {
            // Read only what is there: a list on standard input may be shared with others.
            ssize_t got;
            do got = ::read(handle_, buffer_, sizeof buffer_);
            while (got < 0 && errno == EINTR);
            if (got < 0) Fail("Error reading filenames\n");
            if (got == 0) return -1;
            pos_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    int handle_;
    char buffer_[512];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

int FormdumpMain(int argc, char** argv) {
    Formdump tool;
    // The command line holds no argument when it is empty (an export always passes at least
    // one token, the empty one).
    if (argc < 2 || (argc == 2 && argv[1][0] == '\0')) {
        tool.describe(0, false);
        return 0;
    }

    int listHandle = -1;
    OwnedHandle listFile;  // a list named with -z=, closed when the call ends
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') continue;
        // A group ends at the first character below "!".
        for (const char* p = argv[i] + 1; static_cast<unsigned char>(*p) >= '!'; ++p) {
            if (*p == '?') {
                for (const char* line : kUsage) InspectorPrintf(line);
                InspectorExit(0);
            }
            if (*p == 'z' || *p == 'Z') {
                if (listHandle != -1) Fail("only one file of names allowed\n");
                if (p[1] == '=') {
                    const char* name = p + 2;
                    listHandle = ::open(name, O_RDONLY);
                    if (listHandle < 0) {
                        InspectorPrintf("Can't open '%s'\n", name);
                        InspectorExit(1);
                    }
                    listFile.reset(listHandle);
                } else {
                    listHandle = 0;
                }
                break;  // the rest of the group is ignored
            }
            InspectorPrintf("'%c' illegal option\n", *p);
            InspectorExit(1);
        }
    }

    if (listHandle >= 0) {
        NameList list(listHandle);
        std::string name;
        while (list.next(name)) tool.describeNamed(name);
    } else {
        for (int i = 1; i < argc; ++i)
            if (argv[i][0] != '-') tool.describeNamed(argv[i]);
    }
    return 0;
}

}  // namespace pixmill
