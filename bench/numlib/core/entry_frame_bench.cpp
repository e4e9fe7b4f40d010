// What the entry frame of a public costs around work that does nothing:
// with the signal trap on and off, inside another guarded call (publics
// calling publics: no handler to put in), the quick path of scalar
// publics, and its parts (the library lock, a routine-stack push and pop)
// alone; and the bracket around each call of the caller's function (a
// residual of a fit). Set against a call of glibc's erf in the same run,
// the yardstick of the special functions. And what the list of work
// arrays, which a trapped fault frees, adds to malloc and free.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "numlib/core/entry_frame.h"
#include "numlib/nml.h"

namespace {

double g_x = 0.5;

void Frame(benchmark::State& state, int trapping)
{
    nml_error_options(NML_SIGNAL_TRAPPING, trapping, 0);
    for (auto _ : state) {
        const double r = nml::detail::Entry_Frame("nml_d_empty", 0.0, [&] { return g_x; });
        benchmark::DoNotOptimize(r);
    }
    nml_error_options(NML_SIGNAL_TRAPPING, 1, 0);
}

void Frame_Trapped(benchmark::State& s) { Frame(s, 1); }
void Frame_Untrapped(benchmark::State& s) { Frame(s, 0); }

void Frame_Trapped_Nested(benchmark::State& state)
{
    nml::detail::Entry_Frame("nml_d_outer", [&] {
        for (auto _ : state) {
            const double r = nml::detail::Entry_Frame("nml_d_empty", 0.0, [&] { return g_x; });
            benchmark::DoNotOptimize(r);
        }
    });
}

// nml_err_user_code around a call of the caller's code, inside a call.
void Caller_Code_Bracket(benchmark::State& state)
{
    nml::detail::Entry_Frame("nml_d_outer", [&] {
        nml_err_push_name("l_calls_back");
        for (auto _ : state) {
            nml_err_user_code("ON");
            benchmark::DoNotOptimize(g_x);
            nml_err_user_code("OFF");
        }
        nml_err_pop_name("l_calls_back");
    });
}

// The quick path of a scalar public that posts nothing.
void Scalar_Quick(benchmark::State& state)
{
    for (auto _ : state) {
        const double r = nml::detail::Scalar_Frame(
            "nml_d_empty", 0.0,
            [&](double* out) {
                *out = g_x;
                return true;
            },
            [&] { return g_x; });
        benchmark::DoNotOptimize(r);
    }
}

void Lock_Only(benchmark::State& state)
{
    for (auto _ : state) {
        const nml::detail::LibraryHold hold;
        benchmark::ClobberMemory();
    }
}

void Push_Pop_Only(benchmark::State& state)
{
    for (auto _ : state) {
        nml_err_push_name("l_empty");
        nml_err_pop_name("l_empty");
    }
}

// The work of a trapped frame takes 20 small work arrays (as the nonlinear
// fits do) and frees them, the newest first or the oldest first, 100
// times over: from the call's list, or from malloc alone.
constexpr int kBlocks = 20;
constexpr int kRounds = 100;

template <bool kListed, bool kNewestFirst>
void Work_Arrays(benchmark::State& state)
{
    for (auto _ : state) {
        nml::detail::Entry_Frame("nml_d_empty", [&] {
            for (int round = 0; round < kRounds; ++round) {
                void* blocks[kBlocks];
                for (void*& b : blocks) b = kListed ? nml::detail::Work_Malloc(64) : std::malloc(64);
                benchmark::DoNotOptimize(blocks);
                for (int i = 0; i < kBlocks; ++i) {
                    void* b = blocks[kNewestFirst ? kBlocks - 1 - i : i];
                    if (kListed) nml::detail::Work_Free(b);
                    else std::free(b);
                }
            }
        });
    }
}

void Glibc_Erf(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_x);
        benchmark::DoNotOptimize(std::erf(g_x));
    }
}

BENCHMARK(Frame_Trapped);
BENCHMARK(Frame_Untrapped);
BENCHMARK(Frame_Trapped_Nested);
BENCHMARK(Caller_Code_Bracket);
BENCHMARK(Scalar_Quick);
BENCHMARK(Lock_Only);
BENCHMARK(Push_Pop_Only);
BENCHMARK(Glibc_Erf);
BENCHMARK(Work_Arrays<false, true>)->Name("Work_Arrays/Malloc");
BENCHMARK(Work_Arrays<true, true>)->Name("Work_Arrays/Listed_Newest_First");
BENCHMARK(Work_Arrays<true, false>)->Name("Work_Arrays/Listed_Oldest_First");

}  // namespace

BENCHMARK_MAIN();
