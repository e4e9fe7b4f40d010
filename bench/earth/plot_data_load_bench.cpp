// Loading plot-data files: even sets of 8 columns (8 MB and 32 MB) and an
// uneven 8 MB set of 250 columns, one of them holding 1,000,000 values.
// Each is compared with reading the file's bytes alone. After the table the
// program prints the peak memory of a process that loads each file once
// against the file's size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "earth/plot_data.h"

namespace {

struct Set_File {
    const char* name;
    int columns, long_columns, rows;
    std::string path;
};

std::vector<Set_File> files = {
    {"even 8 MB", 8, 8, 125000, ""},
    {"even 32 MB", 8, 8, 500000, ""},
    {"uneven 8 MB", 250, 1, 1000000, ""},
};

void Write_Files()
{
    const std::string dir = std::filesystem::temp_directory_path() / ("plot_data_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (std::size_t i = 0; i < files.size(); ++i) {
        Set_File& f = files[i];
        f.path = dir + "/set" + std::to_string(i) + ".qvp";
        ZQ_PlotData set;
        set.Resize(f.columns, f.rows);
        set.columns_used = f.columns;
        for (int c = 0; c < f.long_columns; ++c) {
            for (int r = 0; r < f.rows; ++r) set.GetColumns()[c][r] = 0.25 * r + c;
            set.GetColumnVars()[c].count = f.rows;
        }
        set.Save(f.path);
    }
}

void Load_Plot_Data(benchmark::State& state)
{
    const Set_File& f = files[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(f.name);
    int loaded = 0;
    for (auto _ : state) {
        ZQ_PlotData set;
        loaded = set.Load(f.path);
        benchmark::DoNotOptimize(set.GetColumns());
    }
    state.counters["loaded"] = loaded;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(f.path)));
}

void Read_Bytes(benchmark::State& state)
{
    const Set_File& f = files[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(f.name);
    for (auto _ : state) {
        std::ifstream in(f.path, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(f.path)));
}

BENCHMARK(Load_Plot_Data)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Read_Bytes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Peak resident memory (KB) of a fresh copy of this program that loads the
// file once.
long Peak_Of_One_Load(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0) {
        execl("/proc/self/exe", "plot_data_load_bench", "--load-once", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--load-once") {
        ZQ_PlotData set;
        return set.Load(argv[2]) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Write_Files();
    benchmark::RunSpecifiedBenchmarks();
    for (const Set_File& f : files) {
        const double mb = static_cast<double>(std::filesystem::file_size(f.path)) / 1e6;
        std::printf("%s: file %.1f MB, peak memory of a process that loads it once %.1f MB\n", f.name, mb,
                    static_cast<double>(Peak_Of_One_Load(f.path)) / 1024);
        std::filesystem::remove(f.path);
    }
    std::filesystem::remove(std::filesystem::path(files[0].path).parent_path());
    benchmark::Shutdown();
    return 0;
}
