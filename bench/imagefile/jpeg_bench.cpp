// JPEG decode and encode of a 4000 x 3000 colour image (4:2:0, quality 85,
// integer DCT) against libjpeg-turbo in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "imagefile/core/image_rows.h"
#include "bench/imagefile/bench_photo.h"
#include "imagefile/jpeg/jpeg.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

struct Fixture {
    ImageDescriptor image{};
    std::vector<unsigned char> rgb;     // top-down red-green-blue
    std::vector<unsigned char> encoded; // our baseline file
    Fixture()
    {
        Make_Bench_Photo(kWidth, kHeight, &image, &rgb);
        void* block = nullptr;
        size_t size = 0;
        JpegSaveMemory(&block, &size, &image, 85, JPEG_BASELINE);
        encoded.assign(static_cast<unsigned char*>(block), static_cast<unsigned char*>(block) + size);
        FreeImageMemory(block);
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

void BM_QuorvelDecode(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(JpegLoadMemory(f.encoded.data(), f.encoded.size(), &f.image));
}

void BM_LibjpegDecode(benchmark::State& state)
{
    Fixture& f = Shared();
    std::vector<unsigned char> out(static_cast<size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, f.encoded.data(), static_cast<unsigned long>(f.encoded.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = out.data() + static_cast<size_t>(cinfo.output_scanline) * kWidth * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
    }
}

void BM_QuorvelEncode(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        void* block = nullptr;
        size_t size = 0;
        JpegSaveMemory(&block, &size, &f.image, 85, static_cast<int>(state.range(0)));
        FreeImageMemory(block);
    }
}

void BM_LibjpegEncode(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &mem, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 85, TRUE);
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.optimize_coding = state.range(0) == 2;
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = f.rgb.data() + static_cast<size_t>(cinfo.next_scanline) * kWidth * 3;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::free(mem);
    }
}

}  // namespace

BENCHMARK(BM_QuorvelDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorvelEncode)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEncode)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
