// PNG and BMP decoding and encoding of a 4000 x 3000 RGB image, PNG beside
// libpng at the same zlib level (6) and with every row filter tried.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "imagefile/bmp/bmp_file.h"
#include "imagefile/png/png_file.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Smooth gradients with a little noise: photographic enough for the filters.
const ImageDescriptor& Source()
{
    static ImageDescriptor image = [] {
        ImageDescriptor d{};
        if (AllocateImage(&d, kWidth, kHeight, 24) != 0) throw std::runtime_error("no memory");
        std::mt19937 random(3);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = d.pixels + size_t(kHeight - 1 - y) * size_t(d.rowBytes);
            for (int x = 0; x < kWidth; ++x) {
                const int noise = static_cast<int>(random() % 9);
                row[3 * x] = static_cast<uint8_t>(x / 16 + noise);
                row[3 * x + 1] = static_cast<uint8_t>(y / 12 + noise);
                row[3 * x + 2] = static_cast<uint8_t>((x + y) / 28 + noise);
            }
        }
        return d;
    }();
    return image;
}

std::vector<uint8_t> Our_File(bool png)
{
    ImageDescriptor d = Source();
    void* block = nullptr;
    size_t size = 0;
    if ((png ? PngSaveMemory(&d, 0, &block, &size) : BmpSaveMemory(&d, 0, &block, &size)) != 0)
        throw std::runtime_error("save failed");
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    FreeImageMemory(block);
    return bytes;
}

struct Sink {
    std::vector<uint8_t> bytes;
};

void Write_To_Sink(png_structp png, png_bytep data, png_size_t n)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + n);
}

struct Source_Bytes {
    const uint8_t* data;
    size_t left;
};

void Read_From_Bytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* src = static_cast<Source_Bytes*>(png_get_io_ptr(png));
    if (n > src->left) png_error(png, "short");
    std::memcpy(out, src->data, n);
    src->data += n;
    src->left -= n;
}

void BM_Png_Decode_Ours(benchmark::State& state)
{
    const std::vector<uint8_t> file = Our_File(true);
    ImageDescriptor d{};
    AllocateImage(&d, kWidth, kHeight, 24);
    for (auto _ : state)
        if (PngLoadMemory(file.data(), file.size(), &d) != 0) state.SkipWithError("load failed");
    FreeImage(&d);
}

void BM_Png_Decode_Libpng(benchmark::State& state)
{
    const std::vector<uint8_t> file = Our_File(true);
    std::vector<uint8_t> pixels(size_t(kWidth) * 3 * kHeight);
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * kWidth * 3;
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        Source_Bytes src{file.data(), file.size()};
        png_set_read_fn(png, &src, Read_From_Bytes);
        png_read_info(png, info);
        png_set_bgr(png);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
    }
}

void BM_Png_Encode_Ours(benchmark::State& state)
{
    ImageDescriptor d = Source();
    for (auto _ : state) {
        void* block = nullptr;
        size_t size = 0;
        if (PngSaveMemory(&d, 0, &block, &size) != 0) state.SkipWithError("save failed");
        state.counters["bytes"] = double(size);
        FreeImageMemory(block);
    }
}

void BM_Png_Encode_Libpng(benchmark::State& state)
{
    const ImageDescriptor& d = Source();
    std::vector<png_bytep> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) rows[size_t(y)] = d.pixels + size_t(kHeight - 1 - y) * size_t(d.rowBytes);
    for (auto _ : state) {
        Sink sink;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &sink, Write_To_Sink, nullptr);
        png_set_compression_level(png, 6);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        png_set_bgr(png);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        state.counters["bytes"] = double(sink.bytes.size());
    }
}

void BM_Bmp_Decode_Ours(benchmark::State& state)
{
    const std::vector<uint8_t> file = Our_File(false);
    ImageDescriptor d{};
    AllocateImage(&d, kWidth, kHeight, 24);
    for (auto _ : state)
        if (BmpLoadMemory(file.data(), file.size(), &d) != 0) state.SkipWithError("load failed");
    FreeImage(&d);
}

void BM_Bmp_Encode_Ours(benchmark::State& state)
{
    ImageDescriptor d = Source();
    for (auto _ : state) {
        void* block = nullptr;
        size_t size = 0;
        if (BmpSaveMemory(&d, 0, &block, &size) != 0) state.SkipWithError("save failed");
        FreeImageMemory(block);
    }
}

}  // namespace

BENCHMARK(BM_Png_Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Decode_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png_Encode_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp_Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
