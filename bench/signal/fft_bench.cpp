// Our real FFT and correlation against FFTW (single precision, r2c/c2r with
// FFTW_MEASURE plans made outside the timed loops), sizes 2^10..2^18. After
// the usual table, prints the time ratio ours/FFTW per size.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <complex>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "signal/fft.h"
#include "signal/fft_correlate.h"

namespace {

std::vector<float> Noise(size_t n, unsigned seed)
{
    std::vector<float> v(n);
    unsigned s = seed;
    for (float& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// Real forward transform of N samples.
void Ours_Real(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FFT_Plan plan;
    plan.Prepare(n / 2);
    std::vector<float> in = Noise(n, 1), out(n);
    for (auto _ : state) {
        plan.Real_Forward(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void Fftw_Real(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    float* in = fftwf_alloc_real(n);
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    std::vector<float> x = Noise(n, 1);
    std::memcpy(in, x.data(), n * sizeof(float));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

// Full linear correlation of two series of N/2 samples (transform length N),
// the template spectrum kept between calls on both sides.
void Ours_Correlate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0)), half = n / 2;
    FFT_Correlator corr;
    corr.Prepare(half, half);
    std::vector<float> a = Noise(half, 2), b = Noise(half, 3), out(n);
    corr.Set_Template(b.data(), half);
    for (auto _ : state) {
        corr.Correlate(a.data(), half, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void Fftw_Correlate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0)), half = n / 2;
    float* pad = fftwf_alloc_real(n);
    float* res = fftwf_alloc_real(n);
    fftwf_complex* spec = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, pad, spec, FFTW_MEASURE);
    fftwf_plan inv = fftwf_plan_dft_c2r_1d(n, spec, res, FFTW_MEASURE);
    std::vector<float> a = Noise(half, 2), b = Noise(half, 3), out(n);
    std::vector<std::complex<float>> tspec(n / 2 + 1);
    std::memset(pad, 0, n * sizeof(float));
    std::memcpy(pad, b.data(), half * sizeof(float));
    fftwf_execute(fwd);
    for (int k = 0; k <= n / 2; ++k) tspec[k] = std::conj(std::complex<float>(spec[k][0], spec[k][1])) / float(n);
    for (auto _ : state) {
        std::memcpy(pad, a.data(), half * sizeof(float));
        fftwf_execute(fwd);
        for (int k = 0; k <= n / 2; ++k) {
            // Plain arithmetic: std::complex's product checks for NaN.
            float ar = spec[k][0], ai = spec[k][1], br = tspec[k].real(), bi = tspec[k].imag();
            spec[k][0] = ar * br - ai * bi;
            spec[k][1] = ar * bi + ai * br;
        }
        fftwf_execute(inv);
        std::memcpy(out.data(), res, half * sizeof(float));
        std::memcpy(out.data() + half, res + n - (half - 1), (half - 1) * sizeof(float));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
    fftwf_free(pad);
    fftwf_free(res);
    fftwf_free(spec);
}

BENCHMARK(Ours_Real)->RangeMultiplier(2)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fftw_Real)->RangeMultiplier(2)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_Correlate)->RangeMultiplier(2)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMicrosecond);
BENCHMARK(Fftw_Correlate)->RangeMultiplier(2)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of every run for the ratio table.
class Ratio_Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the size.
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !medians.count(r.run_name.str()))
                times[r.run_name.str()] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[r.run_name.str()] = r.GetAdjustedRealTime();
                medians.insert(r.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%8s %14s %14s\n", "N", "real ours/FFTW", "corr ours/FFTW");
    for (int n = 1 << 10; n <= 1 << 18; n *= 2) {
        const std::string s = "/" + std::to_string(n);
        auto ratio = [&](const char* ours, const char* fftw) {
            auto a = reporter.times.find(ours + s), b = reporter.times.find(fftw + s);
            return a != reporter.times.end() && b != reporter.times.end() && b->second > 0 ? a->second / b->second : 0.0;
        };
        std::printf("%8d %14.2f %14.2f\n", n, ratio("Ours_Real", "Fftw_Real"), ratio("Ours_Correlate", "Fftw_Correlate"));
    }
    benchmark::Shutdown();
    return 0;
}
