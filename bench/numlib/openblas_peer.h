// The peer users would otherwise call: OpenBLAS (with its LAPACK) linked by
// path, held to one thread so that it does the same work as the library.
// Its kernel name, the OpenBLAS variables in force and the load go into the
// benchmark's context lines; the programs share their test data maker.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" {
void openblas_set_num_threads(int);
char* openblas_get_corename(void);
}

namespace nml_bench {

// count values uniform in [-1, 1), the same for the same seed.
inline std::vector<double> random_values(std::size_t count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(count);
    for (double& e : v) e = u(gen);
    return v;
}

inline std::string load_average()
{
    std::string text = "unknown";
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f) != nullptr) {
            text = line;
            while (!text.empty() && text.back() == '\n') text.pop_back();
        }
        std::fclose(f);
    }
    return text;
}

inline std::string env_or_unset(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "(unset)";
}

// One thread for OpenBLAS, and the context lines; call before the runs.
inline void setup_peer()
{
    openblas_set_num_threads(1);
    benchmark::AddCustomContext("openblas_core", openblas_get_corename());
    benchmark::AddCustomContext("OPENBLAS_CORETYPE", env_or_unset("OPENBLAS_CORETYPE"));
    benchmark::AddCustomContext("OPENBLAS_L2_SIZE", env_or_unset("OPENBLAS_L2_SIZE"));
    benchmark::AddCustomContext("loadavg_at_start", load_average());
}

}  // namespace nml_bench

// A main that sets the peer up, runs the benchmarks and reports the load at
// the end too.
#define NML_BENCH_MAIN()                                                          \
    int main(int argc, char** argv)                                               \
    {                                                                             \
        nml_bench::setup_peer();                                                  \
        benchmark::Initialize(&argc, argv);                                       \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;         \
        benchmark::RunSpecifiedBenchmarks();                                      \
        benchmark::Shutdown();                                                    \
        std::fprintf(stderr, "loadavg_at_end: %s\n", nml_bench::load_average().c_str()); \
        return 0;                                                                 \
    }
