#include "matchloc/scan/full_grid_scan.h"

#include "tests/matchloc/scan/full_grid_synthetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace full_grid_test;

struct Synthetic : scan_fixture::Scan_Inputs {
    // `copies` templates of the same event (their pairs in rotated order).
    Synthetic(double seconds, const std::vector<Planted>& events, int copies = 1, unsigned seed = 5)
        : Scan_Inputs(Full_Grid_Spec(copies, seed), seconds, events)
    {
        settings.R_H = 2.0f;
        settings.R_V = 2.0f;
        settings.Grid_num_H = 4;
        settings.Grid_num_V = 4;
        settings.CCmi_3sta = 0.5f;
        settings.SNRmi = 4.0f;
    }

    std::vector<DetectedEvent> Scan(Full_Grid_Listener* listener = nullptr, int* removed = nullptr) const
    {
        std::vector<DetectedEvent> found;
        std::string error;
        EXPECT_TRUE(Full_Grid_Scan_Kernel(settings, templates, channels, kT0, listener, found, removed, &error)) << error;
        return found;
    }
};

void Expect_Same(const std::vector<DetectedEvent>& a, const std::vector<DetectedEvent>& b, bool magnitudes = true)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].fDX, b[i].fDX) << i;
        EXPECT_EQ(a[i].fDY, b[i].fDY) << i;
        EXPECT_EQ(a[i].fDZ, b[i].fDZ) << i;
        EXPECT_EQ(a[i].nTemplate, b[i].nTemplate) << i;
        EXPECT_EQ(a[i].fCC, b[i].fCC) << i;
        EXPECT_EQ(a[i].fSNR1, b[i].fSNR1) << i;
        EXPECT_EQ(a[i].fSNR2, b[i].fSNR2) << i;
        EXPECT_EQ(a[i].dOrigin, b[i].dOrigin) << i;
        if (magnitudes) {
            EXPECT_EQ(a[i].fMag, b[i].fMag) << i;
        }
    }
}

TEST(Full_Grid, NodesInOrderWithTheCentre)
{
    const std::vector<Grid_Offset> g = Full_Grid(2.0f, 3.0f, 2, 1);
    ASSERT_EQ(g.size(), 75u);
    EXPECT_EQ(g.front().dX, -2.0f);
    EXPECT_EQ(g.front().dY, -2.0f);
    EXPECT_EQ(g.front().dZ, -3.0f);
    EXPECT_EQ(g[1].dZ, 0.0f);  // iz innermost, step R_V
    EXPECT_EQ(g[3].dY, -1.0f); // then iy, step R_H/2
    EXPECT_EQ(g[37].dX, 0.0f);
    EXPECT_EQ(g[37].dY, 0.0f);
    EXPECT_EQ(g[37].dZ, 0.0f);
    EXPECT_EQ(Full_Grid(20.0f, 20.0f, 20, 20).size(), 68921u);
    EXPECT_TRUE(Full_Grid(2.0f, 2.0f, 0, 3).empty());
}

TEST(Full_Grid, PeakSearchEdges)
{
    struct Case {
        const char* name;
        std::vector<float> stack;
        int positions;  // expected peaks
        float snr1, snr2;
    };
    // k1 = 4 and kh = 2 positions; threshold 0.5, SNR 2.
    std::vector<float> flat(30, 0.1f);
    auto with = [&](std::vector<std::pair<int, float>> v) {
        std::vector<float> s = flat;
        for (auto [i, x] : v) s[static_cast<std::size_t>(i)] = x;
        return s;
    };
    const Case cases[] = {
        {"peak in the middle", with({{14, 0.7f}, {15, 0.9f}, {16, 0.6f}}), 1, 9.0f, 9.0f},
        {"climb runs to the last position", with({{27, 0.6f}, {28, 0.7f}, {29, 0.8f}}), 0, 0, 0},
        {"early peak: before window outside the row", with({{3, 0.8f}}), 1, FULL_GRID_SNR_UNJUDGED, 8.0f},
        {"late peak: after window outside the row", with({{25, 0.8f}}), 1, 8.0f, FULL_GRID_SNR_UNJUDGED},
        {"equal values are climbed", with({{10, 0.8f}, {11, 0.8f}, {12, 0.1f}}), 1, 8.0f, 8.0f},
        {"noisy level fails", with({{20, 0.8f}, {14, 0.45f}, {15, 0.45f}, {16, 0.45f}, {17, 0.45f}, {18, 0.45f}}), 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<Stack_Peak> out;
        Find_Full_Grid_Peaks(c.stack.data(), static_cast<int>(c.stack.size()), 0.5f, 2.0f, 4, 2, out);
        ASSERT_EQ(static_cast<int>(out.size()), c.positions) << c.name;
        if (out.empty()) continue;
        EXPECT_NEAR(out[0].snr1, c.snr1, 1e-4) << c.name;
        EXPECT_NEAR(out[0].snr2, c.snr2, 1e-4) << c.name;
    }
    // Equal values: the climb stops at the last of them.
    std::vector<Stack_Peak> out;
    const std::vector<float> s = with({{10, 0.8f}, {11, 0.8f}});
    Find_Full_Grid_Peaks(s.data(), 30, 0.5f, 2.0f, 4, 2, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].position, 11);
}

