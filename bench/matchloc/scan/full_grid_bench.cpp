// The full-grid scan kernel on 120000 samples (40 min at the default 50 Hz,
// 20 min at 100 Hz) of each of 12 channels: 4 templates of 12
// channel pairs (stations 6 to 40 km from an event 8 km deep, straight rays
// at 6 km/s), 4 s windows, the default grid of 41 x 41 x 41 nodes over ±2 km,
// noise with a few planted events. Run for 1 thread and for all threads.
// Counters: node-samples (grid nodes times stack positions) per second of
// the stacking stage (both passes, detection and replay), the dedupe ratio
// (nodes per distinct shift vector), the rows searched for peaks and the
// positions actually summed per second (the rest is passed over by bounds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "matchloc/scan/full_grid_scan.h"

namespace {

constexpr int kSamples = 120000;
constexpr int kPairs = 12;
constexpr int kTemplates = 4;
constexpr double kVp = 6.0, kDepth = 8.0;

double Uniform(unsigned& s)
{
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 8) / 8388608.0 - 1.0;
}

struct Setup {
    std::vector<std::vector<float>> data;
    std::vector<Continuous_Channel> channels;
    std::vector<Scan_Template> templates;
    Scan_Settings settings;

    explicit Setup(int rate)
    {
        const double kDelta = 1.0 / rate;
        const int kWindow = 4 * rate;
        unsigned seed = 3;
        std::vector<double> x(kPairs), y(kPairs);
        for (int k = 0; k < kPairs; ++k) {
            const double r = 6.0 + 34.0 * k / (kPairs - 1), a = 2.0 * std::numbers::pi * k * 0.382;
            x[static_cast<std::size_t>(k)] = r * std::sin(a);
            y[static_cast<std::size_t>(k)] = r * std::cos(a);
        }
        // One waveform per station and template: white noise under a decay.
        auto wave = [kDelta](int k, int t, int i) {
            unsigned s = 1000u * static_cast<unsigned>(t) + static_cast<unsigned>(k) * 7919u + static_cast<unsigned>(i);
            s = s * 2654435761u;
            return std::exp(-i * kDelta / 1.0) * Uniform(s);
        };
        data.assign(kPairs, std::vector<float>(kSamples));
        for (auto& d : data)
            for (float& v : d) v = static_cast<float>(0.1 * Uniform(seed));
        for (int t = 0; t < kTemplates; ++t) {
            Scan_Template tp;
            tp.stations = kPairs;
            for (int k = 0; k < kPairs; ++k) {
                const double epi = std::hypot(x[static_cast<std::size_t>(k)], y[static_cast<std::size_t>(k)]);
                const double hypo = std::hypot(epi, kDepth);
                Template_Channel ch;
                const int st = static_cast<int>(std::lround((hypo / kVp - 1.0) / kDelta));
                ch.window_start = static_cast<float>(st * kDelta);
                for (int j = 0; j < kWindow; ++j) ch.window.push_back(static_cast<float>(j < rate ? 0.0 : wave(k, t, j - rate)));
                ch.peak_amplitude = 1.0f;
                ch.dtdr = static_cast<float>(epi / (kVp * hypo));
                ch.dtdz = static_cast<float>(kDepth / (kVp * hypo));
                ch.azimuth = static_cast<float>(std::atan2(x[static_cast<std::size_t>(k)], y[static_cast<std::size_t>(k)]) * 180.0 / std::numbers::pi);
                ch.continuous = k;
                tp.channels.push_back(std::move(ch));
            }
            templates.push_back(std::move(tp));
        }
        // Each template's event twice, at the centre.
        for (int t = 0; t < kTemplates; ++t)
            for (int e = 0; e < 2; ++e) {
                const int origin = 10000 + 50000 * e + 10000 * t;
                for (int k = 0; k < kPairs; ++k) {
                    const Template_Channel& ch = templates[static_cast<std::size_t>(t)].channels[static_cast<std::size_t>(k)];
                    const int at = origin + static_cast<int>(std::lround(ch.window_start / kDelta));
                    for (int j = 0; j < kWindow; ++j) data[static_cast<std::size_t>(k)][static_cast<std::size_t>(at + j)] += ch.window[static_cast<std::size_t>(j)];
                }
            }
        for (const auto& d : data) channels.push_back({d.data(), static_cast<int>(d.size()), 1.0f});
        settings.delta = kDelta;
        settings.window = kWindow;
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
    const Setup& s = The_Setup(static_cast<int>(state.range(1)));
    Scan_Settings settings = s.settings;
    settings.threads = static_cast<int>(state.range(0));
    Full_Grid_Stats stats;
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<DetectedEvent> events;
        std::string error;
        if (!Full_Grid_Scan_Kernel(settings, s.templates, s.channels, 2458485.0, nullptr, events, nullptr, &error, &stats)) {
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

// Arguments: threads (0: all), samples per second.
BENCHMARK(Full_Grid_Scan)->Args({1, 50})->Args({0, 50})->Args({1, 100})->Args({0, 100})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK_MAIN();
