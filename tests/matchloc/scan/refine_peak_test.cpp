#include "matchloc/scan/refine_peak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Seven pairs of four stations, the components of a station apart in pair
// order: A B A C B A D.
Scan_Template Interleaved_Template()
{
    struct Station {
        float start, dtdr, dtdz, azimuth;
    } const stations[] = {{1.2f, 0.15f, 0.05f, 30.0f}, {1.9f, 0.12f, 0.07f, 140.0f}, {2.4f, 0.1f, 0.08f, 250.0f},
                          {2.9f, 0.09f, 0.09f, 320.0f}};
    const int order[] = {0, 1, 0, 2, 1, 0, 3};
    Scan_Template t;
    for (int s : order) {
        Template_Channel c;
        c.window_start = stations[s].start;
        c.dtdr = stations[s].dtdr;
        c.dtdz = stations[s].dtdz;
        c.azimuth = stations[s].azimuth;
        t.channels.push_back(c);
    }
    return t;
}

constexpr double kDelta = 0.01;
constexpr int kBase = 50;

TEST(Refine_Peak, ShiftsOfPairsThatShiftAlikeAreShared)
{
    const Scan_Template t = Interleaved_Template();
    const std::vector<Grid_Offset> nodes = Fine_Grid(2.0f, 1.5f, 4, 3);
    Fine_Shifts f;
    Build_Fine_Shifts(t, nodes, kDelta, kBase, f);
    EXPECT_EQ(f.groups, 4);
    EXPECT_EQ(f.group_of, (std::vector<int>{0, 1, 0, 2, 1, 0, 3}));
    ASSERT_EQ(f.nodes, static_cast<int>(nodes.size()));
    for (int p = 0; p < 7; ++p) {
        int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
        for (int n = 0; n < f.nodes; ++n) {
            const int s = Travel_Shift(t.channels[static_cast<std::size_t>(p)], nodes[static_cast<std::size_t>(n)], kDelta) - kBase;
            ASSERT_EQ(f.First(n, p), s) << "node " << n << " pair " << p;
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        EXPECT_EQ(f.lowest[static_cast<std::size_t>(f.group_of[static_cast<std::size_t>(p)])], lo);
        EXPECT_EQ(f.highest[static_cast<std::size_t>(f.group_of[static_cast<std::size_t>(p)])], hi);
    }
}

// Rows of values of many magnitudes, so that sums in another order than
// pair order round differently in the last bits.
std::vector<std::vector<float>> Rough_Rows(int pairs, int length)
{
    unsigned s = 99;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    std::vector<std::vector<float>> rows(static_cast<std::size_t>(pairs), std::vector<float>(static_cast<std::size_t>(length)));
    for (auto& r : rows)
        for (float& v : r) v = std::ldexp(static_cast<float>(next()) / 8388608.0f - 1.0f, -static_cast<int>(next() % 12));
    return rows;
}

// Each node's stack summed in pair order with shifts from Travel_Shift: its
// highest value and the first position holding it.
std::vector<Refine_Step> Plain_Node_Peaks(const Scan_Template& t, const std::vector<Grid_Offset>& nodes,
                                          const std::vector<std::vector<float>>& rows, int lo, int hi)
{
    const float weight = 1.0f / static_cast<float>(t.channels.size());
    std::vector<Refine_Step> peaks;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        Refine_Step best{static_cast<int>(n), -1, 0.0f};
        for (int q = lo; q < hi; ++q) {
            float acc = 0.0f;
            for (std::size_t p = 0; p < rows.size(); ++p)
                acc += rows[p][static_cast<std::size_t>(q + Travel_Shift(t.channels[p], nodes[n], kDelta) - kBase)];
            if (best.position < 0 || acc * weight > best.value) best = {static_cast<int>(n), q, acc * weight};
        }
        peaks.push_back(best);
    }
    return peaks;
}

// The record improvements in node order from `value`.
std::vector<Refine_Step> Improvements(const std::vector<Refine_Step>& peaks, float value)
{
    std::vector<Refine_Step> steps;
    for (const Refine_Step& p : peaks)
        if (p.value > value) {
            value = p.value;
            steps.push_back(p);
        }
    return steps;
}

// The sums that pick the nodes add the pairs in another order; the steps
// must still be those of pair-order stacks, also when the record sits a hair
// below or right at a node's value.
TEST(Refine_Peak, SameStepsAsPairOrderStacks)
{
    const Scan_Template t = Interleaved_Template();
    const std::vector<Grid_Offset> nodes = Fine_Grid(2.0f, 1.5f, 4, 3);
    Fine_Shifts f;
    Build_Fine_Shifts(t, nodes, kDelta, kBase, f);
    const std::vector<std::vector<float>> rows = Rough_Rows(7, 600);
    std::vector<const float*> pointers;
    for (const auto& r : rows) pointers.push_back(r.data());
    const int lo = 20, hi = 57;  // 37 positions: whole lanes and a tail
    const std::vector<Refine_Step> peaks = Plain_Node_Peaks(t, nodes, rows, lo, hi);

    // Node by node: a record just below the node's value is beaten, one
    // equal to it is not.
    for (const Refine_Step& p : peaks) {
        Fine_Shifts one;
        Build_Fine_Shifts(t, {nodes[static_cast<std::size_t>(p.node)]}, kDelta, kBase, one);
        std::vector<Refine_Step> got;
        Refine_Peak(pointers.data(), one, lo, hi, std::nextafter(p.value, -1.0f), 1, got);
        ASSERT_EQ(got.size(), 1u) << "node " << p.node;
        EXPECT_EQ(got[0].position, p.position) << "node " << p.node;
        EXPECT_EQ(got[0].value, p.value) << "node " << p.node;
        got.clear();
        Refine_Peak(pointers.data(), one, lo, hi, p.value, 1, got);
        EXPECT_TRUE(got.empty()) << "node " << p.node;
    }

    // The whole grid from records at and just below each improvement.
    std::vector<float> starts = {-1.0f};
    for (const Refine_Step& p : Improvements(peaks, -1.0f)) {
        starts.push_back(p.value);
        starts.push_back(std::nextafter(p.value, -1.0f));
    }
    for (float start : starts) {
        const std::vector<Refine_Step> expected = Improvements(peaks, start);
        for (int threads : {1, 3}) {
            std::vector<Refine_Step> got;
            Refine_Peak(pointers.data(), f, lo, hi, start, threads, got);
            ASSERT_EQ(got.size(), expected.size()) << "start " << start << ", " << threads << " threads";
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].node, expected[i].node) << "start " << start;
                ASSERT_EQ(got[i].position, expected[i].position) << "start " << start;
                ASSERT_EQ(got[i].value, expected[i].value) << "start " << start;
            }
        }
    }
}

}  // namespace
