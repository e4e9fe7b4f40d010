// The window-scan kernels on one hour of 100 Hz data: 10 templates of 12
// channel pairs, 4 s windows, the 5 x 5 x 5 coarse grid and a refinement grid
// of 20 steps per side, with a few planted events.
// - Correlation stage: the normalised correlation traces of every chunk,
//   template and pair, ours against the same computation with FFTW (single
//   precision r2c/c2r, FFTW_MEASURE plans, chunk and template spectra reused
//   alike, the same energies); one thread each.
// - Whole kernel scan (correlation, stacking, detection, refinement,
//   magnitudes) through Scan_Window_Kernel, for 1 and for all threads, and
//   on all threads beside another process that holds one core, and beside
//   processes that hold every core of the machine outside this process's
//   CPU affinity (run it under taskset: a job bound to some CPUs of a busy
//   host). Kernel_Scan_With_Gaps: the same scan where two channels hold
//   fill (a late start, a minute's gap), for 1 and for all threads.
// - Busy_Cores_Count: the count of cores other processes keep busy that
//   each scan takes as it starts, alone and beside one busy process.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "matchloc/scan/correlation_trace.h"
#include "matchloc/scan/window_scan.h"
#include "platform/busy_cores.h"
#include "tests/matchloc/scan/scan_fixture.h"

extern char** environ;

namespace {

constexpr double kDelta = 0.01;
constexpr int kSamples = 360000;
constexpr int kChannels = 12;
constexpr int kTemplates = 10;
constexpr int kWindow = 400;
constexpr int kChunk = 32768;

// 12 stations 6 to 40 km from the template events, 8 km deep; each
// template its own waveforms; five events of template 3 at its hypocentre.
scan_fixture::Spec Bench_Spec()
{
    scan_fixture::Spec s;
    s.stations = scan_fixture::Spiral_Stations(kChannels, 6.0, 40.0);
    s.delta = kDelta;
    s.templates = kTemplates;
    s.wave = scan_fixture::Tones_Wave(kTemplates, kChannels);
    s.noise = 0.1;
    s.noise_seed = 1;
    s.planted_samples = kWindow * 2;
    return s;
}

struct Setup : scan_fixture::Scan_Inputs {
    Chunk_Plan plan;

