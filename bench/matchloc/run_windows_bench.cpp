// A whole detection run (CMatchLoc::Run) over several hours of 100 Hz data
// in hour windows: 10 templates of 12 channel pairs (4 three-component
// stations), the example's noise with a few planted events, written once into
// a temporary folder. Run with the next window read while the current one is
// scanned (prefetch) and one window after the other (serial), for 1 and for
// all threads. Counters split the wall time: scan_s is the time inside the
// scans, first_s the time up to the first scan (start-up and the first
// window's load), outside_s the rest of the run spent outside the scans
// (loading, filtering and log writing not hidden behind a scan) and
// outside_pct its share of the run after the first scan's start. The same
// hours come as SAC files per channel and as one SACS container per hour
// (read, like SAC files, only over the part each window needs; peak memory
// of the SACS runs alone: --benchmark_filter=form:1 under /usr/bin/time -v),
// and as SAC files with one sample in 200 (one every 2 s) not a number
// (form:2), lone missing samples that the loading bridges.
#include <benchmark/benchmark.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "examples/example_data.h"
#include "matchloc/match_loc.h"
#include "matchloc/run/window_scanner.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_codec.h"

namespace {

constexpr int kHours = 4;
using Clock = std::chrono::steady_clock;

// The example's four stations at 100 Hz, ten template families around them
// and two planted events an hour.
example::Options Bench_Options()
{
    example::Options o;
    o.rate = 100;
    o.hours = kHours;
    static const char* const kNames[] = {"20181201000000_M2.5.sacs", "20181201010000_M2.5.sacs",
                                         "20181201020000_M2.5.sacs", "20181201030000_M2.5.sacs",
                                         "20181201040000_M2.5.sacs", "20181201050000_M2.5.sacs",
                                         "20181201060000_M2.5.sacs", "20181201070000_M2.5.sacs",
                                         "20181201080000_M2.5.sacs", "20181201090000_M2.5.sacs"};
    o.families.clear();
    for (int f = 0; f < 10; ++f)
        o.families.push_back({kNames[f], 29.95f + 0.02f * static_cast<float>(f % 5),
                              101.98f + 0.05f * static_cast<float>(f / 5), 6.0f + static_cast<float>(f), 2.5f,
                              11u + 7u * static_cast<unsigned>(f)});
    o.events.clear();
    for (int e = 0; e < 2 * kHours; ++e) o.events.push_back({e % 10, 600.0 + 1700.0 * e, 2.2f, 0.3, -0.2, 0.1});
    return o;
}

// The bundled parameter file's settings over `root`, at 100 samples per
// second with chunks of 2^15 samples.
std::string Parameter_Text(const std::string& root, bool sacs, const char* folder = "continuous/")
{
    std::ostringstream s;
    s << "path_templ= " << root << "templates/\n"
      << "path_cont= " << root << (sacs ? "continuous_sacs/" : folder) << "\n"
      << "path_out= " << root << "out/\n"
      << "1D_velmod= " << root << "model.txt\n"
      << (sacs ? "f_naming= YYYYMMDDHH.sacs\n" : "f_naming= YYYYMMDDHH.sta\n")
      << "scan_start= 2019 01 01 00\n"
         "scan_end= 2019 01 01 01\n"
         "num_templ= 10\nchn_flag= 7\nphase= 2\nsampl_rate= 100\n"
         "filter_fl= 1.0\nfilter_fh= 4.0\nfilt_flag= 3\nlen_fft= 15\n"
         "t_before= 1.0\nt_after= 4.0\nt_mask= 3.0\n"
         "CCmi= 0.5 0.6 0.8, remove_mean=0\nSNRmi= 3\n"
         "Search R_H= 2.0\nGrid_num_H= 20\nSearch R_V= 2\nGrid_num_V= 20\nrun_flat= 3\n"
         "out_flat= 3, sac_b=5, sac_len=60, m>=2.0, C>=0.70\n"
         "time_zone= 0.00\ntz_seed_fn= 0.00\n"
         "Mmi=0.0, Mmx=8.0, Hmi=0.0, Hmx=30.0, Rmx=150.0\n";
    return s.str();
}

// The SAC files of each hour as one SACS container "20190101HH.sacs" in
// continuous_sacs/.
bool Write_Containers(const std::string& root, std::string* error)
{
    std::filesystem::create_directories(root + "continuous_sacs");
    const example::Options o = Bench_Options();
    for (int hour = 0; hour < o.hours; ++hour) {
        std::vector<SacRecord> records;
        for (const auto& station : o.stations)
            for (const char* channel : example::kComponents) {
                const std::string path = root + "continuous/" + example::Hour_File_Name(hour, station.name, channel);
                std::optional<SacRecord> r = Read_Sac(path, error);
                if (!r) return false;
                records.push_back(std::move(*r));
            }
        std::vector<unsigned char> bytes;
        char name[32];
        std::snprintf(name, sizeof name, "201901%02d%02d.sacs", 1 + hour / 24, hour % 24);
        if (!Encode_Sacs(records, &bytes) ||
            !example::Write_Bytes(root + "continuous_sacs/" + name, bytes, error))
            return false;
    }
    return true;
}

// The SAC files with one sample in 200 not a number, in continuous_gaps/.
bool Write_Lone_Gaps(const std::string& root, std::string* error)
{
    std::filesystem::create_directories(root + "continuous_gaps");
    for (const auto& f : std::filesystem::directory_iterator(root + "continuous")) {
        std::optional<SacRecord> r = Read_Sac(f.path().string(), error);
        if (!r) return false;
        for (std::size_t k = 200; k < r->samples.size(); k += 200) r->samples[k] = NAN;
        const std::string path = root + "continuous_gaps/" + f.path().filename().string();
        if (Write_Sac(path, r->header, r->samples.data(), 1.0f) != 0) {
            *error = path + " not written";
            return false;
        }
    }
    return true;
}

// The data set, written on first use and removed at exit.
struct Data_Set {
    std::string root, inp, inp_sacs, inp_gaps, error;

