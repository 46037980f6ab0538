// PNG and JPEG reading and PNG writing of a 768 x 560 photograph (the corpus one, or a
// synthetic picture when the corpus is not at hand), in megapixels per second. The libraries
// do the coding; what is measured is our whole path, transforms and compositing included,
// beside libjpeg-turbo's plain decode of the same file as the peer.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "pixmill/bridge/png_jpeg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 768, kHeight = 560;

const Bytes& photograph() {
    static const Bytes rgb = [] {
        Bytes p(std::size_t(kWidth) * kHeight * 3);
        std::ifstream in(PIXMILL_CORPUS "/astronaut-768x560.tga", std::ios::binary);
        Bytes tga{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const bool usable = tga.size() >= 18 + p.size() && tga[2] == 2 && tga[16] == 24;
        for (std::size_t i = 0; i < p.size() / 3; ++i) {
            if (usable) {
                const std::uint8_t* bgr = &tga[18 + tga[0] + i * 3];
                p[i * 3] = bgr[2], p[i * 3 + 1] = bgr[1], p[i * 3 + 2] = bgr[0];
            } else {
                const std::size_t x = i % kWidth, y = i / kWidth;
                p[i * 3] = std::uint8_t(x * 255 / kWidth), p[i * 3 + 1] = std::uint8_t((x * y) >> 8), p[i * 3 + 2] = std::uint8_t(y);
            }
        }
        return p;
    }();
    return rgb;
}

Bytes jpegOf(const Bytes& rgb, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kWidth, info.image_height = kHeight, info.input_components = 3, info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(rgb.data()) + std::size_t(info.next_scanline) * kWidth * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes file(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return file;
}

void setRate(benchmark::State& state) {
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_PngEncodeRgb(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pixmill::EncodePngRgb(kWidth, kHeight, photograph()));
    setRate(state);
}
BENCHMARK(BM_PngEncodeRgb)->Unit(benchmark::kMillisecond);

void BM_PngDecodeRgb(benchmark::State& state) {
    const Bytes file = pixmill::EncodePngRgb(kWidth, kHeight, photograph());
    pixmill::DecodedPicture picture;
    for (auto _ : state) benchmark::DoNotOptimize(pixmill::DecodePng(file, picture).ok);
    setRate(state);
}
BENCHMARK(BM_PngDecodeRgb)->Unit(benchmark::kMillisecond);

void BM_JpegDecode(benchmark::State& state) {
    const Bytes file = jpegOf(photograph(), state.range(0) != 0);
    pixmill::DecodedPicture picture;
    for (auto _ : state) benchmark::DoNotOptimize(pixmill::DecodeJpeg(file, picture).ok);
    setRate(state);
}
BENCHMARK(BM_JpegDecode)->Arg(0)->Arg(1)->ArgNames({"progressive"})->Unit(benchmark::kMillisecond);

// The peer: libjpeg-turbo alone, decoding into one reused buffer.
void BM_JpegDecodePeerLibjpeg(benchmark::State& state) {
    const Bytes file = jpegOf(photograph(), state.range(0) != 0);
    Bytes out(std::size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + std::size_t(info.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state);
}
BENCHMARK(BM_JpegDecodePeerLibjpeg)->Arg(0)->Arg(1)->ArgNames({"progressive"})->Unit(benchmark::kMillisecond);

}  // namespace
