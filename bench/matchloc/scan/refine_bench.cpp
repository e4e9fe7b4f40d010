// The refinement of one detection on the 41 x 41 x 41 fine grid (R_H = R_V =
// 2 km, Grid_num 20) with 12 channel pairs, one thread, for two layouts:
// 12 stations of one component, and 4 stations of three components (pairs of
// one station shift alike).
// - Refine_Before: the former path, kept here for comparison: the grid's
//   shifts rebuilt with a sine and cosine per node and pair (once per chunk
//   with a detection), every node stacked with sums kept in memory, then
//   searched.
// - Refine_After: Refine_Peak with the template's shifts already built.
// - Fine_Shifts_Build: Build_Fine_Shifts, once per template and window.
// Both refinements must give the same record improvements ("same" = 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "matchloc/scan/offset_grid.h"
#include "matchloc/scan/refine_peak.h"
#include "tests/matchloc/scan/scan_fixture.h"

namespace {

constexpr double kDelta = 0.01;
constexpr int kPairs = 12;
constexpr int kHalf = 100;  // one second either side of the detection

float Uniform(unsigned& s)
{
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
}

// The shift as it was computed before: sine and cosine at every call.
int Old_Travel_Shift(const Template_Channel& ch, const Grid_Offset& o, double delta)
{
    const float az = ch.azimuth * std::numbers::pi_v<float> / 180.0f;
    const float dr = -(o.dX * std::sin(az) + o.dY * std::cos(az));
    const double t = static_cast<double>(ch.window_start) + (ch.dtdr * dr + ch.dtdz * o.dZ);
    return static_cast<int>(std::floor(t / delta + 0.5));
}

// The stacking as it was: lanes summed through memory.
void Old_Stack_Rows(const float* const* rows, const int* first, int pairs, int count, float weight, float* stack)
{
    int q = 0;
    for (; q + 16 <= count; q += 16) {
        float acc[16] = {};
        for (int p = 0; p < pairs; ++p) {
            const float* r = rows[p] + first[p] + q;
            for (int l = 0; l < 16; ++l) acc[l] += r[l];
        }
        for (int l = 0; l < 16; ++l) stack[q + l] = acc[l] * weight;
    }
    for (; q < count; ++q) {
        float acc = 0.0f;
        for (int p = 0; p < pairs; ++p) acc += rows[p][first[p] + q];
        stack[q] = acc * weight;
    }
}

// The template of `stations` stations (6 to 40 km away) with kPairs pairs,
// the components of a station apart in pair order.
Scan_Template Template_Of(int stations)
{
    scan_fixture::Spec spec;
    spec.stations = scan_fixture::Spiral_Stations(stations, 6.0, 40.0);
    spec.delta = kDelta;
    spec.components = kPairs / stations;
    spec.wave = scan_fixture::Tones_Wave(1, stations);
    return scan_fixture::Scan_Inputs(spec, 0.0).templates[0];
}

struct Setup {
    Scan_Template tp;
    std::vector<Grid_Offset> fine = Fine_Grid(2.0f, 2.0f, 20, 20);
    int base = 0;
    std::vector<std::vector<float>> data;
    std::vector<const float*> rows;
    Fine_Shifts shifts;
    int lo = 0, hi = 0;
    float coarse = 0.55f;

    explicit Setup(int stations) : tp(Template_Of(stations))
    {
        int low = 0, high = 0;
        bool any = false;
        for (const Template_Channel& c : tp.channels)
            for (const Grid_Offset& o : fine) {
                const int s = Old_Travel_Shift(c, o, kDelta);
                low = any ? std::min(low, s) : s;
                high = any ? std::max(high, s) : s;
                any = true;
            }
        base = low - 1;
        // Correlation-like rows: smooth noise and a 4 Hz wavelet that lines up
        // at origin position `at` for an event off the nodes.
        const int at = 3 * kHalf;
        const Grid_Offset truth{0.33f, -0.52f, 0.71f};
        const int length = high - base + 6 * kHalf;
        unsigned seed = 7;
        for (int p = 0; p < kPairs; ++p) {
            std::vector<float> r(static_cast<std::size_t>(length));
            float smooth = 0.0f;
            for (float& v : r) v = smooth = 0.8f * smooth + 0.12f * Uniform(seed);
            const double peak = at + (Old_Travel_Shift(tp.channels[static_cast<std::size_t>(p)], truth, kDelta) - base);
            for (int i = 0; i < length; ++i) {
                const double t = (i - peak) * kDelta;
                r[static_cast<std::size_t>(i)] +=
                    static_cast<float>(0.8 * std::cos(2.0 * std::numbers::pi * 4.0 * t) * std::exp(-t * t / 0.02));
            }
            data.push_back(std::move(r));
        }
        for (const auto& r : data) rows.push_back(r.data());
        lo = at - kHalf;
        hi = at + kHalf + 1;
        Build_Fine_Shifts(tp, fine, kDelta, base, shifts);
    }