TEST(Full_Grid_Scan, PlantedEventAtItsOffsetAndTrueOrigin)
{
    // Offsets on grid nodes, one of them on every axis away from the centre.
    for (const Planted p : {Planted{40.003, 1.0, -1.5, 1.0, 2.0}, Planted{35.0, -1.5, 0.5, -1.0, 1.0}}) {
        Synthetic syn(90.0, {p});
        const std::vector<DetectedEvent> found = syn.Scan();
        ASSERT_EQ(found.size(), 1u);
        const DetectedEvent& e = found[0];
        EXPECT_NEAR(e.fDX, p.dx, 1e-6) << "east";
        EXPECT_NEAR(e.fDY, p.dy, 1e-6) << "north";
        EXPECT_NEAR(e.fDZ, p.dz, 1e-6) << "down";
        EXPECT_NEAR((e.dOrigin - kT0) * 86400.0, p.origin, 0.006);
        EXPECT_NEAR(e.fTime, p.origin, 0.006);
        EXPECT_GT(e.fCC, 0.95f);
        EXPECT_EQ(e.nPairs, 6);
        ASSERT_TRUE(e.bMag);
        EXPECT_NEAR(e.fMag, std::log10(p.amplitude), 0.05);
    }
}

TEST(Full_Grid_Scan, NoiseGivesNothing)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        Synthetic syn(120.0, {}, 2, seed);
        EXPECT_TRUE(syn.Scan().empty()) << seed;
    }
}

// Keeps each template's correlation rows for the reference below.
struct Row_Keeper : Full_Grid_Listener {
    const Synthetic* syn = nullptr;
    std::vector<std::vector<std::vector<float>>> rows;
    int lags = 0;
    void Correlated(int t, const float* const* r, int n) override
    {
        lags = n;
        rows.resize(static_cast<std::size_t>(t) + 1);
        for (std::size_t p = 0; p < syn->templates[static_cast<std::size_t>(t)].channels.size(); ++p)
            rows[static_cast<std::size_t>(t)].emplace_back(r[p], r[p] + n);
    }
};

// The plain loop: every node stacked over every origin covered by all nodes,
// searched, and filed into the table in template and node order.
std::vector<DetectedEvent> Reference_Scan(const Synthetic& syn, const Row_Keeper& keep)
{
    std::vector<DetectedEvent> table;
    const std::vector<Grid_Offset> nodes = Full_Grid(syn.settings.R_H, syn.settings.R_V, syn.settings.Grid_num_H,
                                                     syn.settings.Grid_num_V);
    for (std::size_t t = 0; t < syn.templates.size(); ++t) {
        const Scan_Template& tp = syn.templates[t];
        int lo = 1 << 30, hi = -(1 << 30);
        for (const Grid_Offset& o : nodes)
            for (const Template_Channel& c : tp.channels) {
                lo = std::min(lo, Travel_Shift(c, o, kDelta));
                hi = std::max(hi, Travel_Shift(c, o, kDelta));
            }
        const int count = keep.lags - (hi - lo);
        std::vector<const float*> rows;
        for (const auto& r : keep.rows[t]) rows.push_back(r.data());
        std::vector<float> stack(static_cast<std::size_t>(count));
        for (const Grid_Offset& o : nodes) {
            Full_Grid_Stack(tp, rows.data(), keep.lags, o, kDelta, -lo, count, stack.data());
            std::vector<Stack_Peak> peaks;
            Find_Full_Grid_Peaks(stack.data(), count, syn.settings.CCmi_3sta, syn.settings.SNRmi, 100, 50, peaks);
            for (const Stack_Peak& pk : peaks) {
                const double seconds = (pk.position - lo) * kDelta;
                auto r = std::find_if(table.begin(), table.end(), [&](const DetectedEvent& e) {
                    return std::fabs(e.fTime - static_cast<float>(seconds)) < 5.0f;
                });
                if (r == table.end()) r = table.insert(table.end(), DetectedEvent{});
                else if (r->fCC > pk.value) continue;
                r->fDX = o.dX;
                r->fDY = o.dY;
                r->fDZ = o.dZ;
                r->nTemplate = static_cast<int>(t);
                r->fCC = pk.value;
                r->fSNR1 = pk.snr1;
                r->fSNR2 = pk.snr2;
                r->fTime = static_cast<float>(seconds);
                r->dOrigin = kT0 + seconds / 86400.0;
            }
        }
    }
    return table;
}