    Data_Set()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-run-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            error = "no temporary folder";
            return;
        }
        root = tmpl + "/";
        if (!example::Write_Example(root, Bench_Options(), &error)) return;
        std::filesystem::create_directories(root + "out");
        inp = root + "MatchLoc.inp";
        std::ofstream(inp) << Parameter_Text(root, false);
        if (!Write_Containers(root, &error)) return;
        inp_sacs = root + "MatchLoc_sacs.inp";
        std::ofstream(inp_sacs) << Parameter_Text(root, true);
        if (!Write_Lone_Gaps(root, &error)) return;
        inp_gaps = root + "MatchLoc_gaps.inp";
        std::ofstream(inp_gaps) << Parameter_Text(root, false, "continuous_gaps/");
    }
    ~Data_Set()
    {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

const Data_Set& The_Data()
{
    static const Data_Set d;
    return d;
}

// The job's own scan, timed.
class Timed_Scanner : public Window_Scanner {
public:
    int ScanWindow(CMatchLoc& job, ZQ_WaveData* cont, const Template_Array& templates, int count,
                   MatchLocParams* p) override
    {
        double reached = 0.0;
        return ScanWindowShare(job, cont, templates, count, p, {}, &reached);
    }
    int ScanWindowShare(CMatchLoc& job, ZQ_WaveData* cont, const Template_Array& templates, int count,
                        MatchLocParams* p, const Owned_Origins& own, double* scanned_to) override
    {
        const Clock::time_point begin = Clock::now();
        if (!scanned_) first = begin;
        scanned_ = true;
        const int r = job.ScanWindow(cont, templates, count, p, nullptr, own, scanned_to);
        scan += Clock::now() - begin;
        return r;
    }
    int ScanWindowFullGrid(CMatchLoc& job, ZQ_WaveData* cont, const Template_Array& templates, int count,
                           MatchLocParams* p) override
    {
        return job.ScanWindowFullGrid(cont, templates, count, p);
    }

    Clock::duration scan{};
    Clock::time_point first{};

private:
    bool scanned_ = false;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// range(0): threads (0: all); range(1): 1 prefetch, 0 serial; range(2): 1
// SACS containers, 0 SAC files, 2 SAC files with lone missing samples.
void Run_Hours(benchmark::State& state)
{
    const Data_Set& d = The_Data();
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
#ifdef _OPENMP
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : omp_get_num_procs();
    omp_set_num_threads(threads);
#else
    const int threads = 1;
#endif
    char to[16];
    std::snprintf(to, sizeof to, "20190101%02d", kHours);
    double scan = 0, first = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        std::filesystem::remove_all(d.root + "out", ec);
        std::filesystem::create_directories(d.root + "out");
        state.ResumeTiming();
        CMatchLoc job;
        Timed_Scanner timer;
        job.window_scanner = &timer;
        job.prefetch_windows = state.range(1) != 0;
        const Clock::time_point begin = Clock::now();
        const std::string& inp = state.range(2) == 1 ? d.inp_sacs : state.range(2) == 2 ? d.inp_gaps : d.inp;
        if (job.Run(inp, "2019010100", to) != 1)
            state.SkipWithError("run refused");
        const Clock::time_point end = Clock::now();
        scan = Seconds(timer.scan);
        first = Seconds(timer.first - begin);
        total = Seconds(end - begin);
    }
    state.counters["threads"] = threads;
    state.counters["scan_s"] = scan;
    state.counters["first_s"] = first;
    state.counters["outside_s"] = total - first - scan;
    state.counters["outside_pct"] = total > first ? 100.0 * (total - first - scan) / (total - first) : 0.0;
}

BENCHMARK(Run_Hours)
    ->ArgsProduct({{1, 0}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"threads", "prefetch", "form"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
