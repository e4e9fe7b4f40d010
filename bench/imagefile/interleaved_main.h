// The main of the save and walk benchmarks: run alone, each benchmark is
// repeated 9 times in random interleaving and only its aggregates are
// reported, with the machine's load before and after (the machines are
// shared); given arguments, Google Benchmark takes them as they are.
// `clean_up` runs at the end (the benchmark's scratch folder).
#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string Load_Average()
{
    double a[3] = {};
    if (getloadavg(a, 3) != 3) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a[0], a[1], a[2]);
    return text;
}

template <typename Clean_Up>
int Run_Interleaved(int argc, char** argv, Clean_Up clean_up)
{
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true", repeat = "--benchmark_repetitions=9",
                aggregates = "--benchmark_report_aggregates_only=true";
    if (argc == 1) args.insert(args.end(), {interleave.data(), repeat.data(), aggregates.data()});
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    benchmark::AddCustomContext("load before", Load_Average());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("load after: %s\n", Load_Average().c_str());
    benchmark::Shutdown();
    clean_up();
    return 0;
}