    Setup() : Scan_Inputs(Bench_Spec(), kSamples * kDelta)
    {
        for (int e = 0; e < 5; ++e) Plant({300.0 + 700.0 * e, 0.0, 0.0, 0.0, 1.0}, 3);
        settings.chunk_length = kChunk;
        settings.CCmi_3sta = 0.6f;
        settings.SNRmi = 6.0f;
        std::string error;
        if (!Plan_Chunks(settings, templates, channels, plan, &error)) std::fprintf(stderr, "plan: %s\n", error.c_str());
    }
};

const Setup& The_Setup()
{
    static const Setup s;
    return s;
}

// Our correlation stage: all chunks, templates and pairs.
void Ours_Correlation_Stage(benchmark::State& state)
{
    const Setup& s = The_Setup();
    const int N = s.plan.length;
    Chunk_Correlator corr;
    corr.Prepare(N, kWindow);
    std::vector<std::vector<float>> tspec;
    std::vector<double> tenergy;
    for (const Scan_Template& t : s.templates)
        for (const Template_Channel& c : t.channels) {
            tspec.emplace_back(static_cast<std::size_t>(N));
            corr.Template_Spectrum(c.window.data(), tspec.back().data());
            double e = 0.0;
            for (float v : c.window) e += static_cast<double>(v) * v;
            tenergy.push_back(e);
        }
    std::vector<std::vector<float>> cspec(kChannels, std::vector<float>(static_cast<std::size_t>(N)));
    std::vector<std::vector<double>> energy(kChannels, std::vector<double>(static_cast<std::size_t>(N)));
    std::vector<double> total(kChannels);
    std::vector<float> cc(static_cast<std::size_t>(N));
    for (auto _ : state) {
        for (int k = 0; k < s.plan.chunks; ++k) {
            const int g = Chunk_At(s.plan, k).start, n = std::min(N, kSamples - g);
            for (int c = 0; c < kChannels; ++c) {
                const float* x = s.data[static_cast<std::size_t>(c)].data() + g;
                Sliding_Energy(x, n, kWindow, energy[static_cast<std::size_t>(c)].data());
                total[static_cast<std::size_t>(c)] = Sum_Of_Squares(x, n);
                corr.Chunk_Spectrum(x, n, cspec[static_cast<std::size_t>(c)].data());
            }
            std::size_t i = 0;
            for (const Scan_Template& t : s.templates)
                for (const Template_Channel& ch : t.channels) {
                    const std::size_t c = static_cast<std::size_t>(ch.continuous);
                    corr.Correlate(cspec[c].data(), s.data[c].data() + g, n, energy[c].data(), total[c], tspec[i].data(),
                                   ch.window.data(), tenergy[i], cc.data());
                    ++i;
                    benchmark::DoNotOptimize(cc.data());
                }
        }
    }
    state.counters["chunks"] = s.plan.chunks;
    state.counters["N"] = N;
}

// The same normalised correlations with FFTW.
void Fftw_Correlation_Stage(benchmark::State& state)
{
    const Setup& s = The_Setup();
    const int N = s.plan.length, H = N / 2 + 1, lags = N - kWindow + 1;
    float* pad = fftwf_alloc_real(static_cast<std::size_t>(N));
    float* res = fftwf_alloc_real(static_cast<std::size_t>(N));
    fftwf_complex* spec = fftwf_alloc_complex(static_cast<std::size_t>(H));
    fftwf_plan fwd = fftwf_plan_dft_r2c_1d(N, pad, spec, FFTW_MEASURE);
    fftwf_plan inv = fftwf_plan_dft_c2r_1d(N, spec, res, FFTW_MEASURE);
    auto transform = [&](const float* x, int n, std::vector<float>& out, bool conj_scaled) {
        std::memset(pad, 0, static_cast<std::size_t>(N) * sizeof(float));
        std::memcpy(pad, x, static_cast<std::size_t>(n) * sizeof(float));
        fftwf_execute(fwd);
        out.resize(2 * static_cast<std::size_t>(H));
        const float sc = conj_scaled ? 1.0f / static_cast<float>(N) : 1.0f;
        for (int k = 0; k < H; ++k) {
            out[2 * static_cast<std::size_t>(k)] = spec[k][0] * sc;
            out[2 * static_cast<std::size_t>(k) + 1] = conj_scaled ? -spec[k][1] * sc : spec[k][1];
        }
    };
    std::vector<std::vector<float>> tspec;
    std::vector<double> tenergy;
    for (const Scan_Template& t : s.templates)
        for (const Template_Channel& c : t.channels) {
            tspec.emplace_back();
            transform(c.window.data(), kWindow, tspec.back(), true);
            double e = 0.0;
            for (float v : c.window) e += static_cast<double>(v) * v;
            tenergy.push_back(e);
        }
    std::vector<std::vector<float>> cspec(kChannels);
    std::vector<std::vector<double>> energy(kChannels, std::vector<double>(static_cast<std::size_t>(N)));
    std::vector<float> cc(static_cast<std::size_t>(N));
    for (auto _ : state) {
        for (int k = 0; k < s.plan.chunks; ++k) {
            const int g = Chunk_At(s.plan, k).start, n = std::min(N, kSamples - g);
            for (int c = 0; c < kChannels; ++c) {
                const float* x = s.data[static_cast<std::size_t>(c)].data() + g;
                Sliding_Energy(x, n, kWindow, energy[static_cast<std::size_t>(c)].data());
                transform(x, n, cspec[static_cast<std::size_t>(c)], false);
            }
            std::size_t i = 0;
            const int valid = std::min(lags, n - kWindow + 1);
            for (const Scan_Template& t : s.templates)
                for (const Template_Channel& ch : t.channels) {
                    const std::vector<float>& a = cspec[static_cast<std::size_t>(ch.continuous)];
                    const std::vector<float>& b = tspec[i];
#pragma omp simd
                    for (int m = 0; m < H; ++m) {
                        const std::size_t r = 2 * static_cast<std::size_t>(m);
                        spec[m][0] = a[r] * b[r] - a[r + 1] * b[r + 1];
                        spec[m][1] = a[r] * b[r + 1] + a[r + 1] * b[r];
                    }
                    fftwf_execute(inv);
                    const double* e = energy[static_cast<std::size_t>(ch.continuous)].data();
                    const double et = tenergy[i];
                    float* out = cc.data();
#pragma omp simd
                    for (int l = 0; l < valid; ++l) {
                        const double el = e[l] > 0.0 ? e[l] : 0.0;
                        out[l] = static_cast<float>(res[l] / std::sqrt(el * et + 1e-10));
                    }
                    std::fill(cc.begin() + valid, cc.begin() + lags, 0.0f);
                    ++i;
                    benchmark::DoNotOptimize(cc.data());
                }
        }
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
    fftwf_free(pad);
    fftwf_free(res);
    fftwf_free(spec);
}

// The whole kernel scan; range(0) threads (0: all).
void Kernel_Scan(benchmark::State& state)
{
    const Setup& s = The_Setup();
    Scan_Settings settings = s.settings;
    settings.threads = static_cast<int>(state.range(0));
    Scan_Stats stats;
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<DetectedEvent> det;
        std::string error;
        if (!Scan_Window_Kernel(settings, s.templates, s.channels, 2458485.0, nullptr, det, &error, &stats))
            state.SkipWithError(error.c_str());
        found = det.size();
    }
    state.counters["detections"] = static_cast<double>(found);
    state.counters["corr_s"] = stats.correlation_seconds;
    state.counters["detect_s"] = stats.detection_seconds;
    state.counters["recomputed_lags"] = static_cast<double>(stats.recomputed_lags);
    // The cores a scan started now would take (all threads asked for).
    state.counters["free_cores"] = platform::Cores_Not_Busy_Elsewhere();
}

// The whole kernel scan over `channels` (the setup's, with unrecorded
// stretches); range(0) threads (0: all).
void Scan_Channels(benchmark::State& state, const std::vector<Continuous_Channel>& channels)
{
    const Setup& s = The_Setup();
    Scan_Settings settings = s.settings;
    settings.threads = static_cast<int>(state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<DetectedEvent> det;
        std::string error;
        if (!Scan_Window_Kernel(settings, s.templates, channels, 2458485.0, nullptr, det, &error))
            state.SkipWithError(error.c_str());
        found = det.size();
    }
    state.counters["detections"] = static_cast<double>(found);
}

// The whole kernel scan with fill in the data: one channel's first 30 s
// and another's minute from 20 min on unrecorded, so the chunks that hold
// them count the pairs at each lag.
void Kernel_Scan_With_Gaps(benchmark::State& state)
{
    const std::vector<Sample_Span> late{{0, static_cast<int>(30 / kDelta)}};
    const std::vector<Sample_Span> gap{{static_cast<int>(1200 / kDelta), static_cast<int>(1260 / kDelta)}};
    std::vector<Continuous_Channel> channels = The_Setup().channels;
    channels[2].unrecorded = late;
    channels[7].unrecorded = gap;
    Scan_Channels(state, channels);
}

// Processes that spin until this benchmark ends them: shells in a busy
// loop, started without fork() (a forked copy of this process would share
// its pages copy-on-write, and the scan would pay a page copy on its next
// write to each of them: not the cost of a busy neighbour).
class Busy_Processes {
public:
    Busy_Processes() = default;
    Busy_Processes(const Busy_Processes&) = delete;
    Busy_Processes& operator=(const Busy_Processes&) = delete;
    ~Busy_Processes()
    {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }

