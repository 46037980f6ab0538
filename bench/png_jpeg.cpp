// PNG and JPEG reading and PNG writing of the screen photographs, in megapixels per second. The
// libraries do the coding; what is measured in process is our whole path, transforms and
// compositing included, beside libjpeg-turbo's plain decode of the same file. Whole commands:
// pngtorgb, jpgtorgb and rgbtopng beside netpbm's pngtopnm, jpegtopnm and pnmtopng.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/screen_pictures.h"
#include "pixmill/bridge/png_jpeg.h"
#include "pixmill/image/writers.h"

namespace {

using pixmill::bench::Bytes;
using pixmill::bench::Photograph;

const Photograph& photographOf(const benchmark::State& state) {
    return pixmill::bench::ScreenPhotograph(int(state.range(0)));
}

// Compresses the photograph in memory with libjpeg at quality 90, baseline forced. It is
// optionally progressive, as the JPEG decode benchmarks' second argument asks.
Bytes jpegOf(const Photograph& p, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(p.width), info.image_height = JDIMENSION(p.height);
    info.input_components = 3, info.in_color_space = JCS_RGB;
    // jpeg_set_defaults relies on in_color_space, so the colour space is set just before this
    // call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // Progression has to follow the defaults and precede jpeg_start_compress.
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each row starts width * 3 bytes after the previous one in the packed RGB buffer.
        JSAMPROW row = const_cast<std::uint8_t*>(p.rgb.data()) + std::size_t(info.next_scanline) * p.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copies the library's output buffer. It is freed after the compressor is destroyed.
    Bytes file(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return file;
}

void setRate(benchmark::State& state) {
    const Photograph& p = photographOf(state);
    pixmill::bench::SetMegapixelRate(state, double(p.width) * p.height);
}

void PngEncodeRgb(benchmark::State& state) {
    const Photograph& p = photographOf(state);
    // Each iteration encodes the whole picture. Its result goes to DoNotOptimize so the work is
    // kept.
    for (auto _ : state) benchmark::DoNotOptimize(pixmill::EncodePngRgb(p.width, p.height, p.rgb));
    setRate(state);
}
BENCHMARK(PngEncodeRgb)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);

void PngDecodeRgb(benchmark::State& state) {
    const Photograph& p = photographOf(state);
    // The PNG is encoded once outside the loop. Every iteration decodes into the same
    // DecodedPicture.
    const Bytes file = pixmill::EncodePngRgb(p.width, p.height, p.rgb);
    pixmill::DecodedPicture picture;
    for (auto _ : state) benchmark::DoNotOptimize(pixmill::DecodePng(file, picture).ok);
    setRate(state);
}
BENCHMARK(PngDecodeRgb)->Apply(pixmill::bench::OverScreenSizes)->Unit(benchmark::kMillisecond);

// Adds a second argument: 0 for a baseline file, 1 for a progressive one.
void OverSizesAndScans(benchmark::internal::Benchmark* b) {
    pixmill::bench::OverScreenSizesAnd(b, {"progressive"}, {{0, 1}});
    b->Unit(benchmark::kMillisecond);
}

void JpegDecode(benchmark::State& state) {
    // The JPEG of the chosen kind is built once, outside the loop.
    const Bytes file = jpegOf(photographOf(state), state.range(1) != 0);
    pixmill::DecodedPicture picture;
    for (auto _ : state) benchmark::DoNotOptimize(pixmill::DecodeJpeg(file, picture).ok);
    setRate(state);
}
BENCHMARK(JpegDecode)->Apply(OverSizesAndScans);

// The peer: libjpeg-turbo alone, decoding into one reused buffer.
void LibjpegDecode(benchmark::State& state) {
    const Photograph& p = photographOf(state);
    const Bytes file = jpegOf(p, state.range(1) != 0);
    Bytes out(p.rgb.size());
    for (auto _ : state) {
        // The decompressor is created and destroyed in each iteration, so its setup is timed as in
        // our path.
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        // RGB output is requested after the header is read and before decompression starts. Each
        // row then fills exactly width * 3 bytes of out.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + std::size_t(info.output_scanline) * p.width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state);
}
BENCHMARK(LibjpegDecode)->Apply(OverSizesAndScans);

// ---- whole commands on files of the photograph, each writing its result into a file

std::string scratchFile(const benchmark::State& state, const std::string& extension) {
    // The path is named by width and extension. For example, width 768 with "out.png" gives
    // photo768.out.png, which keeps the output apart from the photo768.png input.
    return (pixmill::bench::ScratchDirectory() / ("photo" + std::to_string(state.range(0)) + "." + extension)).string();
}

// The file is written while the command line is being built, so it exists before RunCommand
// receives the line.
std::string pngFile(const benchmark::State& state) {
    const std::string path = scratchFile(state, "png");
    const Photograph& p = photographOf(state);
    pixmill::bench::WriteBytes(path, pixmill::EncodePngRgb(p.width, p.height, p.rgb));
    return path;
}

std::string jpegFile(const benchmark::State& state) {
    const std::string path = scratchFile(state, "jpg");
    pixmill::bench::WriteBytes(path, jpegOf(photographOf(state), false));
    return path;
}

// Writes a binary P6 with maxval 255. The stream is closed, and its data flushed, when the
// function returns.
std::string ppmFile(const benchmark::State& state) {
    const std::string path = scratchFile(state, "ppm");
    const Photograph& p = photographOf(state);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    return path;
}

std::string rgb888File(const benchmark::State& state) {
    const std::string path = scratchFile(state, "888");
    const Photograph& p = photographOf(state);
    pixmill::ImageWriteRgb888(path.c_str(), p.width, p.height, p.rgb);
    return path;
}

// Runs the command line as the benchmark's timed work, then sets the rate for one photograph per
// run.
void command(benchmark::State& state, const std::string& program, const std::string& line) {
    pixmill::bench::RunCommand(state, program, line);
    setRate(state);
}

const std::string kPixmill = pixmill::bench::PixmillProgram();

void PixmillPngToRgbCommand(benchmark::State& state) {
    // Our command names its output file. netpbm's writes to standard output, which is redirected
    // into a file, so each side writes the picture to disk.
    command(state, kPixmill, kPixmill + " pngtorgb " + pngFile(state) + " " + scratchFile(state, "888") + " >/dev/null");
}
void NetpbmPngtopnmCommand(benchmark::State& state) {
    command(state, "pngtopnm", "pngtopnm " + pngFile(state) + " > " + scratchFile(state, "ppm") + " 2>/dev/null");
}
void PixmillJpegToRgbCommand(benchmark::State& state) {
    command(state, kPixmill, kPixmill + " jpgtorgb " + jpegFile(state) + " " + scratchFile(state, "888") + " >/dev/null");
}
void NetpbmJpegtopnmCommand(benchmark::State& state) {
    command(state, "jpegtopnm", "jpegtopnm " + jpegFile(state) + " > " + scratchFile(state, "ppm") + " 2>/dev/null");
}
void PixmillRgbToPngCommand(benchmark::State& state) {
    command(state, kPixmill, kPixmill + " rgbtopng " + rgb888File(state) + " " + scratchFile(state, "out.png") + " >/dev/null");
}
void NetpbmPnmtopngCommand(benchmark::State& state) {
    command(state, "pnmtopng", "pnmtopng " + ppmFile(state) + " > " + scratchFile(state, "out.png") + " 2>/dev/null");
}

// Real time is used because these rows start processes and write files.
void OverSizesTimed(benchmark::internal::Benchmark* b) {
    pixmill::bench::OverScreenSizes(b);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(PixmillPngToRgbCommand)->Apply(OverSizesTimed);
BENCHMARK(NetpbmPngtopnmCommand)->Apply(OverSizesTimed);
BENCHMARK(PixmillJpegToRgbCommand)->Apply(OverSizesTimed);
BENCHMARK(NetpbmJpegtopnmCommand)->Apply(OverSizesTimed);
BENCHMARK(PixmillRgbToPngCommand)->Apply(OverSizesTimed);
BENCHMARK(NetpbmPnmtopngCommand)->Apply(OverSizesTimed);

}  // namespace
