// The vector and matrix kernels against reference BLAS in the same run, at
// 10^3 to 10^6 elements (vector length, or matrix elements for gemv/ger).
// The library has no axpy of its own; its rank-one update over one column is
// that operation, so it stands in against daxpy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/core/reference_blas.h"

namespace {

std::vector<double> data(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> v(n);
    for (double& e : v) e = d(gen);
    return v;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, 100000, 1000000}) b->Arg(n);
}

void BM_Dot_Ours(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    const auto x = data(n, 1), y = data(n, 2);
    for (auto _ : s) benchmark::DoNotOptimize(nml_vec_dot_d(n, x.data(), 1, y.data(), 1));
}
void BM_Dot_Blas(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0)), one = 1;
    const auto x = data(n, 1), y = data(n, 2);
    for (auto _ : s) benchmark::DoNotOptimize(ddot_(&n, x.data(), &one, y.data(), &one));
}

void BM_Axpy_Ours(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0));
    const auto x = data(n, 1);
    auto y = data(n, 2);
    const double a = 1e-9, one = 1;
    for (auto _ : s) {
        SGER_d(n, 1, a, x.data(), 1, &one, 1, y.data(), n);
        benchmark::ClobberMemory();
    }
}
void BM_Axpy_Blas(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0)), one = 1;
    const auto x = data(n, 1);
    auto y = data(n, 2);
    const double a = 1e-9;
    for (auto _ : s) {
        daxpy_(&n, &a, x.data(), &one, y.data(), &one);
        benchmark::ClobberMemory();
    }
}

// Square matrices with about range(0) elements.
template <bool Ours, char Trans>
void BM_Gemv(benchmark::State& s)
{
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(s.range(0))))), one = 1;
    const auto a = data(static_cast<std::size_t>(n) * n, 1), x = data(n, 2);
    auto y = data(n, 3);
    const double alpha = 1e-9, beta = 1;
    const char trans[2] = {Trans, 0};
    for (auto _ : s) {
        if (Ours) DGEMV(trans, 1, &n, &n, &alpha, a.data(), &n, x.data(), &one, &beta, y.data(), &one);
        else dgemv_(trans, &n, &n, &alpha, a.data(), &n, x.data(), &one, &beta, y.data(), &one, 1);
        benchmark::ClobberMemory();
    }
}

template <bool Ours>
void BM_Ger(benchmark::State& s)
{
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(s.range(0))))), one = 1;
    auto a = data(static_cast<std::size_t>(n) * n, 1);
    const auto x = data(n, 2), y = data(n, 3);
    const double alpha = 1e-12;
    for (auto _ : s) {
        if (Ours) SGER_d(n, n, alpha, x.data(), 1, y.data(), 1, a.data(), n);
        else dger_(&n, &n, &alpha, x.data(), &one, y.data(), &one, a.data(), &n);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Dot_Ours)->Apply(Sizes);
BENCHMARK(BM_Dot_Blas)->Apply(Sizes);
BENCHMARK(BM_Axpy_Ours)->Apply(Sizes);
BENCHMARK(BM_Axpy_Blas)->Apply(Sizes);
BENCHMARK(BM_Gemv<true, 'N'>)->Apply(Sizes);
BENCHMARK(BM_Gemv<false, 'N'>)->Apply(Sizes);
BENCHMARK(BM_Gemv<true, 'T'>)->Apply(Sizes);
BENCHMARK(BM_Gemv<false, 'T'>)->Apply(Sizes);
BENCHMARK(BM_Ger<true>)->Apply(Sizes);
BENCHMARK(BM_Ger<false>)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