    // One more, bound to `cpu` unless it is negative; false when it cannot
    // be made or bound.
    bool Add(int cpu)
    {
        char sh[] = "sh", c[] = "-c", loop[] = "while :; do :; done";
        char* argv[] = {sh, c, loop, nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return false;
        pids_.push_back(pid);
        if (cpu < 0) return true;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(pid, sizeof one, &one) == 0;
    }

    int Count() const { return static_cast<int>(pids_.size()); }

private:
    std::vector<pid_t> pids_;
};

// The scan beside `busy`, counting them.
void Kernel_Scan_Counted(benchmark::State& state, const Busy_Processes& busy)
{
    Kernel_Scan(state);
    state.counters["busy_processes"] = busy.Count();
}

// The whole kernel scan on all threads while another process holds one core
// with a busy loop (spinning for the whole benchmark). Run beside
// Kernel_Scan/0 with --benchmark_enable_random_interleaving=true and
// repetitions, so both see the same machine.
void Kernel_Scan_Beside_Busy_Process(benchmark::State& state)
{
    Busy_Processes busy;
    if (!busy.Add(-1)) {
        state.SkipWithError("no busy process");
        return;
    }
    Kernel_Scan_Counted(state, busy);
}

// The whole kernel scan on all threads while every CPU of the machine that
// this process may not use is held by a process bound to it: under
// `taskset -c 0-3` on eight CPUs, a job bound to four idle CPUs of a host
// whose other four are busy. Compare with Kernel_Scan/0 under the same
// taskset (interleaved); without taskset there is nothing to hold.
void Kernel_Scan_Beside_Busy_Host(benchmark::State& state)
{
    cpu_set_t ours;
    CPU_ZERO(&ours);
    if (sched_getaffinity(0, sizeof ours, &ours) != 0) {
        state.SkipWithError("no affinity");
        return;
    }
    const long online = sysconf(_SC_NPROCESSORS_CONF);
    Busy_Processes busy;
    for (int cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu)
        if (!CPU_ISSET(cpu, &ours) && !busy.Add(cpu)) {
            state.SkipWithError("cannot bind a busy process");
            return;
        }
    Kernel_Scan_Counted(state, busy);
}

// What taking the count costs at each scan's start; range(0) processes
// spinning beside it (unbound).
void Busy_Cores_Count(benchmark::State& state)
{
    Busy_Processes busy;
    for (int i = 0; i < state.range(0); ++i)
        if (!busy.Add(-1)) {
            state.SkipWithError("no busy process");
            return;
        }
    int free = 0;
    for (auto _ : state) benchmark::DoNotOptimize(free = platform::Cores_Not_Busy_Elsewhere());
    state.counters["free_cores"] = free;
}

BENCHMARK(Ours_Correlation_Stage)->Unit(benchmark::kMillisecond);
BENCHMARK(Fftw_Correlation_Stage)->Unit(benchmark::kMillisecond);
BENCHMARK(Kernel_Scan)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Kernel_Scan_With_Gaps)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Kernel_Scan_Beside_Busy_Process)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Kernel_Scan_Beside_Busy_Host)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Busy_Cores_Count)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
