// The LU solve and the real eigensystem against Debian's reference LAPACK
// (dgesv, dgeev) on the same matrices, in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/linalg/reference_lapack.h"

namespace {

std::vector<double> random_matrix(int n)
{
    std::mt19937 gen(12345u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (double& v : a) v = u(gen);
    return a;
}

void BM_Solve_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> a = random_matrix(n);
    std::vector<double> b(static_cast<std::size_t>(n), 1.0), x(static_cast<std::size_t>(n));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nml_d_lin_sol_gen(n, a.data(), b.data(), NML_RETURN_USER, x.data(), 0));
    }
}

void BM_Solve_Lapack(benchmark::State& state)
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

void BM_Eigensystem_Ours(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> a = random_matrix(n);
    std::vector<nml_cplx_d> values(static_cast<std::size_t>(n)), vectors(static_cast<std::size_t>(n) * n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            nml_d_eig_gen(n, a.data(), NML_RETURN_USER, values.data(), NML_VECTORS_USER, vectors.data(), 0));
    }
}

void BM_Eigensystem_Lapack(benchmark::State& state)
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
        dgeev_("N", "V", &n, a.data(), &n, wr.data(), wi.data(), &dummy, &one, vr.data(), &n, work.data(), &lwork,
               &info, 1, 1);
        benchmark::DoNotOptimize(vr.data());
    }
}

}  // namespace

BENCHMARK(BM_Solve_Ours)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Solve_Lapack)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigensystem_Ours)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigensystem_Lapack)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
