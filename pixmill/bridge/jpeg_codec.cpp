// JPEG through libjpeg-turbo: baseline, progressive, grey and CMYK pictures to 8-bit RGB.
#include <cstdio>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "pixmill/bridge/png_jpeg.h"

namespace pixmill {
namespace {

// A progressive file may hold any number of scans, each a pass over the whole picture; real
// encoders write about ten. Far more is a file built to burn time.
constexpr int kMostScans = 500;

// libjpeg's error manager with the jump and the texts. Plain data only.
struct JpegErrors {
    // manager must stay the first member, because the callbacks cast libjpeg's err pointer
    // straight back to a JpegErrors.
    jpeg_error_mgr manager;
    // Kept here so that onProgress, which only gets the common struct, reaches the same JpegErrors
    // through err.
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX];
    // Set when libjpeg warns that the data ended early; libjpeg only warns and goes on, so
    // DecodeJpeg turns this into a failure.
    bool endedEarly;
};

// error_exit must not return: the text is formatted into message first, then control jumps back to
// the setjmp of whichever guarded stage is running.
void onError(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) only; the trace levels are dropped.
void onMessage(j_common_ptr info, int level) {
    // Level -1 is a warning; 0 and above are trace messages.
    if (level >= 0) return;
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF) errors->endedEarly = true;
    // Only the first warning's text is kept, while num_warnings still counts every warning, which
    // DecodeJpeg checks on success.
    if (info->err->num_warnings++ == 0) (*info->err->format_message)(info, errors->warning);
}

// Stops a progressive file after kMostScans scans by jumping exactly as an error does, with its
// own message.
void onProgress(j_common_ptr info) {
    // The hook receives the common struct, and only a decompressor has input_scan_number.
    if (!info->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostScans) {
        JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMostScans);
        std::longjmp(errors->jump, 1);
    }
}

// The stages that may jump: nothing with a destructor lives in these frames.
bool guardedHeader(j_decompress_ptr info, JpegErrors* errors, const std::uint8_t* data, std::size_t size) {
    // When libjpeg jumps here, setjmp returns nonzero and the stage reports false; the message is
    // already in errors.
    if (setjmp(errors->jump)) return false;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    return true;
}

bool guardedStart(j_decompress_ptr info, JpegErrors* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_start_decompress(info);
    return true;
}

// jpeg_read_scanlines may return fewer rows than asked for, hence the loop. A return of 0 ends the
// loop so it cannot spin, and the caller then sees output_scanline short of the height.
bool guardedLines(j_decompress_ptr info, JpegErrors* errors, JSAMPARRAY rows, JDIMENSION count) {
    if (setjmp(errors->jump)) return false;
    while (info->output_scanline < count) {
        const JDIMENSION done = info->output_scanline;
        if (jpeg_read_scanlines(info, rows + done, count - done) == 0) break;
    }
    return true;
}

bool guardedFinish(j_decompress_ptr info, JpegErrors* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_finish_decompress(info);
    return true;
}

// Destroys the libjpeg struct on every return path of DecodeJpeg, but only once creation has
// succeeded.
struct Decompressor {
    jpeg_decompress_struct info{};
    bool created = false;
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// Creation can itself raise an error through error_exit, so it is guarded like the other stages
// and needs the hooks installed beforehand.
bool guardedCreate(Decompressor* d, JpegErrors* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(&d->info);
    d->created = true;
    return true;
}

// CMYK as Adobe writes it (inverted) or plainly, to RGB: each colour times the black.
void cmykToRgb(const std::uint8_t* cmyk, std::size_t pixels, bool inverted, std::uint8_t* rgb) {
    for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        // Plain CMYK stores ink amounts, so each value is inverted first to match the Adobe form.
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        rgb[0] = std::uint8_t((c * k + 127) / 255);
        rgb[1] = std::uint8_t((m * k + 127) / 255);
        rgb[2] = std::uint8_t((y * k + 127) / 255);
    }
}

}  // namespace

