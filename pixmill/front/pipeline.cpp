/*
 * Turns an identified input picture into a working file (RGB888, or a CLUT picture when its
 * colours fit the output), and turns a working file into the chosen output type, by building
 * command strings and calling tool exports. ConvertIn picks a chain of tools for each input
 * format. ConvertOut first scales an RGB working file when scaling is on, then runs
 * convertOutRoute for the output type. Intermediate pictures pass through TemporaryFile objects
 * that are deleted when their route returns, and each failed step deletes its own output. The
 * entry points clear a shared log at the start, and the extern "C" wrappers hand back that log's
 * text.
 */
#include "pixmill/front/pipeline.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/tempfiles.h"
#include "pixmill/front/options.h"
#include "pixmill/runtime/export_table.h"
#include "pixmill/runtime/format.h"
#include "pixmill/runtime/output.h"

namespace pixmill {
namespace {

// Cleared by every public conversion call; buildCommand appends each command it accepts, including
// commands whose tool then fails.
ConversionLog g_log;
// Drives NextTemporaryName; it holds the digit of the most recently issued name.
int g_temporaryCounter = 0;
// Empty unless SetToolRunner installed one; runExport then falls back to the library's own
// exports.
ToolRunner g_toolRunner;

// Returns the tool's own status, or -1 with a printed note when no export of that name exists or
// the entry is not a tool; `command` is mutable because tools receive a writable buffer.
std::int16_t runExport(const char* exportName, char* command) {
    if (g_toolRunner) return g_toolRunner(exportName, command);
    const ExportEntry* tool = FindExport(exportName);
    if (!tool || tool->kind != ExportKind::Tool) {
        ToolPrintf("%s: not in this build\n", exportName);
        return -1;
    }
    return CallTool(*tool, command);
}

// A failed step's output or a spent temporary; a device or link given as the output stays.
void removeFile(const std::string& name) { platform::RemoveOwnFile(name); }

// Titles go to the owner window as one plain text: no formatting, no pump.
void sendTitle(const char* title) { SendToOwner(title); }

// Formats one command and logs it; a command of kCommandBufferBytes characters or more is refused,
// because the buffer also needs its terminating zero (255 characters pass, 256 do not).
template <typename... Args>
std::optional<std::string> buildCommand(const char* label, std::string_view format, const Args&... args) {
    std::string command = Format(format, args...);
    if (command.size() >= kCommandBufferBytes) {
        ToolPrintf("%s: command too long (%lu characters, at most %lu): not run\n", label,
                   static_cast<unsigned long>(command.size()), static_cast<unsigned long>(kCommandBufferBytes - 1));
        return std::nullopt;
    }
    g_log.append(label, command);
    return command;
}

// One tool of a route: on failure its output is deleted, so a failed chain leaves nothing.
template <typename... Args>
bool toolStep(const char* label, const char* exportName, const std::string& output, std::string_view format,
              const Args&... args) {
    const std::optional<std::string> command = buildCommand(label, format, args...);
    // A command that was refused counts as a failure, so its output is removed as well.
    bool ok = false;
    if (command) {
        // The zero-filled buffer supplies the terminator, since the memcpy copies only size()
        // bytes and size() is below the buffer length.
        char buffer[kCommandBufferBytes] = {};
        std::memcpy(buffer, command->data(), command->size());
        ok = runExport(exportName, buffer) == 0;
    }
    if (!ok) removeFile(output);
    return ok;
}

// A temporary file that is deleted when the route is done with it.
class TemporaryFile {
public:
    // The name can be empty; callers check usable() before relying on it.
    TemporaryFile() : name_(NextTemporaryName()) {}
    ~TemporaryFile() { removeFile(name_); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& name() const { return name_; }
    const char* c_str() const { return name_.c_str(); }
    bool usable() const { return !name_.empty(); }

private:
    std::string name_;
};

// The name rud_ad gives its result: the file name cut at its first "." (a dot in a directory
// of the path does not count), with the new extension.
std::string replaceExtension(const std::string& path, const char* extension) {
    // Example: "/a.b/pic.x.rgb" with "GIF" starts the search after the last slash, cuts at the dot
    // after "pic", and gives "/a.b/pic.GIF"; a leaf without a dot, such as "abc", gives "abc.GIF".
    const std::size_t slash = path.find_last_of('/');
    const std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find('.', leaf);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + extension;
}

// GIF, PCX and ILBM into the working file W through rud_ad, which works on a copy of the input
// named W and writes its result beside it as W's stem with the kind's default extension (which
// must be spelled as rud_ad spells it: file names here are case-sensitive).
bool rudadInputStep(const char* input, const std::string& working, const char* word, const char* kind,
                    const char* suffix) {
    // The input itself is never handed to rud_ad; it works on the copy named W.
    if (!CopyWholeFile(input, working.c_str())) return false;
    // For example, word "gif" and kind "clut8" give the format "gif clut8 %s".
    const std::string format = std::string(word) + " " + kind + " %s";
    const bool ok = toolStep("Convert", "CONVERT", working, format, working);
    // The copy goes whether or not the tool succeeded, so W's name is free for the rename below.
    // The result is looked for as W followed by the suffix, which equals rud_ad's
    // stem-plus-extension name only when W ends at its first dot.
    removeFile(working);
    if (!ok) return false;
    // rud_ad may end without an error yet write nothing (a picture it could not read): no
    // result, no working file.
    if (std::rename((working + suffix).c_str(), working.c_str()) != 0) {
        // Clears any partial result left under the suffixed name.
        removeFile(working + suffix);
        return false;
    }
    return true;
}

// A CLUT file C to a PC format through rud_ad, which writes C's stem with the format's default
// extension ("GIF", "PCX", "LBM": the word in capitals).
bool rudadOutputStep(const std::string& clutFile, const char* output, const char* word) {
    // For example, "pcx" becomes "PCX", and a CLUT file "T1." then yields the result name
    // "T1.PCX".
    std::string extension = word;
    for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
    const std::string result = replaceExtension(clutFile, extension.c_str());
    const std::string format = std::string("clut8 ") + word + " %s";
    // toolStep deletes `result` on failure; on success the result is copied to the output and then
    // removed.
    if (!toolStep("Convert", "CONVERT", result, format, clutFile)) return false;
    const bool copied = CopyWholeFile(result.c_str(), output);
    removeFile(result);
    // When the copy fails, the output is deleted, so a failed route leaves no output file.
    if (!copied) removeFile(output);
    return copied;
}

// Methods 2 and 3 add their flag with a trailing space so the flag joins the format's next "-"
// option; every other method adds nothing.
const char* methodPrefix(int method) {
    switch (method) {
    case 2: return "-f ";
    case 3: return "-v ";
    default: return "";
    }
}

// The largest int16 value marks an elimination range that is not set; any other first value
// selects the -e=first,last form.
bool rangeSet(std::int16_t first) { return first != 32767; }

// A CLUT designed for the picture (findclut) or the CLUT of a file (rgbtocl).
bool clutDesign(const std::string& input, const std::string& output, bool clut8) {
    const ConversionOptions& o = Options();
    if (!o.clutUseFile) {
        const char* format = clut8 ? "%s-8 -h%d -c%d -z%d -d%d -r%d %s %s" : "%s-h%d -c%d -z%d -d%d -r%d %s %s";
        return toolStep("FINDCLUT", "FINDCLUT", output, format, methodPrefix(o.clutMethod), o.clutDither, o.clutSize,
                        o.clutReserve, o.clutDiscard, o.clutResolution, input, output);
    }
    const bool force8 = clut8 && o.clutForce8;
    if (rangeSet(o.clutElimFirst))
        return toolStep("RGBtoCLUT", "RGBTOCL", output,
                        force8 ? "-c=%s -e=%d,%d -h=%d -8 %s %s" : "-c=%s -e=%d,%d -h=%d %s %s", o.clutFile.c_str(),
                        o.clutElimFirst, o.clutElimLast, o.clutDither, input, output);
    return toolStep("RGBtoCLUT", "RGBTOCL", output, force8 ? "-c=%s -h=%d -8 %s %s" : "-c=%s -h=%d %s %s",
                    o.clutFile.c_str(), o.clutDither, input, output);
}

// Designs a CLUT without the 8-bit flag into a temporary, then converts it with CLTOCL4. The &&
// chain stops at the first failure, and the temporary is removed on return.
bool clut4Design(const std::string& input, const std::string& output) {
    TemporaryFile clut7;
    return clut7.usable() && clutDesign(input, clut7.name(), false) &&
           toolStep("CLtoCL4", "CLTOCL4", output, "%s %s", clut7.name(), output);
}

// Same choice as clutDesign but with the rl7 options and no 8-bit variant.
bool rl7Design(const std::string& input, const std::string& output) {
    const ConversionOptions& o = Options();
    if (!o.rl7UseFile)
        return toolStep("FINDCLUT", "FINDCLUT", output, "-h%d -c%d -z%d -d%d -r%d %s %s", o.rl7Dither, o.rl7Size,
                        o.rl7Reserve, o.rl7Discard, o.rl7Resolution, input, output);
    if (rangeSet(o.rl7ElimFirst))
        return toolStep("RGBtoCLUT", "RGBTOCL", output, "-c=%s -e=%d,%d -h=%d %s %s", o.rl7File.c_str(),
                        o.rl7ElimFirst, o.rl7ElimLast, o.rl7Dither, input, output);
    return toolStep("RGBtoCLUT", "RGBTOCL", output, "-c=%s -h=%d %s %s", o.rl7File.c_str(), o.rl7Dither, input,
                    output);
}

bool clutToRl7(const std::string& input, const std::string& output) {
    const ConversionOptions& o = Options();
    // For example, both flags set give "-s -c ", only short runs gives "-s ", and neither gives
    // "".
    const char* prefix = o.rl7ShortRuns && o.rl7Clip ? "-s -c " : o.rl7ShortRuns ? "-s " : o.rl7Clip ? "-c " : "";
    return toolStep("CLtoRL7", "CLTORL7", output, "%s-t%d -h%d -v%d %s %s", prefix, o.rl7Transparent, o.rl7HOffset,
                    o.rl7VOffset, input, output);
}

// A first step into a temporary file, then a second from it to the output.
template <typename First, typename Second>
bool viaTemporary(First first, Second second) {
    TemporaryFile between;
    return between.usable() && first(between.name()) && second(between.name());
}

// CONVERT_IN's colour limit: the input's own colours are kept when they fit the output.
unsigned colourLimit(int outputType) {
    const ConversionOptions& o = Options();
    if (o.scaleOn) return 0;
    switch (outputType) {
    case 7: case 8: case 9: case 10: case 13: case 14: case 15: case 16: return unsigned(std::uint16_t(o.clutSize));
    case 12: return unsigned(std::uint16_t(o.rl7Size));
    // A PNG holds any palette: colour-mapped inputs stay colour-mapped (a palette PNG).
    case 17: return 256;
    default: return 0;
    }
}

// Decodes the input to a CLUT picture in a temporary with the given export, then expands it to
// RGB888 in the working file.
bool expandViaClut(const char* exportName, const char* label, const char* input, const std::string& working) {
    return viaTemporary([&](const std::string& t) { return toolStep(label, exportName, t, "%s %s", input, t); },
                        [&](const std::string& t) { return toolStep("CLUTtoRGB", "CLTORGB", working, "%s %s", t, working); });
}

// The default result has every flag false, so callers see the format as unsupported.
ConvertInResult unsupported(const char* title) {
    sendTitle(title);
    return {};
}

}  // namespace

// Issues the digits 1, 2, … 9, 0, 1, … in turn.
std::string NextTemporaryName() {
    g_temporaryCounter = g_temporaryCounter >= 9 ? 0 : g_temporaryCounter + 1;
    return platform::TemporaryName(g_temporaryCounter);
}

bool CopyWholeFile(const char* source, const char* destination) {
    // The file is copied in blocks of this size; a block shorter than this ends the loop.
    constexpr std::size_t kBlock = 32000;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(source, "rb"), std::fclose);
    if (!in) return false;
    std::FILE* out = std::fopen(destination, "wb");
    // The input is closed by its unique_ptr on this early return.
    if (!out) return false;
    std::vector<char> buffer(kBlock);
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, kBlock, in.get());
        if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) ok = false;
        if (!ok || got < kBlock) {
            // A short read is either end of file or an error; ferror tells them apart.
            if (std::ferror(in.get())) ok = false;
            break;
        }
    }
    // fclose comes first in the expression, so `out` is closed even after a failed write; a
    // failure at close, where buffered data is written, also counts.
    ok = std::fclose(out) == 0 && ok;
    // A half-written copy is no copy: it goes, so a full disk leaves nothing behind.
    if (!ok) removeFile(destination);
    return ok;
}

