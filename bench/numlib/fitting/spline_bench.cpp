// A cubic least-squares spline on 10^6 points with 1000 coefficients, and
// the evaluation of such a spline on a grid of 10^6 points. SciPy's
// make_lsq_spline and BSpline on the same data are timed by
// scipy_spline_bench.py in this folder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "numlib/nml.h"

namespace {

constexpr int kPoints = 1000000;
constexpr int kCoef = 1000;

// The data the SciPy script builds too: x evenly on [0, 10], a smooth
// signal plus a deterministic wiggle standing in for noise.
struct Data {
    std::vector<double> x, f, t;
    Data() : x(kPoints), f(kPoints), t(kCoef + 4)
    {
        for (int i = 0; i < kPoints; ++i) {
            x[i] = 10.0 * i / (kPoints - 1);
            f[i] = std::sin(x[i]) * std::exp(-0.1 * x[i]) + 0.01 * std::sin(977.0 * x[i]);
        }
        const int intervals = kCoef - 3;
        for (int i = 0; i < kCoef + 4; ++i) {
            const int j = std::min(std::max(i - 3, 0), intervals);
            t[i] = 10.0 * j / intervals;
        }
    }
};

const Data& data()
{
    static const Data d;
    return d;
}

void BM_LeastSquaresCubic(benchmark::State& s)
{
    const Data& d = data();
    for (auto _ : s) {
        nml_spline_rec_d* sp = nml_d_spline_least_squares(kPoints, d.x.data(), d.f.data(), kCoef, NML_SPLINE_KNOTS,
                                                          d.t.data(), 0);
        benchmark::DoNotOptimize(sp);
        std::free(sp);
    }
}

void BM_GridValues(benchmark::State& s)
{
    const Data& d = data();
    nml_spline_rec_d* sp = nml_d_spline_least_squares(kPoints, d.x.data(), d.f.data(), kCoef, NML_SPLINE_KNOTS,
                                                      d.t.data(), 0);
    std::vector<double> values(kPoints);
    for (auto _ : s) {
        nml_d_spline_value(0.0, sp, NML_GRID_VALUES_USER, kPoints, d.x.data(), values.data(), 0);
        benchmark::ClobberMemory();
    }
    std::free(sp);
}

BENCHMARK(BM_LeastSquaresCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridValues)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