TEST(Full_Grid_Scan, DistinctShiftsGiveThePlainLoopsTable)
{
    // Three events, two templates that see them differently: crossings at many
    // nodes, records taken over across templates.
    Synthetic syn(100.0, {{20.0, 0.2, 0.1, -0.1, 1.0}, {50.0, -0.1, -0.2, 0.3, 0.7}, {53.0, 0.0, 0.2, 0.0, 0.5}}, 2);
    syn.settings.CCmi_3sta = 0.3f;
    syn.settings.SNRmi = 2.0f;
    syn.settings.R_H = 0.3f;
    syn.settings.R_V = 0.3f;
    syn.settings.Grid_num_H = 6;
    syn.settings.Grid_num_V = 5;
    syn.templates[1].channels.pop_back();  // another pair count, other shifts

    const std::vector<Grid_Offset> nodes = Full_Grid(0.3f, 0.3f, 6, 5);
    const Shift_Groups g = Group_By_Shift(syn.templates[0], nodes, kDelta);
    ASSERT_EQ(g.group_of.size(), nodes.size());
    EXPECT_LT(g.Count(), static_cast<int>(nodes.size()));  // steps below a sample share shifts
    for (std::size_t n = 0; n < nodes.size(); ++n)
        for (int p = 0; p < g.pairs; ++p)
            ASSERT_EQ(g.shifts[static_cast<std::size_t>(g.group_of[n]) * g.pairs + p],
                      Travel_Shift(syn.templates[0].channels[static_cast<std::size_t>(p)], nodes[n], kDelta));

    Row_Keeper keep;
    keep.syn = &syn;
    int removed = -1;
    const std::vector<DetectedEvent> found = syn.Scan(&keep, &removed);
    std::vector<DetectedEvent> ref = Reference_Scan(syn, keep);
    const int ref_removed = Merge_Across_Templates(ref);
    EXPECT_GE(found.size(), 2u);
    EXPECT_EQ(removed, ref_removed);
    Expect_Same(found, ref, false);  // the reference measures no magnitudes
}

TEST(Full_Grid_Scan, EqualStacksGoToTheLaterNode)
{
    // Depth steps far below a sample: every depth of a column shares its
    // shifts, so the last depth node (+R_V) holds the record.
    Synthetic syn(60.0, {{30.0, 0.5, 0.5, 0.0, 1.0}});
    syn.settings.R_V = 0.001f;
    syn.settings.Grid_num_V = 2;
    const std::vector<DetectedEvent> found = syn.Scan();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fDZ, 0.001f);
}

TEST(Full_Grid_Scan, SameTableOnOneAndManyThreads)
{
    Synthetic syn(100.0, {{20.0, 1.0, 0.5, -0.5, 1.0}, {50.0, -0.5, -1.0, 1.5, 0.7}, {53.0, 0.0, 1.0, 0.0, 0.5}}, 5);
    syn.settings.CCmi_3sta = 0.3f;
    syn.settings.SNRmi = 2.0f;
    syn.templates[3].channels.resize(4);
    syn.settings.threads = 1;
    int removed1 = 0, removed4 = 0, removed7 = 0;
    const std::vector<DetectedEvent> one = syn.Scan(nullptr, &removed1);
    syn.settings.threads = 4;
    const std::vector<DetectedEvent> four = syn.Scan(nullptr, &removed4);
    syn.settings.threads = 7;
    const std::vector<DetectedEvent> seven = syn.Scan(nullptr, &removed7);
    EXPECT_GE(one.size(), 2u);
    Expect_Same(one, four);
    Expect_Same(one, seven);
    EXPECT_EQ(removed1, removed4);
    EXPECT_EQ(removed1, removed7);
}

