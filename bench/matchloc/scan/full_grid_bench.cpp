// The full-grid scan kernel on 120000 samples (40 min at the default 50 Hz,
// 20 min at 100 Hz) of each of 12 channels: 4 templates of 12
// channel pairs (stations 6 to 40 km from an event 8 km deep, straight rays
// at 6 km/s), 4 s windows, the default grid of 41 x 41 x 41 nodes over ±2 km,
// noise with a few planted events. Run for 1 thread and for all threads, and
// where one channel lacks a minute (fill).
// Counters: node-samples (grid nodes times stack positions) per second of
// the stacking stage (both passes, detection and replay), the dedupe ratio
// (nodes per distinct shift vector), the rows searched for peaks and the
// positions actually summed per second (the rest is passed over by bounds).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "matchloc/scan/full_grid_scan.h"
#include "tests/matchloc/scan/scan_fixture.h"

namespace {

constexpr int kSamples = 120000;
constexpr int kPairs = 12;
constexpr int kTemplates = 4;

// Each template its own waveforms; each template's event twice, at its
// hypocentre.
scan_fixture::Spec Bench_Spec(int rate)
{
    scan_fixture::Spec s;
    s.stations = scan_fixture::Spiral_Stations(kPairs, 6.0, 40.0);
    s.delta = 1.0 / rate;
    s.templates = kTemplates;
    s.wave = scan_fixture::Tones_Wave(kTemplates, kPairs);
    s.noise = 0.1;
    s.noise_seed = 3;
    s.planted_samples = 8 * rate;
    return s;
}

struct Setup : scan_fixture::Scan_Inputs {
    explicit Setup(int rate) : Scan_Inputs(Bench_Spec(rate), static_cast<double>(kSamples) / rate)
    {
        for (int t = 0; t < kTemplates; ++t)
            for (int e = 0; e < 2; ++e) Plant({(10000.0 + 50000.0 * e + 10000.0 * t) / rate, 0.0, 0.0, 0.0, 1.0}, t);
        settings.R_H = 2.0f;
        settings.R_V = 2.0f;
        settings.Grid_num_H = 20;
        settings.Grid_num_V = 20;
        settings.CCmi_3sta = 0.5f;
        settings.SNRmi = 5.0f;
    }
};

const Setup& The_Setup(int rate)
{
    static const Setup at50(50), at100(100);
    return rate == 50 ? at50 : at100;
}

void Full_Grid_Scan(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(1));
    const Setup& s = The_Setup(rate);
    Scan_Settings settings = s.settings;
    settings.threads = static_cast<int>(state.range(0));
    std::vector<Continuous_Channel> channels = s.channels;
    const std::vector<Sample_Span> minute{{kSamples / 2, kSamples / 2 + 60 * rate}};
    if (state.range(2) == 1) channels[3].unrecorded = minute;
    Full_Grid_Stats stats;
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<DetectedEvent> events;
        std::string error;
        if (!Full_Grid_Scan_Kernel(settings, s.templates, channels, 2458485.0, nullptr, events, nullptr, &error, &stats)) {
            state.SkipWithError(error.c_str());
            return;
        }
        found = events.size();
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["node_samples_per_s"] = static_cast<double>(stats.node_samples) / stats.stacking_seconds;
    state.counters["dedupe_ratio"] = static_cast<double>(stats.nodes) / static_cast<double>(stats.distinct_nodes);
    state.counters["rows_stacked"] = static_cast<double>(stats.stacked_rows);
    state.counters["stacked_per_s"] = static_cast<double>(stats.stacked_positions) / stats.stacking_seconds;
    state.counters["correlation_s"] = stats.correlation_seconds;
    state.counters["stacking_s"] = stats.stacking_seconds;
    state.counters["detections"] = static_cast<double>(found);
}

}  // namespace

// Arguments: threads (0: all), samples per second, missing samples (0 none,
// 1 a minute of one channel).
BENCHMARK(Full_Grid_Scan)
    ->Args({1, 50, 0})
    ->Args({0, 50, 0})
    ->Args({1, 100, 0})
    ->Args({0, 100, 0})
    ->Args({1, 50, 1})
    ->Args({0, 50, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

BENCHMARK_MAIN();
