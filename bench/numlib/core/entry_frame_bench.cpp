// What the entry frame of a public costs around work that does nothing:
// with the signal trap on and off, inside another guarded call (publics
// calling publics: no handler to put in), the quick path of scalar
// publics, and its parts (the library lock, a routine-stack push and pop)
// alone; and the bracket around each call of the caller's function (a
// residual of a fit). Set against a call of glibc's erf in the same run,
// the yardstick of the special functions.
#include <benchmark/benchmark.h>

#include <cmath>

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

}  // namespace

BENCHMARK_MAIN();
