// The window of a network read from an archive cut by hour and channel:
// one miniSEED file (Steim-2, 512-byte records, 20 samples/s) per channel
// and hour, 150, 300 and 600 channels. A report run (run_flat 2) over one
// hour reads the window as a run reads it; Debian's libmseed decodes the
// same files into traces (ms_readtraces) as the reference, holding them as a
// window holds its traces. Each repetition runs in a process of its own and
// is timed in the CPU seconds, user and system, of that process (the pages a
// window's samples take in included; the time column is that CPU time).
// After the table the program prints the medians per window, the growth from
// 300 to 600 channels (2 = linear) and the ratio of the run's time to
// libmseed's.
#include <benchmark/benchmark.h>
#include <libmseed.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/matchloc/network_archive.h"
#include "matchloc/match_loc.h"

namespace {

constexpr int kRate = 20;

// An archive of channels / 3 stations over one hour, written on first use
// and removed at exit.
struct Archive {
    std::string root, inp, error;
    std::vector<std::string> files;

    explicit Archive(int channels)
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-network-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            error = "no temporary folder";
            return;
        }
        root = tmpl + "/";
        if (!network_archive::Write(root, channels / 3, 1, kRate, &error)) return;
        for (const auto& f : std::filesystem::directory_iterator(root + "continuous_mseed"))
            files.push_back(f.path().string());
        std::sort(files.begin(), files.end());
        inp = root + "MatchLoc.inp";
        std::ofstream(inp) << "path_templ= " << root << "templates/\n"
                           << "path_cont= " << root << "continuous_mseed/\n"
                           << "path_out= " << root << "out/\n"
                           << "1D_velmod= " << root << "model.txt\n"
                           << "f_naming= YYYYMMDDHH\n"
                              "scan_start= 2019 01 01 00\nscan_end= 2019 01 01 01\n"
                              "num_templ= 2\nchn_flag= 7\nphase= 2\nsampl_rate= 20\n"
                              "filter_fl= 1.0\nfilter_fh= 4.0\nfilt_flag= 3\nlen_fft= 15\n"
                              "t_before= 1.0\nt_after= 4.0\nt_mask= 3.0\n"
                              "CCmi= 0.5 0.6 0.8, remove_mean=0\nSNRmi= 3\n"
                              "Search R_H= 2.0\nGrid_num_H= 20\nSearch R_V= 2\nGrid_num_V= 20\nrun_flat= 2\n"
                              "out_flat= 3, sac_b=5, sac_len=60, m>=2.0, C>=0.70\n"
                              "time_zone= 0.00\ntz_seed_fn= 0.00\n"
                              "Mmi=0.0, Mmx=8.0, Hmi=0.0, Hmx=30.0, Rmx=150.0\n";
    }
    ~Archive()
    {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

const Archive& Archive_Of(int channels)
{
    static std::map<int, std::unique_ptr<Archive>> made;
    auto& a = made[channels];
    if (!a) a = std::make_unique<Archive>(channels);
    return *a;
}

// The CPU seconds, user and system, that a child process spends on
// `work`: every repetition starts from the same memory, as a run does in its
// own process. Negative when the child fails.
template <class Work>
double Child_Cpu_Seconds(Work work)
{
    const pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage use{};
    if (pid < 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Times `work` in a child per iteration.
template <class Work>
void Time_In_Child(benchmark::State& state, const Archive& a, Work work)
{
    if (!a.error.empty()) {
        state.SkipWithError(a.error.c_str());
        return;
    }
    for (auto _ : state) {
        std::error_code ec;
        std::filesystem::remove_all(a.root + "out", ec);
        std::filesystem::create_directories(a.root + "out");
        const double cpu = Child_Cpu_Seconds(work);
        if (cpu < 0) {
            state.SkipWithError("the window was not read");
            return;
        }
        state.SetIterationTime(cpu);
    }
}

// The report run over the hour: its one window read, logged and let go.
void Run_Window(benchmark::State& state)
{
    const Archive& a = Archive_Of(static_cast<int>(state.range(0)));
    Time_In_Child(state, a, [&] {
        CMatchLoc job;
        job.prefetch_windows = false;
        return job.Run(a.inp, "2019010100", "2019010101") == 1;
    });
}

// libmseed reading the same files into one trace each, held as a window's
// traces are until it ends.
void Libmseed_Window(benchmark::State& state)
{
    const Archive& a = Archive_Of(static_cast<int>(state.range(0)));
    Time_In_Child(state, a, [&] {
        std::vector<MSTraceGroup*> window;
        std::int64_t samples = 0;
        bool read = true;
        for (const std::string& path : a.files) {
            MSTraceGroup* group = nullptr;
            if (ms_readtraces(&group, const_cast<char*>(path.c_str()), 0, -1.0, -1.0, 0, 1, 1, 0) != MS_NOERROR) {
                read = false;
                break;
            }
            for (MSTrace* t = group->traces; t; t = t->next) samples += t->numsamples;
            window.push_back(group);
        }
        benchmark::DoNotOptimize(samples);
        for (MSTraceGroup*& group : window) mst_freegroup(&group);
        return read;
    });
}

BENCHMARK(Run_Window)
    ->Arg(150)->Arg(300)->Arg(600)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9);
BENCHMARK(Libmseed_Window)
    ->Arg(150)->Arg(300)->Arg(600)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9);

// Keeps the median of each benchmark's CPU time (its manual time), in ms.
class Median_Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    // Repetitions of the cases interleaved, so that a busy spell of a
    // shared machine spreads over all of them; a flag given wins.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    Median_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto median = [&](const char* name, int channels) {
        const auto at = reporter.medians.find(std::string(name) + "/" + std::to_string(channels));
        return at == reporter.medians.end() ? 0.0 : at->second;
    };
    std::printf("\nCPU per window, medians: channels, run (s), libmseed (s), run / libmseed\n");
    for (int channels : {150, 300, 600}) {
        const double run = median("Run_Window", channels), lib = median("Libmseed_Window", channels);
        std::printf("%4d  %8.3f  %8.3f  %6.2f\n", channels, run / 1e3, lib / 1e3, lib > 0 ? run / lib : 0.0);
    }
    const double run300 = median("Run_Window", 300), lib300 = median("Libmseed_Window", 300);
    if (run300 > 0) std::printf("growth 600 / 300 channels, run: %.2f (linear: 2)\n", median("Run_Window", 600) / run300);
    if (lib300 > 0)
        std::printf("growth 600 / 300 channels, libmseed: %.2f\n", median("Libmseed_Window", 600) / lib300);
    benchmark::Shutdown();
    return 0;
}
