// Per-call time of our erf, erfc, log-gamma, J0 and Y0 against glibc over
// the same arguments, which cross every branch of each function. The
// _Untrapped runs switch the library's signal trap off; these functions
// read no caller memory and skip the trap, so both runs should agree.
// erf_gamma_bessel_vs_libs_bench adds GSL and reports medians and ratios.
#include <benchmark/benchmark.h>
#include <math.h>

#include <cmath>
#include <vector>

#include "numlib/nml.h"

namespace {

std::vector<double> Arguments(double lo, double hi)
{
    std::vector<double> xs(1024);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = lo + (hi - lo) * static_cast<double>((i * 613) % xs.size()) / static_cast<double>(xs.size());
    }
    return xs;
}

template <double (*F)(double)>
void Run(benchmark::State& state, double lo, double hi, int trapping = 1)
{
    nml_error_options(NML_SIGNAL_TRAPPING, trapping, 0);
    const std::vector<double> xs = Arguments(lo, hi);
    for (auto _ : state) {
        double sum = 0;
        for (double x : xs) sum += F(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
    nml_error_options(NML_SIGNAL_TRAPPING, 1, 0);
}

double Glibc_Erf(double x) { return std::erf(x); }
double Glibc_Erfc(double x) { return std::erfc(x); }
double Glibc_Lgamma(double x) { return std::lgamma(x); }
double Glibc_J0(double x) { return ::j0(x); }
double Glibc_Y0(double x) { return ::y0(x); }

void Erf_Ours(benchmark::State& s) { Run<nml_d_erf>(s, -7, 7); }
void Erf_Ours_Untrapped(benchmark::State& s) { Run<nml_d_erf>(s, -7, 7, 0); }
void Erf_Glibc(benchmark::State& s) { Run<Glibc_Erf>(s, -7, 7); }
void Erfc_Ours(benchmark::State& s) { Run<nml_d_erfc>(s, -7, 26); }
void Erfc_Ours_Untrapped(benchmark::State& s) { Run<nml_d_erfc>(s, -7, 26, 0); }
void Erfc_Glibc(benchmark::State& s) { Run<Glibc_Erfc>(s, -7, 26); }
void Lgamma_Ours(benchmark::State& s) { Run<nml_d_log_gamma>(s, 0.01, 100); }
void Lgamma_Ours_Untrapped(benchmark::State& s) { Run<nml_d_log_gamma>(s, 0.01, 100, 0); }
void Lgamma_Glibc(benchmark::State& s) { Run<Glibc_Lgamma>(s, 0.01, 100); }
void J0_Ours(benchmark::State& s) { Run<nml_d_bessel_J0>(s, 0, 40); }
void J0_Ours_Untrapped(benchmark::State& s) { Run<nml_d_bessel_J0>(s, 0, 40, 0); }
void J0_Glibc(benchmark::State& s) { Run<Glibc_J0>(s, 0, 40); }
void Y0_Ours(benchmark::State& s) { Run<nml_d_bessel_Y0>(s, 0.01, 40); }
void Y0_Ours_Untrapped(benchmark::State& s) { Run<nml_d_bessel_Y0>(s, 0.01, 40, 0); }
void Y0_Glibc(benchmark::State& s) { Run<Glibc_Y0>(s, 0.01, 40); }

BENCHMARK(Erf_Ours);
BENCHMARK(Erf_Ours_Untrapped);
BENCHMARK(Erf_Glibc);
BENCHMARK(Erfc_Ours);
BENCHMARK(Erfc_Ours_Untrapped);
BENCHMARK(Erfc_Glibc);
BENCHMARK(Lgamma_Ours);
BENCHMARK(Lgamma_Ours_Untrapped);
BENCHMARK(Lgamma_Glibc);
BENCHMARK(J0_Ours);
BENCHMARK(J0_Ours_Untrapped);
BENCHMARK(J0_Glibc);
BENCHMARK(Y0_Ours);
BENCHMARK(Y0_Ours_Untrapped);
BENCHMARK(Y0_Glibc);

}  // namespace

BENCHMARK_MAIN();
