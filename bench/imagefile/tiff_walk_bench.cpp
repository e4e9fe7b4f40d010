// TIFF page counts over chains of 10^3, 10^4 and 10^5 directories that
// overlap one another, each claiming 65,535 entries (files of 0.8 to 1.2 MB,
// the tags in order), beside libtiff's TIFFNumberOfDirectories over the same
// files in the same run: ours without page numbers (count and link a
// directory, as libtiff reads them), and with them (a binary search over
// each directory's tags besides). Reading every entry, as the walk did
// before, took 0.14 s, 1.4 s and 14 s over these chains.
//
// Run without arguments, it interleaves the benchmarks at random and repeats
// each 9 times, reporting mean, median and spread; the machine's load is
// printed before and after. Arguments (Google Benchmark flags) replace those
// defaults.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/imagefile/interleaved_main.h"
#include "imagefile/tiff/tiff_read.h"
#include "tests/imagefile/tiff_chains.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/tiff-walk-bench-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        return std::string(name);
    }();
    return folder;
}

// The chain of `count` directories in a file, written once.
const std::string& Chain_File(uint32_t count)
{
    static std::map<uint32_t, std::string> files;
    if (const auto found = files.find(count); found != files.end()) return found->second;
    const std::vector<uint8_t> bytes = Overlapping_Chain(count, true, ChainTags::ordered);
    const std::string path = Folder() + "/chain" + std::to_string(count) + ".tif";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::abort();
    return files.emplace(count, path).first->second;
}

void Set_Counters(benchmark::State& state, uint32_t count)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (count + 2));
    state.SetLabel(std::to_string(std::filesystem::file_size(Chain_File(count)) / 1000) + " KB");
}

void Count_Ours(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    const std::string& path = Chain_File(count);
    for (auto _ : state) {
        int pages = 0;
        if (TiffPageCount(path.c_str(), &pages, nullptr, 0) != 0 || pages != int(count + 2))
            state.SkipWithError("page count failed");
        benchmark::DoNotOptimize(pages);
    }
    Set_Counters(state, count);
}

void Count_Ours_Numbered(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    const std::string& path = Chain_File(count);
    std::vector<int> numbers(count + 2);
    for (auto _ : state) {
        int pages = 0;
        if (TiffPageCount(path.c_str(), &pages, numbers.data(), int(count + 2)) != 0 || pages != int(count + 2))
            state.SkipWithError("page count failed");
        benchmark::DoNotOptimize(numbers.data());
    }
    Set_Counters(state, count);
}

void Count_Libtiff(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    const std::string& path = Chain_File(count);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (!tif || TIFFNumberOfDirectories(tif) != count + 2) state.SkipWithError("libtiff failed");
        if (tif) TIFFClose(tif);
    }
    Set_Counters(state, count);
}

void Chains(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Count_Ours)->Apply(Chains);
BENCHMARK(Count_Ours_Numbered)->Apply(Chains);
BENCHMARK(Count_Libtiff)->Apply(Chains);

}  // namespace

int main(int argc, char** argv)
{
    return Run_Interleaved(argc, argv, [] { std::filesystem::remove_all(Folder()); });
}
