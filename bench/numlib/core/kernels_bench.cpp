// The vector and matrix kernels against single-threaded OpenBLAS in the same
// run, at 10^3 to 10^6 elements (vector length, or matrix elements for the
// matrix kernels). The library has no axpy of its own; its rank-one update
// over one column is that operation, so it stands in against daxpy.
// Run with --benchmark_enable_random_interleaving=true and repetitions
// (bench/numlib/run_vs_openblas.sh) and compare medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/numlib/openblas_peer.h"
#include "numlib/nml.h"
#include "tests/numlib/core/reference_blas.h"

namespace {

std::vector<double> data(std::size_t n, unsigned seed) { return nml_bench::random_values(n, seed); }

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000, 100000, 1000000}) b->Arg(n);
}

int side(const benchmark::State& s) { return static_cast<int>(std::lround(std::sqrt(static_cast<double>(s.range(0))))); }

template <bool Ours>
void BM_Dot(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0)), one = 1;
    const auto x = data(n, 1), y = data(n, 2);
    for (auto _ : s)
        benchmark::DoNotOptimize(Ours ? nml_vec_dot_d(n, x.data(), 1, y.data(), 1)
                                      : ddot_(&n, x.data(), &one, y.data(), &one));
}

template <bool Ours>
void BM_Axpy(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0)), one = 1;
    const auto x = data(n, 1);
    auto y = data(n, 2);
    const double a = 1e-9, unit = 1;
    for (auto _ : s) {
        if (Ours) SGER_d(n, 1, a, x.data(), 1, &unit, 1, y.data(), n);
        else daxpy_(&n, &a, x.data(), &one, y.data(), &one);
        benchmark::ClobberMemory();
    }
}

template <bool Ours>
void BM_Nrm2(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0)), one = 1;
    const auto x = data(n, 1);
    for (auto _ : s)
        benchmark::DoNotOptimize(Ours ? nml_vec_norm2_d(n, x.data(), 1) : dnrm2_(&n, x.data(), &one));
}

template <bool Ours>
void BM_Iamax(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0)), one = 1;
    const auto x = data(n, 1);
    for (auto _ : s)
        benchmark::DoNotOptimize(Ours ? nml_vec_absmax_index_d(n, x.data(), 1) : idamax_(&n, x.data(), &one));
}

template <bool Ours>
void BM_Rot(benchmark::State& s)
{
    const int n = static_cast<int>(s.range(0)), one = 1;
    auto x = data(n, 1), y = data(n, 2);
    // A rotation by a multiple of pi/2 keeps the values bounded over repeats.
    const double c = 0.0, sn = 1.0;
    for (auto _ : s) {
        if (Ours) nml_vec_rotate_d(n, x.data(), 1, y.data(), 1, c, sn);
        else drot_(&n, x.data(), &one, y.data(), &one, &c, &sn);
        benchmark::ClobberMemory();
    }
}

// Square matrices with about range(0) elements.
template <bool Ours, char Trans>
void BM_Gemv(benchmark::State& s)
{
    const int n = side(s), one = 1;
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
    const int n = side(s), one = 1;
    auto a = data(static_cast<std::size_t>(n) * n, 1);
    const auto x = data(n, 2), y = data(n, 3);
    const double alpha = 1e-12;
    for (auto _ : s) {
        if (Ours) SGER_d(n, n, alpha, x.data(), 1, y.data(), 1, a.data(), n);
        else dger_(&n, &n, &alpha, x.data(), &one, y.data(), &one, a.data(), &n);
        benchmark::ClobberMemory();
    }
}

// Triangular solves with a dominant diagonal; x is reset each time (a copy
// of n values against n^2/2 products) so the values stay the same.
template <bool Ours, char Uplo, char Trans>
void BM_Trsv(benchmark::State& s)
{
    const int n = side(s), one = 1;
    auto a = data(static_cast<std::size_t>(n) * n, 1);
    for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] = n;
    const auto x0 = data(n, 2);
    auto x = x0;
    const char uplo[2] = {Uplo, 0}, trans[2] = {Trans, 0};
    for (auto _ : s) {
        x = x0;
        if (Ours) nml_tri_solve_d(uplo, trans, "N", n, a.data(), n, x.data(), 1);
        else dtrsv_(uplo, trans, "N", &n, a.data(), &n, x.data(), &one, 1, 1, 1);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Dot<true>)->Name("Dot/Ours")->Apply(Sizes);
BENCHMARK(BM_Dot<false>)->Name("Dot/Peer")->Apply(Sizes);
BENCHMARK(BM_Axpy<true>)->Name("Axpy/Ours")->Apply(Sizes);
BENCHMARK(BM_Axpy<false>)->Name("Axpy/Peer")->Apply(Sizes);
BENCHMARK(BM_Nrm2<true>)->Name("Nrm2/Ours")->Apply(Sizes);
BENCHMARK(BM_Nrm2<false>)->Name("Nrm2/Peer")->Apply(Sizes);
BENCHMARK(BM_Iamax<true>)->Name("Iamax/Ours")->Apply(Sizes);
BENCHMARK(BM_Iamax<false>)->Name("Iamax/Peer")->Apply(Sizes);
BENCHMARK(BM_Rot<true>)->Name("Rot/Ours")->Apply(Sizes);
BENCHMARK(BM_Rot<false>)->Name("Rot/Peer")->Apply(Sizes);
BENCHMARK(BM_Gemv<true, 'N'>)->Name("GemvN/Ours")->Apply(Sizes);
BENCHMARK(BM_Gemv<false, 'N'>)->Name("GemvN/Peer")->Apply(Sizes);
BENCHMARK(BM_Gemv<true, 'T'>)->Name("GemvT/Ours")->Apply(Sizes);
BENCHMARK(BM_Gemv<false, 'T'>)->Name("GemvT/Peer")->Apply(Sizes);
BENCHMARK(BM_Ger<true>)->Name("Ger/Ours")->Apply(Sizes);
BENCHMARK(BM_Ger<false>)->Name("Ger/Peer")->Apply(Sizes);
BENCHMARK(BM_Trsv<true, 'U', 'N'>)->Name("TrsvUN/Ours")->Apply(Sizes);
BENCHMARK(BM_Trsv<false, 'U', 'N'>)->Name("TrsvUN/Peer")->Apply(Sizes);
BENCHMARK(BM_Trsv<true, 'L', 'N'>)->Name("TrsvLN/Ours")->Apply(Sizes);
BENCHMARK(BM_Trsv<false, 'L', 'N'>)->Name("TrsvLN/Peer")->Apply(Sizes);
BENCHMARK(BM_Trsv<true, 'U', 'T'>)->Name("TrsvUT/Ours")->Apply(Sizes);
BENCHMARK(BM_Trsv<false, 'U', 'T'>)->Name("TrsvUT/Peer")->Apply(Sizes);
BENCHMARK(BM_Trsv<true, 'L', 'T'>)->Name("TrsvLT/Ours")->Apply(Sizes);
BENCHMARK(BM_Trsv<false, 'L', 'T'>)->Name("TrsvLT/Peer")->Apply(Sizes);

}  // namespace

NML_BENCH_MAIN()
