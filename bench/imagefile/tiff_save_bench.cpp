// Whole saves to named files, in the folder TMPDIR gives (ext4 or tmpfs): a
// 256 x 256 grey TIFF page saved over a file of one name (replaced by a
// synced temporary) and over one of two names (written in place), a page
// appended to a file of four pages both ways, and a BMP saved in place.
// The appended file is set back to its four pages between rounds, outside
// the timing.
//
// Run without arguments, it interleaves the benchmarks at random and repeats
// each 9 times, reporting mean, median and spread; the machine's load is
// printed before and after. Arguments (Google Benchmark flags) replace those
// defaults.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/imagefile/interleaved_main.h"
#include "imagefile/imagefile.h"

namespace {

using Bytes = std::vector<char>;

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tiff-save-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern + "/";
    }();
    return folder;
}

struct Image {
    ImageDescriptor d{};
    Image()
    {
        if (AllocateImage(&d, 256, 256, 8) != 0) std::abort();
        uint32_t state = 1;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < d.rowBytes; ++x) {
                state = state * 1103515245u + 12345u;
                d.pixels[y * d.rowBytes + x] = static_cast<uint8_t>(state >> 24);
            }
    }
    ~Image() { FreeImage(&d); }
};

Image& The_Image()
{
    static Image image;
    return image;
}

Bytes Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts `bytes` into the file `path` without replacing it (its links stay).
void Write_Over(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) std::abort();
}

// The file `name` in the folder, with a second name when `linked`.
std::string Make_File(const std::string& name, bool linked, int pages)
{
    const std::string path = Folder() + name;
    std::filesystem::remove(path);
    for (int p = 0; p < pages; ++p)
        if (TiffSavePage(TIFF_SAVE_NONE, &The_Image().d, path.c_str(), p, nullptr, nullptr) != 0) std::abort();
    if (linked) {
        std::filesystem::remove(path + ".alias");
        std::filesystem::create_hard_link(path, path + ".alias");
    }
    return path;
}

void Set_Bytes(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}

void Tiff_Save(benchmark::State& state)
{
    const bool linked = state.range(0) != 0;
    const std::string path = Make_File(linked ? "save-in-place.tif" : "save-replaced.tif", linked, 1);
    for (auto _ : state)
        if (TiffSave(path.c_str(), &The_Image().d, TIFF_SAVE_NONE) != 0) state.SkipWithError("save failed");
    Set_Bytes(state, path);
}

void Tiff_Append(benchmark::State& state)
{
    const bool linked = state.range(0) != 0;
    const std::string path = Make_File(linked ? "append-in-place.tif" : "append-replaced.tif", linked, 4);
    const Bytes four = Read(path);
    for (auto _ : state) {
        if (TiffSavePage(TIFF_SAVE_NONE, &The_Image().d, path.c_str(), 4, nullptr, nullptr) != 0)
            state.SkipWithError("append failed");
        state.PauseTiming();
        Write_Over(path, four);
        state.ResumeTiming();
    }
    Set_Bytes(state, path);
}

void Bmp_Save_In_Place(benchmark::State& state)
{
    const std::string path = Folder() + "in-place.bmp";
    if (BmpSave(path.c_str(), &The_Image().d, 0) != 0) std::abort();
    std::filesystem::remove(path + ".alias");
    std::filesystem::create_hard_link(path, path + ".alias");
    for (auto _ : state)
        if (BmpSave(path.c_str(), &The_Image().d, 0) != 0) state.SkipWithError("save failed");
    Set_Bytes(state, path);
}

BENCHMARK(Tiff_Save)->ArgName("in_place")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tiff_Append)->ArgName("in_place")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Bmp_Save_In_Place)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return Run_Interleaved(argc, argv, [] { std::filesystem::remove_all(Folder()); });
}