const ConversionLog& LastConversionLog() { return g_log; }

void SetToolRunner(ToolRunner runner) { g_toolRunner = std::move(runner); }

// Each supported case either copies the input or runs its tool chain into `working`. The result
// starts as supported, and only the unsupported cases below return the all-false result.
// clutWorkingFile is set only when a CLUT picture was kept and written.
ConvertInResult ConvertIn(const char* input, const char* working, const InputInfo& info, int outputType) {
    g_log.clear();
    const std::string w = working;
    // `keep` decides whether a colour-mapped input stays a CLUT picture or is expanded to RGB888;
    // formats without colours ignore it.
    const bool keep = info.colours <= colourLimit(outputType);
    ConvertInResult r{true, false, false};
    switch (static_cast<InputFormat>(info.format)) {
    // Already in working format: a plain copy, with no title and no command logged.
    case InputFormat::Rgb888Image: r.written = CopyWholeFile(input, working); break;
    case InputFormat::DyuvImage:
        sendTitle("DYUV to RGB 888\n");
        r.written = toolStep("dyutoRGB", "DYUTORGB", w, "%s %s", input, w);
        break;
    case InputFormat::Rgb555Image:
        sendTitle("RGB 555 to RGB 888\n");
        r.written = toolStep("555toRGB", "R555TORGB", w, "%s %s", input, w);
        break;
    case InputFormat::Clut8Image:
    case InputFormat::Clut7Image:
        if (keep) {
            // A CLUT input that fits the output is copied unchanged and marked as a CLUT working
            // file.
            r.written = CopyWholeFile(input, working);
            r.clutWorkingFile = r.written;
        } else {
            sendTitle(info.format == std::uint16_t(InputFormat::Clut8Image) ? "CLUT8 to RGB 888\n" : "CLUT7 to RGB 888\n");
            r.written = toolStep("CLUTtoRGB", "CLTORGB", w, "%s %s", input, w);
        }
        break;
    case InputFormat::Rl7Image:
        if (keep) {
            sendTitle("RL7 to CLUT\n");
            r.written = toolStep("rl7toclut", "RLTOCL", w, "%s %s", input, w);
            r.clutWorkingFile = r.written;
        } else {
            sendTitle("RL7 to RGB 888\n");
            r.written = expandViaClut("RLTOCL", "rl7toclut", input, w);
        }
        break;
    case InputFormat::Gif:
    case InputFormat::Pcx:
    case InputFormat::Ilbm: {
        const bool gif = info.format == std::uint16_t(InputFormat::Gif);
        const bool pcx = info.format == std::uint16_t(InputFormat::Pcx);
        const char* word = gif ? "gif" : pcx ? "pcx" : "lbm";
        const char* name = gif ? "GIF" : pcx ? "PCX" : "LBM";
        sendTitle(Format(keep ? "%s to CLUT\n" : "%s to RGB 888\n", name).c_str());
        // "CL8" and "888" are the extensions rud_ad gives the clut8 and rgb888 results.
        r.written = keep ? rudadInputStep(input, w, word, "clut8", "CL8") : rudadInputStep(input, w, word, "rgb888", "888");
        r.clutWorkingFile = keep && r.written;
        break;
    }
    case InputFormat::TargaColourMapped:
        if (keep) {
            sendTitle("Targa CLUT to CLUT\n");
            r.written = toolStep("visttoclut", "VISTTOCL", w, "%s %s", input, w);
            r.clutWorkingFile = r.written;
        } else {
            sendTitle("Targa CLUT to RGB 888\n");
            r.written = expandViaClut("VISTTOCL", "visttoclut", input, w);
        }
        break;
    case InputFormat::TargaTrueColour:
        sendTitle("Targa to RGB 888\n");
        r.written = toolStep("TGAtoRGB", "TGATORGB", w, "%s %s", input, w);
        break;
    case InputFormat::Png:
        sendTitle("PNG to RGB 888\n");
        r.written = toolStep("PNGtoRGB", "PNGTORGB", w, "%s %s", input, w);
        break;
    case InputFormat::Jpeg:
        sendTitle("JPEG to RGB 888\n");
        r.written = toolStep("JPGtoRGB", "JPGTORGB", w, "%s %s", input, w);
        break;
    // These return before `r`, so supported stays false.
    case InputFormat::Clut4Image: return unsupported("CLUT4 input not currently supported\n");
    case InputFormat::Clut3Image: return unsupported("CLUT3 input not currently supported\n");
    case InputFormat::Rl3Image: return unsupported("RL3 input not currently supported\n");
    case InputFormat::PaletteFile: return unsupported("PLTE input not currently supported\n");
    default: return unsupported("not valid input file\n");
    }
    return r;
}

