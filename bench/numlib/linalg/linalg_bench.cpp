// The LU solve and the real eigensystem against single-threaded OpenBLAS's
// LAPACK (dgesv, dgeev) on the same matrices, in the same run. Run with
// --benchmark_enable_random_interleaving=true and repetitions
// (bench/numlib/run_vs_openblas.sh) and compare medians.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/numlib/openblas_peer.h"
#include "numlib/nml.h"
#include "tests/numlib/linalg/reference_lapack.h"

namespace {

std::vector<double> random_matrix(int n) { return nml_bench::random_values(static_cast<std::size_t>(n) * n, 12345u); }

void BM_Solve_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> a = random_matrix(n);
    std::vector<double> b(static_cast<std::size_t>(n), 1.0), x(static_cast<std::size_t>(n));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nml_d_lin_sol_gen(n, a.data(), b.data(), NML_RETURN_USER, x.data(), 0));
    }
}

void BM_Solve_Peer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a0 = random_matrix(n);
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    const int one = 1;
    for (auto _ : state) {
        // dgesv overwrites its inputs; the copies are part of the same work
        // as ours, which reads the caller's row-major matrix into a copy.
        std::vector<double> a = a0;
        std::vector<double> b(static_cast<std::size_t>(n), 1.0);
        int info = 0;
        dgesv_(&n, &one, a.data(), &n, ipiv.data(), b.data(), &n, &info);
        benchmark::DoNotOptimize(b.data());
    }
}

template <bool Vectors>
void BM_Eigen_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> a = random_matrix(n);
    std::vector<nml_cplx_d> values(static_cast<std::size_t>(n)), vectors(static_cast<std::size_t>(n) * n);
    for (auto _ : state) {
        if (Vectors)
            benchmark::DoNotOptimize(nml_d_eig_gen(n, a.data(), NML_RETURN_USER, values.data(), NML_VECTORS_USER,
                                                   vectors.data(), 0));
        else benchmark::DoNotOptimize(nml_d_eig_gen(n, a.data(), NML_RETURN_USER, values.data(), 0));
    }
}

template <bool Vectors>
void BM_Eigen_Peer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a0 = random_matrix(n);
    std::vector<double> wr(static_cast<std::size_t>(n)), wi(static_cast<std::size_t>(n));
    std::vector<double> vr(static_cast<std::size_t>(n) * n);
    const int lwork = 8 * n + 64 * n;
    std::vector<double> work(static_cast<std::size_t>(lwork));
    const int one = 1;
    double dummy = 0.0;
    for (auto _ : state) {
        std::vector<double> a = a0;
        int info = 0;
        dgeev_("N", Vectors ? "V" : "N", &n, a.data(), &n, wr.data(), wi.data(), &dummy, &one,
               Vectors ? vr.data() : &dummy, Vectors ? &n : &one, work.data(), &lwork, &info, 1, 1);
        benchmark::DoNotOptimize(wr.data());
    }
}

}  // namespace

BENCHMARK(BM_Solve_Ours)->Name("Solve/Ours")->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Solve_Peer)->Name("Solve/Peer")->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_Ours<false>)->Name("EigenValues/Ours")->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_Peer<false>)->Name("EigenValues/Peer")->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_Ours<true>)->Name("EigenVectors/Ours")->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_Peer<true>)->Name("EigenVectors/Peer")->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

NML_BENCH_MAIN()
