// Per-call time of our erf, erfc, log-gamma, gamma, J0, J1, Y0 and Y1
// against glibc and GSL in the same run: each round times one pass of
// each library over the same arguments, in a rotating order, and the
// report gives the median of the rounds and the ratios of the medians.
// Usage: erf_gamma_bessel_vs_libs_bench [rounds]
#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_bessel.h>
#include <gsl/gsl_sf_erf.h>
#include <gsl/gsl_sf_gamma.h>
#include <math.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "numlib/nml.h"

namespace {

using Function = double (*)(double);

struct Family {
    const char* name;
    double lo, hi;  // arguments cross every branch of each function
    Function ours, glibc, gsl;
};

double Glibc_Erf(double x) { return ::erf(x); }
double Glibc_Erfc(double x) { return ::erfc(x); }
double Glibc_Lgamma(double x) { return ::lgamma(x); }
double Glibc_Gamma(double x) { return ::tgamma(x); }
double Glibc_J0(double x) { return ::j0(x); }
double Glibc_J1(double x) { return ::j1(x); }
double Glibc_Y0(double x) { return ::y0(x); }
double Glibc_Y1(double x) { return ::y1(x); }

std::vector<double> Arguments(double lo, double hi)
{
    std::vector<double> xs(4096);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = lo + (hi - lo) * static_cast<double>((i * 1613) % xs.size()) / static_cast<double>(xs.size());
    }
    return xs;
}

volatile double g_sink;

// Nanoseconds per call of one pass over xs.
double Pass(Function f, const std::vector<double>& xs)
{
    constexpr int kRepeat = 4;
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (int r = 0; r < kRepeat; ++r)
        for (double x : xs) sum += f(x);
    const auto end = std::chrono::steady_clock::now();
    g_sink = sum;
    return std::chrono::duration<double, std::nano>(end - start).count() / (kRepeat * static_cast<double>(xs.size()));
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Load()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    gsl_set_error_handler_off();
    // Range errors of the sweeps are expected: nothing printed or stopped.
    for (int t = 1; t <= 7; ++t) nml_error_options(NML_SET_PRINT, t, 0, NML_SET_STOP, t, 0, 0);
    const Family families[] = {
        {"erf", -7, 7, nml_d_erf, Glibc_Erf, gsl_sf_erf},
        {"erfc", -7, 26, nml_d_erfc, Glibc_Erfc, gsl_sf_erfc},
        {"log-gamma", 0.01, 100, nml_d_log_gamma, Glibc_Lgamma, gsl_sf_lngamma},
        {"gamma", 0.01, 100, nml_d_gamma, Glibc_Gamma, gsl_sf_gamma},
        {"J0", 0, 40, nml_d_bessel_J0, Glibc_J0, gsl_sf_bessel_J0},
        {"J1", 0, 40, nml_d_bessel_J1, Glibc_J1, gsl_sf_bessel_J1},
        {"Y0", 0.01, 40, nml_d_bessel_Y0, Glibc_Y0, gsl_sf_bessel_Y0},
        {"Y1", 0.01, 40, nml_d_bessel_Y1, Glibc_Y1, gsl_sf_bessel_Y1},
    };
    std::printf("load before: %s; %d rounds, medians in ns per call\n", Load().c_str(), rounds);
    std::printf("%-10s %8s %8s %8s %10s %10s\n", "function", "ours", "glibc", "GSL", "ours/glibc", "ours/GSL");
    for (const Family& f : families) {
        const std::vector<double> xs = Arguments(f.lo, f.hi);
        const Function fs[3] = {f.ours, f.glibc, f.gsl};
        std::vector<double> times[3];
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 3; ++k) {
                const int which = (r + k) % 3;
                times[which].push_back(Pass(fs[which], xs));
            }
        }
        const double ours = Median(times[0]), glibc = Median(times[1]), gsl = Median(times[2]);
        std::printf("%-10s %8.1f %8.1f %8.1f %10.2f %10.2f\n", f.name, ours, glibc, gsl, ours / glibc, ours / gsl);
    }
    std::printf("load after: %s\n", Load().c_str());
    return 0;
}