namespace {

// `in` is the working file or its scaled copy, and `clut` tells whether it is a CLUT picture. Each
// output type either converts directly from a CLUT input or first designs a CLUT from RGB. Types
// without a case, 11 among them, fall to the default and fail.
bool convertOutRoute(const std::string& in, const std::string& out, int type, bool clut) {
    const ConversionOptions& o = Options();
    switch (type) {
    case 1: return CopyWholeFile(in.c_str(), out.c_str());
    case 2:
        sendTitle("RGB cut\n");
        return toolStep("RGBcut", "RGBCUT", out, "%d %d %d %d %s %s", o.cutX, o.cutY, o.cutWidth, o.cutHeight, in, out);
    case 3:
        sendTitle("RGB888 to RGB555\n");
        return toolStep("RGBto555", "RGBTO555", out, o.r555Random ? "-r %s %s" : "%s %s", in, out);
    case 4: {
        sendTitle("RGB888 to DYUV\n");
        const std::string prefix = std::string("-h ") + (o.dyuvEachLine ? "-l " : "") + (o.dyuvOldCoef ? "-n " : "") +
                                   (o.dyuvCcir ? "-c " : "");
        return toolStep("RGBtoDYU", "RGBTODYU", out, "%s-y%d -u%d -v%d %s %s", prefix, o.dyuvY, o.dyuvU, o.dyuvV, in, out);
    }
    case 5: {
        sendTitle("DYUV cut\n");
        const std::string prefix = std::string(o.ovlImageOnly ? "-i " : "") + (o.ovlCcir ? "-c " : "");
        return toolStep("DYUcut", "DYUCUT", out, "%s-h -b%s -x=%d -y=%d -i %s %s", prefix, o.ovlBackground.c_str(),
                        o.ovlX, o.ovlY, in, out);
    }
    case 6:
        sendTitle("RGB888 to Targa RGB\n");
        return toolStep("RGBtoTGA", "RGBTOTGA", out, "-d%d %s %s", o.tgaDepth, in, out);
    case 7:
        if (clut) {
            sendTitle("CL to Targa CLUT\n");
            return toolStep("CLtoVst", "CLTOVIST", out, "%s %s", in, out);
        }
        sendTitle("RGB888 to Targa CLUT\n");
        // A CLUT8 table is designed from the RGB picture into a temporary, and CLTOVIST writes the
        // Targa file from it.
        return viaTemporary([&](const std::string& t) { return clutDesign(in, t, true); },
                            [&](const std::string& t) { return toolStep("CLtoVst", "CLTOVIST", out, "%s %s", t, out); });
    case 8:
    case 9:
        // Types 8 and 9 copy a CLUT working file unchanged; from RGB, only type 8 asks for the
        // 8-bit design.
        if (clut) return CopyWholeFile(in.c_str(), out.c_str());
        sendTitle("Find CLUT\n");
        return clutDesign(in, out, type == 8);
    case 10:
        if (clut) {
            sendTitle("CL to CL4\n");
            return toolStep("CLtoCL4", "CLTOCL4", out, "%s %s", in, out);
        }
        sendTitle("Find CLUT4\n");
        return clut4Design(in, out);
    case 12:
        if (clut) {
            sendTitle("CL to RL7\n");
            return clutToRl7(in, out);
        }
        sendTitle("Find RL7\n");
        return viaTemporary([&](const std::string& t) { return rl7Design(in, t); },
                            [&](const std::string& t) { return clutToRl7(t, out); });
    case 13: {
        sendTitle(clut ? "CLUT to CL4\n" : "RGB888 to CL4\n");
        // The CLUT4 stage either converts an existing CLUT or designs one from RGB; its temporary
        // then feeds CL4TORL3.
        auto toClut4 = [&](const std::string& t) {
            return clut ? toolStep("CLtoCL4", "CLTOCL4", t, "%s %s", in, t) : clut4Design(in, t);
        };
        return viaTemporary(toClut4,
                            [&](const std::string& t) { return toolStep("Cl4toRL3", "CL4TORL3", out, "%s %s", t, out); });
    }
    case 14:
    case 15:
    case 16: {
        const char* word = type == 14 ? "gif" : type == 15 ? "pcx" : "lbm";
        const char* name = type == 14 ? "GIF" : type == 15 ? "PCX" : "LBM";
        sendTitle(Format(clut ? "CLUT to %s" : "RGB888 to %s", name).c_str());
        // A CLUT working file goes straight to rud_ad; an RGB one first gets a CLUT8 design in a
        // temporary.
        if (clut) return rudadOutputStep(in, out.c_str(), word);
        return viaTemporary([&](const std::string& t) { return clutDesign(in, t, true); },
                            [&](const std::string& t) { return rudadOutputStep(t, out.c_str(), word); });
    }
    case 17:
        // The working file as it is: an RGB888 picture, or a CLUT one as a palette PNG.
        sendTitle(clut ? "CLUT to PNG\n" : "RGB888 to PNG\n");
        return toolStep("RGBtoPNG", "RGBTOPNG", out, "%s %s", in, out);
    default: sendTitle("output not supported"); return false;
    }
}

}  // namespace

