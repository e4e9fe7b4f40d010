// JPEG decode and encode of a 4000 x 3000 colour image (4:2:0, quality 85,
// integer DCT) against libjpeg-turbo in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "imagefile/core/image_rows.h"
#include "bench/imagefile/jpeg_bench_support.h"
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
    for (auto _ : state) Libjpeg_Decode(f.encoded, kWidth, out.data());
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
    for (auto _ : state) Libjpeg_Encode(f.rgb, kWidth, kHeight, state.range(0) == 2);
}

}  // namespace

BENCHMARK(BM_QuorvelDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorvelEncode)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegEncode)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
