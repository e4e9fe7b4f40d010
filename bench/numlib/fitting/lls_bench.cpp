// Linear least squares (Householder QR with column pivoting) against
// single-threaded OpenBLAS's LAPACK dgelsy on the same full-rank problems,
// in the same run. Run with --benchmark_enable_random_interleaving=true and
// repetitions (bench/numlib/run_vs_openblas.sh) and compare medians.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/numlib/openblas_peer.h"
#include "numlib/nml.h"

extern "C" void dgelsy_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
                        const int* ldb, int* jpvt, const double* rcond, int* rank, double* work, const int* lwork,
                        int* info);

namespace {

using nml_bench::random_values;

void BM_Lls_Ours(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    std::vector<double> a = random_values(static_cast<std::size_t>(m) * n, 1);
    std::vector<double> b = random_values(static_cast<std::size_t>(m), 2);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (auto _ : state)
        benchmark::DoNotOptimize(nml_d_lin_least_squares_gen(m, n, a.data(), b.data(), NML_RETURN_USER, x.data(), 0));
}

void BM_Lls_Peer(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1)), one = 1;
    // The same numbers, column-major, as dgelsy wants them.
    const std::vector<double> rows = random_values(static_cast<std::size_t>(m) * n, 1);
    std::vector<double> a0(rows.size());
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) a0[static_cast<std::size_t>(j) * m + i] = rows[static_cast<std::size_t>(i) * n + j];
    const std::vector<double> b0 = random_values(static_cast<std::size_t>(m), 2);
    std::vector<int> jpvt(static_cast<std::size_t>(n));
    const double rcond = 1e-12;
    int rank = 0, info = 0, lwork = -1;
    double query = 0;
    std::vector<double> a = a0, b = b0;
    dgelsy_(&m, &n, &one, a.data(), &m, b.data(), &m, jpvt.data(), &rcond, &rank, &query, &lwork, &info);
    lwork = static_cast<int>(query);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    for (auto _ : state) {
        // dgelsy overwrites its inputs; ours copies them too.
        a = a0;
        b = b0;
        for (int& p : jpvt) p = 0;
        dgelsy_(&m, &n, &one, a.data(), &m, b.data(), &m, jpvt.data(), &rcond, &rank, work.data(), &lwork, &info);
        benchmark::DoNotOptimize(b.data());
    }
}

void Shapes(benchmark::internal::Benchmark* b)
{
    for (auto [m, n] : {std::pair{200, 50}, std::pair{1000, 200}, std::pair{2000, 500}}) b->Args({m, n});
}

}  // namespace

BENCHMARK(BM_Lls_Ours)->Name("LeastSquares/Ours")->Apply(Shapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lls_Peer)->Name("LeastSquares/Peer")->Apply(Shapes)->Unit(benchmark::kMillisecond);

NML_BENCH_MAIN()