TEST(Full_Grid_Scan, RefusesSettingsItCannotScan)
{
    Synthetic syn(20.0, {});
    struct Case {
        const char* name;
        void (*change)(Synthetic&);
    };
    const Case cases[] = {
        {"grid count 0", [](Synthetic& s) { s.settings.Grid_num_V = 0; }},
        {"huge grid", [](Synthetic& s) { s.settings.Grid_num_H = 5000; }},
        {"window of another length", [](Synthetic& s) { s.templates[0].channels[2].window.pop_back(); }},
        {"channel out of range", [](Synthetic& s) { s.templates[0].channels[1].continuous = 99; }},
        {"no interval", [](Synthetic& s) { s.settings.delta = 0.0; }},
    };
    for (const Case& c : cases) {
        Synthetic bad = syn;
        c.change(bad);
        std::vector<DetectedEvent> found;
        std::string error;
        EXPECT_FALSE(Full_Grid_Scan_Kernel(bad.settings, bad.templates, bad.channels, kT0, nullptr, found, nullptr, &error))
            << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

}  // namespace

// Fill is not data, as in the window scan: where a channel's samples are
// unrecorded (zeros with a dither there), its pair adds nothing to the stack
// nor to the pairs that divide it, so an event there is found as by the
// template without that pair: same origin, offset, CC and magnitude, one
// pair fewer; an event elsewhere keeps every pair. A lone unrecorded sample
// is fill too (the readers leave the samples they bridge unmarked): the pair
// drops out where its window covers it, and counts elsewhere.
TEST(Full_Grid_Scan, UnrecordedSamplesAddNothingToTheStack)
{
    const Planted in_gap{40.003, 1.0, -0.5, 1.0, 3.0}, apart{75.0, 0.0, 0.0, 0.0, 3.0};
    const int station = 2;
    Synthetic gappy(90.0, {in_gap, apart});
    const int from = static_cast<int>(30.0 / kDelta), to = static_cast<int>(60.0 / kDelta);
    std::vector<float>& x = gappy.data[station];
    for (int i = from; i < to; ++i) x[static_cast<std::size_t>(i)] = 1e-8f * static_cast<float>((i * 7919) % 13 - 6);
    const std::vector<Sample_Span> spans{{from, to}};
    gappy.channels[station].unrecorded = spans;
    Synthetic without(90.0, {in_gap, apart});
    without.templates[0].channels.erase(without.templates[0].channels.begin() + station);
    without.templates[0].stations = 5;
    // In time order (the table is in the order records were first filed).
    auto in_time = [](std::vector<DetectedEvent> events) {
        std::sort(events.begin(), events.end(),
                  [](const DetectedEvent& a, const DetectedEvent& b) { return a.dOrigin < b.dOrigin; });
        return events;
    };
    const std::vector<DetectedEvent> got = in_time(gappy.Scan()), want = in_time(without.Scan());
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(want.size(), 2u);
    Expect_Same({got[0]}, {want[0]});
    EXPECT_EQ(got[0].nPairs, 5);
    EXPECT_NEAR((got[1].dOrigin - kT0) * 86400.0, apart.origin, 0.006);
    EXPECT_EQ(got[1].nPairs, 6);

    Synthetic lone(90.0, {in_gap, apart});
    const int k = static_cast<int>((in_gap.origin + Linear_Time(kStations[station], 0, 0, 0)) / kDelta) + 20;
    std::vector<float>& y = lone.data[station];
    y[static_cast<std::size_t>(k)] = 0.5f * (y[static_cast<std::size_t>(k - 1)] + y[static_cast<std::size_t>(k + 1)]);
    const std::vector<Sample_Span> one{{k, k + 1}};
    lone.channels[station].unrecorded = one;
    const std::vector<DetectedEvent> marked = in_time(lone.Scan());
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_NEAR((marked[0].dOrigin - kT0) * 86400.0, in_gap.origin, 0.006);
    EXPECT_EQ(marked[0].nPairs, 5);
    EXPECT_EQ(marked[1].nPairs, 6);
}