    // The former refinement: shifts from scratch, stack, then search, then
    // replay in node order.
    void Before(std::vector<Refine_Step>& steps) const
    {
        const int P = kPairs, nodes = static_cast<int>(fine.size()), count = hi - lo;
        std::vector<int> first(static_cast<std::size_t>(nodes) * P);
        for (int n = 0; n < nodes; ++n)
            for (int p = 0; p < P; ++p)
                first[static_cast<std::size_t>(n) * P + p] =
                    Old_Travel_Shift(tp.channels[static_cast<std::size_t>(p)], fine[static_cast<std::size_t>(n)], kDelta) - base;
        std::vector<float> best(static_cast<std::size_t>(nodes));
        std::vector<int> where(static_cast<std::size_t>(nodes));
        std::vector<float> buf(static_cast<std::size_t>(count));
        std::vector<int> pos(static_cast<std::size_t>(P));
        const float weight = 1.0f / static_cast<float>(P);
        for (int n = 0; n < nodes; ++n) {
            for (int p = 0; p < P; ++p) pos[static_cast<std::size_t>(p)] = first[static_cast<std::size_t>(n) * P + p] + lo;
            Old_Stack_Rows(rows.data(), pos.data(), P, count, weight, buf.data());
            int w = 0;
            for (int q = 1; q < count; ++q)
                if (buf[static_cast<std::size_t>(q)] > buf[static_cast<std::size_t>(w)]) w = q;
            best[static_cast<std::size_t>(n)] = buf[static_cast<std::size_t>(w)];
            where[static_cast<std::size_t>(n)] = lo + w;
        }
        float value = coarse;
        for (int n = 0; n < nodes; ++n)
            if (best[static_cast<std::size_t>(n)] > value) {
                value = best[static_cast<std::size_t>(n)];
                steps.push_back({n, where[static_cast<std::size_t>(n)], value});
            }
    }
};

const Setup& The_Setup(int stations)
{
    static const Setup twelve(12), four(4);
    return stations == 4 ? four : twelve;
}

bool Same(const std::vector<Refine_Step>& a, const std::vector<Refine_Step>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].node != b[i].node || a[i].position != b[i].position || a[i].value != b[i].value) return false;
    return true;
}

void Refine_Before(benchmark::State& state)
{
    const Setup& s = The_Setup(static_cast<int>(state.range(0)));
    std::vector<Refine_Step> steps;
    for (auto _ : state) {
        steps.clear();
        s.Before(steps);
        benchmark::DoNotOptimize(steps.data());
    }
    state.counters["steps"] = static_cast<double>(steps.size());
}

void Refine_After(benchmark::State& state)
{
    const Setup& s = The_Setup(static_cast<int>(state.range(0)));
    std::vector<Refine_Step> steps;
    for (auto _ : state) {
        steps.clear();
        Refine_Peak(s.rows.data(), s.shifts, s.lo, s.hi, s.coarse, 1, steps);
        benchmark::DoNotOptimize(steps.data());
    }
    std::vector<Refine_Step> before;
    s.Before(before);
    state.counters["steps"] = static_cast<double>(steps.size());
    state.counters["same"] = Same(steps, before) ? 1.0 : 0.0;
}

void Fine_Shifts_Build(benchmark::State& state)
{
    const Setup& s = The_Setup(static_cast<int>(state.range(0)));
    Fine_Shifts f;
    for (auto _ : state) {
        Build_Fine_Shifts(s.tp, s.fine, kDelta, s.base, f);
        benchmark::DoNotOptimize(f.first.data());
    }
    state.counters["groups"] = f.groups;
}

BENCHMARK(Refine_Before)->ArgName("stations")->Arg(12)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(Refine_After)->ArgName("stations")->Arg(12)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(Fine_Shifts_Build)->ArgName("stations")->Arg(12)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