// FF D8 is the start-of-image marker, and the next marker must begin with FF.
bool IsJpegSignature(std::span<const std::uint8_t> file) {
    return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

DecodeResult DecodeJpeg(std::span<const std::uint8_t> file, DecodedPicture& picture, std::size_t maxBytes) {
    DecodeResult result;
    // Reset so that a failed decode leaves no fields from an earlier picture.
    picture = DecodedPicture{};
    if (!IsJpegSignature(file)) {
        result.message = "not a JPEG file";
        return result;
    }
    JpegErrors errors{};
    Decompressor d;
    // The handlers are installed before creation so that even creation errors jump back instead of
    // exiting.
    d.info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.progress.progress_monitor = onProgress;
    // Returns the text that onError or onProgress left in errors.message.
    auto fail = [&] {
        result.message = errors.message;
        return result;
    };
    if (!guardedCreate(&d, &errors)) return fail();
    // Set after creation, because creating the decompressor clears its fields apart from err.
    d.info.progress = &errors.progress;
    if (!guardedHeader(&d.info, &errors, file.data(), file.size())) return fail();

    // libjpeg decodes YCCK to CMYK, so both kinds go through cmykToRgb; every other colour space
    // is asked for as RGB.
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The file's own component count (1 grey, 4 CMYK), which jpgtorgb uses to name the kind.
    picture.channels = d.info.num_components;
    picture.bitDepth = 8;
    picture.interlaced = jpeg_has_multiple_scans(&d.info);
    const std::uint64_t width = d.info.image_width, height = d.info.image_height;
    const std::uint64_t rgbBytes = width * height * 3;
    const std::uint64_t needed = rgbBytes + (cmyk ? width * height * 4 : 0);
    // A progressive decoder also keeps every coefficient: about two bytes a sample.
    const std::uint64_t coefficients = picture.interlaced ? width * height * 2 * std::uint64_t(picture.channels) : 0;
    // Example: a 1000x1000 progressive CMYK picture needs 3,000,000 RGB bytes + 4,000,000 CMYK
    // bytes + 1000*1000*2*4 = 8,000,000 for coefficients, 15,000,000 in all.
    if (width == 0 || height == 0 || needed + coefficients > maxBytes) {
        result.message = "the picture is too large";
        // A zero size is a format fault rather than a memory one, so tooLarge is set only when
        // both sizes are nonzero.
        result.tooLarge = width != 0 && height != 0;
        return result;
    }
    // Caps libjpeg's own working memory at the same limit.
    d.info.mem->max_memory_to_use = long(maxBytes);
    if (!guardedStart(&d.info, &errors)) return fail();
    const int outChannels = d.info.output_components;
    // The buffers below are sized from the header, so any output size or component count other
    // than the one planned is refused rather than overrun.
    if (d.info.output_width != width || d.info.output_height != height || outChannels != (cmyk ? 4 : 3)) {
        result.message = "unexpected output layout";
        return result;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(rgbBytes));
    std::vector<std::uint8_t> samples(cmyk ? std::size_t(width * height * 4) : 0);
    std::uint8_t* target = cmyk ? samples.data() : rgb.data();
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    // The row pointers index one contiguous buffer, width * outChannels bytes apart.
    for (std::size_t y = 0; y < height; ++y) rows[y] = target + y * width * outChannels;
    if (!guardedLines(&d.info, &errors, rows.data(), JDIMENSION(height))) return fail();
    // A short read or libjpeg's end-of-file warning means part of the picture is filler, not file
    // data.
    if (d.info.output_scanline < height || errors.endedEarly) {
        result.message = "the file ends inside the picture";
        return result;
    }
    // Errors raised while finishing, after all rows have been read, still fail the decode.
    if (!guardedFinish(&d.info, &errors)) return fail();
    // saw_Adobe_marker selects the inverted CMYK form.
    if (cmyk) cmykToRgb(samples.data(), std::size_t(width * height), d.info.saw_Adobe_marker, rgb.data());
    if (errors.manager.num_warnings > 0) result.warning = errors.warning;
    picture.width = int(width);
    picture.height = int(height);
    picture.rgb = std::move(rgb);
    result.ok = true;
    return result;
}

}  // namespace pixmill
