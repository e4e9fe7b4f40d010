// Group 4 coding of a text-like 5000 x 7000 page in one strip: ours against
// libtiff's, in the same run.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <cstdlib>
#include <vector>

#include "imagefile/tiff/fax_codec.h"
#include "tests/imagefile/libtiff_bilevel.h"

namespace {

constexpr int kWidth = 5000;
constexpr int kHeight = 7000;

const BilevelPage& Page()
{
    static const BilevelPage page = Make_Page(PageKind::text, kWidth, kHeight);
    return page;
}

// The page in libtiff's WhiteIsZero rows.
const std::vector<uint8_t>& Inverted_Page()
{
    static const std::vector<uint8_t> bits = [] {
        std::vector<uint8_t> b = Page().bits;
        for (uint8_t& x : b) x = static_cast<uint8_t>(~x);
        return b;
    }();
    return bits;
}

const std::vector<uint8_t>& Strip()
{
    static const std::vector<uint8_t> strip = [] {
        const BilevelPage& page = Page();
        std::vector<uint8_t> out(page.bits.size() * 2);
        size_t written = 0;
        if (FaxEncodeStrip(4, kWidth, kHeight, page.bits.data(), page.Row_Bytes(), out.data(), out.size(), &written))
            abort();
        out.resize(written);
        return out;
    }();
    return strip;
}

TIFF* Open_For_Write(LibtiffMemory& file)
{
    TIFF* tif = file.Open("w");
    Set_Bilevel_Tags(tif, kWidth, kHeight, {COMPRESSION_CCITTFAX4, FILLORDER_MSB2LSB, 0, 0});
    return tif;
}

void Group4_Decode_Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& strip = Strip();
    std::vector<uint8_t> page(Page().bits.size());
    for (auto _ : state) {
        if (FaxDecodeStrip(4, 0, kWidth, kHeight, strip.data(), strip.size(), page.data(), Page().Row_Bytes()))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(page.data());
    }
    state.SetLabel(std::to_string(strip.size()) + " coded bytes");
}

void Group4_Decode_Libtiff(benchmark::State& state)
{
    LibtiffMemory file;
    TIFF* tif = Open_For_Write(file);
    TIFFWriteRawStrip(tif, 0, const_cast<uint8_t*>(Strip().data()), static_cast<tmsize_t>(Strip().size()));
    TIFFClose(tif);
    LibtiffMemory copy(file.Bytes());
    tif = copy.Open("r");
    std::vector<uint8_t> page(Page().bits.size());
    for (auto _ : state) {
        if (TIFFReadEncodedStrip(tif, 0, page.data(), static_cast<tmsize_t>(page.size())) < 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(page.data());
    }
    TIFFClose(tif);
}

void Group4_Encode_Ours(benchmark::State& state)
{
    const BilevelPage& page = Page();
    std::vector<uint8_t> out(page.bits.size());
    for (auto _ : state) {
        size_t written = 0;
        if (FaxEncodeStrip(4, kWidth, kHeight, page.bits.data(), page.Row_Bytes(), out.data(), out.size(), &written))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
}

void Group4_Encode_Libtiff(benchmark::State& state)
{
    std::vector<uint8_t> rows = Inverted_Page();
    for (auto _ : state) {
        LibtiffMemory file;
        TIFF* tif = Open_For_Write(file);
        if (TIFFWriteEncodedStrip(tif, 0, rows.data(), static_cast<tmsize_t>(rows.size())) < 0)
            state.SkipWithError("encode failed");
        TIFFClose(tif);
        benchmark::DoNotOptimize(file.Bytes().data());
    }
}

BENCHMARK(Group4_Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Group4_Decode_Libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(Group4_Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Group4_Encode_Libtiff)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