// Scaling applies only to RGB working files. The scaled copy lives in `scaled` until the route
// returns and is deleted then. A failed scale reports scalingFailed, and the route is not run.
ConvertOutResult ConvertOut(const char* working, const char* output, int outputType, bool clutWorkingFile) {
    g_log.clear();
    const ConversionOptions& o = Options();
    std::optional<TemporaryFile> scaled;
    std::string input = working;
    if (o.scaleOn && !clutWorkingFile) {
        sendTitle("Scale file\n");
        scaled.emplace();
        const bool ok = scaled->usable() && toolStep("SCALERGB", "SCALERGB", scaled->name(), "%d %d %s %s",
                                                     o.scaleWidth, o.scaleHeight, input, scaled->name());
        if (!ok) return {false, true};
        input = scaled->name();
    }
    return {convertOutRoute(input, output, outputType, clutWorkingFile), false};
}

bool ScaleRgb(const char* input, const char* output, int width, int height) {
    g_log.clear();
    return toolStep("SCALERGB", "SCALERGB", output, "%d %d %s %s", width, height, input, output);
}

}  // namespace pixmill

extern "C" {

// Null names yield the all-false result, and a null info is read as a zero-filled InputInfo. The
// flags are written as 1 or 0, but clutFlag is only ever set to 1, so the caller's value stays
// otherwise.
const char* CONVERT_IN(const char* input, const char* working, int16_t* supported, int16_t* result,
                       int16_t* clutFlag, const InputInfo* info, int16_t outputType) {
    const InputInfo none{};
    const pixmill::ConvertInResult r =
        input && working ? pixmill::ConvertIn(input, working, info ? *info : none, outputType) : pixmill::ConvertInResult{};
    if (supported) *supported = r.supported ? 1 : 0;
    if (result) *result = r.written ? 1 : 0;
    if (clutFlag && r.clutWorkingFile) *clutFlag = 1;
    return pixmill::LastConversionLog().text();
}

// Without both names the route is not run and `result` reports 0.
const char* CONVERT_OUT(const char* working, const char* output, int16_t outputType, int16_t* result,
                        int16_t clutFlag) {
    pixmill::ConvertOutResult r;
    if (working && output) r = pixmill::ConvertOut(working, output, outputType, clutFlag != 0);
    if (result) *result = r.written ? 1 : 0;
    // Null marks a failed scale, so callers can tell it apart from a failed route, whose log is
    // still returned.
    return r.scalingFailed ? nullptr : pixmill::LastConversionLog().text();
}

// Returns null for a missing name or a failed tool, otherwise this call's log.
const char* SCALE_RGB(const char* input, const char* output, int16_t width, int16_t height) {
    if (!input || !output || !pixmill::ScaleRgb(input, output, width, height)) return nullptr;
    return pixmill::LastConversionLog().text();
}

// Decodes the input into a temporary RGB working file, builds a stamp from it with STAMPIZE, then
// removes the temporary.
const uint8_t* MAKE_STAMP(const char* input, const InputInfo* info) {
    if (!input || !info) return nullptr;
    // Every colour-mapped input is expanded: output type 1 has no colour limit.
    const std::string working = pixmill::NextTemporaryName();
    if (working.empty()) return nullptr;
    pixmill::ConvertIn(input, working.c_str(), *info, 1);
    const uint8_t* stamp = STAMPIZE(working.c_str());
    // The temporary is removed right after STAMPIZE returns, so the stamp is produced from the
    // file before it goes.
    platform::RemoveOwnFile(working);
    return stamp;
}

}  // extern "C"
