#include "matchloc/scan/refine_peak.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "matchloc/scan/float_lanes.h"
#include "matchloc/scan/scan_threads.h"

namespace {

// Stack positions summed together (a multiple of the vector width).
constexpr int kLanes = 16;

// Nodes per task.
constexpr int kNode_Run = 1024;

bool Same_Shifts(const Template_Channel& a, const Template_Channel& b)
{
    return a.window_start == b.window_start && a.dtdr == b.dtdr && a.dtdz == b.dtdz && a.azimuth == b.azimuth;
}

// Stack positions whose largest values bound a node's stack together: a
// cheap bound over long blocks first, a tighter one over short blocks for
// the nodes that pass it.
constexpr int kLong = 16, kShort = 4;

// The largest value of each block of a row, laid out so that the blocks of
// one node are adjacent: data[(i % size)·stride + i / size] is the largest of
// values i .. i + size − 1.
struct Block_Maxima {
    int size = 0;
    int count = 0;   // blocks of a node's positions
    int stride = 0;
    std::vector<float> data;
    void Fill(const std::vector<float>& values, int block, int positions)
    {
        size = block;
        count = (positions + block - 1) / block;
        const int length = static_cast<int>(values.size());
        stride = length / block + 1 + (count + kLanes - 1) / kLanes * kLanes;
        data.assign(static_cast<std::size_t>(block) * stride, 0.0f);
        for (int i = 0; i < length; ++i) {
            float m = values[static_cast<std::size_t>(i)];
            for (int k = i + 1; k < std::min(length, i + block); ++k) m = std::max(m, values[static_cast<std::size_t>(k)]);
            data[static_cast<std::size_t>(i % block) * stride + i / block] = m;
        }
    }
    // Blocks of a node whose position 0 is value i (size must equal Block).
    template <int Block>
    const float* At(int i) const
    {
        const unsigned u = static_cast<unsigned>(i);
        return data.data() + static_cast<std::size_t>(u % Block) * stride + u / Block;
    }
};

// One group's row over the lags its nodes read (index i is lag lowest + lo + i):
// a pair's own values or the sum of its pairs in pair order.
struct Group_Row {
    std::vector<float> values;
    Block_Maxima long_blocks, short_blocks;
};

// Bound on a node's stack: the highest over its blocks of the sum of the
// groups' block maxima (row index at[g] for position 0). Float sums grow with
// their terms, so the bound is at least the group stack's highest value.
template <int Block>
float Block_Bound(const std::vector<Group_Row>& groups, Block_Maxima Group_Row::*level, const int* at)
{
    const int count = (groups.front().*level).count;
    const float low = -std::numeric_limits<float>::infinity();
    Float_Lanes top = {low, low, low, low};
    for (int b0 = 0; b0 < count; b0 += kLanes) {
        Float_Lanes a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const float* m = (groups[g].*level).template At<Block>(at[g]) + b0;
            a0 += Load_Lanes(m);
            a1 += Load_Lanes(m + 4);
            a2 += Load_Lanes(m + 8);
            a3 += Load_Lanes(m + 12);
        }
        float acc[kLanes];
        Store_Lanes(acc, a0);
        Store_Lanes(acc + 4, a1);
        Store_Lanes(acc + 8, a2);
        Store_Lanes(acc + 12, a3);
        for (int l = std::min(kLanes, count - b0); l < kLanes; ++l) acc[l] = low;
        top = Max_Lanes(top, Max_Lanes(Max_Lanes(Load_Lanes(acc), Load_Lanes(acc + 4)),
                                       Max_Lanes(Load_Lanes(acc + 8), Load_Lanes(acc + 12))));
    }
    return Highest_Lane(top);
}

// Highest of Σ_g values[at[g] + q] over q = 0..count−1, groups added in order.
float Highest_Sum(const std::vector<Group_Row>& groups, const int* at, int count)
{
    const float low = -std::numeric_limits<float>::infinity();
    Float_Lanes top = {low, low, low, low};
    const std::size_t G = groups.size();
    int q = 0;
    for (; q + kLanes <= count; q += kLanes) {
        Float_Lanes a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (std::size_t g = 0; g < G; ++g) {
            const float* r = groups[g].values.data() + at[g] + q;
            a0 += Load_Lanes(r);
            a1 += Load_Lanes(r + 4);
            a2 += Load_Lanes(r + 8);
            a3 += Load_Lanes(r + 12);
        }
        top = Max_Lanes(top, Max_Lanes(Max_Lanes(a0, a1), Max_Lanes(a2, a3)));
    }
    float best = Highest_Lane(top);
    for (; q < count; ++q) {
        float acc = 0.0f;
        for (std::size_t g = 0; g < G; ++g) acc += groups[g].values[static_cast<std::size_t>(at[g] + q)];
        best = acc > best ? acc : best;
    }
    return best;
}

}  // namespace

void Build_Fine_Shifts(const Scan_Template& t, const std::vector<Grid_Offset>& nodes, double delta, int base,
                       Fine_Shifts& out)
{
    const int P = static_cast<int>(t.channels.size());
    out = Fine_Shifts{};
    out.pairs = P;
    out.nodes = static_cast<int>(nodes.size());
    std::vector<int> leader;  // first pair of each group
    for (int p = 0; p < P; ++p) {
        int g = 0;
        while (g < out.groups && !Same_Shifts(t.channels[static_cast<std::size_t>(leader[static_cast<std::size_t>(g)])],
                                              t.channels[static_cast<std::size_t>(p)]))
            ++g;
        if (g == out.groups) {
            leader.push_back(p);
            ++out.groups;
        }
        out.group_of.push_back(g);
    }
    const int G = out.groups;
    out.first.resize(static_cast<std::size_t>(out.nodes) * G);
    // In runs of nodes: each task fills whole lines of `first`.
    const int tasks = (out.nodes + kNode_Run - 1) / kNode_Run;
    Scan_For_Each(tasks, 1, [&](int task) {
        const int n0 = task * kNode_Run, m = std::min(kNode_Run, out.nodes - n0);
        for (int g = 0; g < G; ++g)
            Travel_Shifts(t.channels[static_cast<std::size_t>(leader[static_cast<std::size_t>(g)])],
                          nodes.data() + n0, m, delta, base, out.first.data() + static_cast<std::size_t>(n0) * G + g, G);
    });
    out.lowest.assign(static_cast<std::size_t>(G), std::numeric_limits<int>::max());
    out.highest.assign(static_cast<std::size_t>(G), std::numeric_limits<int>::min());
    for (int n = 0; n < out.nodes; ++n)
        for (int g = 0; g < G; ++g) {
            const int s = out.first[static_cast<std::size_t>(n) * G + g];
            out.lowest[static_cast<std::size_t>(g)] = std::min(out.lowest[static_cast<std::size_t>(g)], s);
            out.highest[static_cast<std::size_t>(g)] = std::max(out.highest[static_cast<std::size_t>(g)], s);
        }
}

void Refine_Peak(const float* const* rows, const Fine_Shifts& shifts, int lo, int hi, float value, int threads,
                 std::vector<Refine_Step>& steps, const float* const* valid)
{
    const int P = shifts.pairs, G = shifts.groups, nodes = shifts.nodes, count = hi - lo;
    if (P == 0 || nodes == 0 || count <= 0) return;
    const float weight = 1.0f / static_cast<float>(P);

    // The groups' rows and the largest |value| they are made of.
    std::vector<Group_Row> groups(static_cast<std::size_t>(G));
    float largest = 0.0f;
    bool finite = true;
    int fewest = P;  // pairs that count at every lag read
    for (int p = 0; p < P; ++p) {
        const std::size_t g = static_cast<std::size_t>(shifts.group_of[static_cast<std::size_t>(p)]);
        const int length = shifts.highest[g] - shifts.lowest[g] + count;
        const float* r = rows[p] + shifts.lowest[g] + lo;
        if (valid) {
            const float* v = valid[p] + shifts.lowest[g] + lo;
            fewest -= std::any_of(v, v + length, [](float x) { return x == 0.0f; });
        }
        for (int i = 0; i < length; ++i) {
            const float a = std::fabs(r[i]);
            largest = a > largest ? a : largest;
            finite = finite && std::isfinite(a);
        }
        std::vector<float>& v = groups[g].values;
        if (v.empty())
            v.assign(r, r + length);
        else
            for (int i = 0; i < length; ++i) v[static_cast<std::size_t>(i)] += r[i];
    }
    for (Group_Row& g : groups) {
        g.long_blocks.Fill(g.values, kLong, count);
        g.short_blocks.Fill(g.values, kShort, count);
    }

    // Two sums of the same P values in different orders differ by at most
    // 2(P−1)·u·Σ|value| (u = 2^−24); `slack` is eight times that, weighted.
    const double slack = finite ? 16.0 * P * static_cast<double>(largest) * 0x1p-24 : std::numeric_limits<double>::infinity();

    // Pass 1: the group stack's highest value of every node whose bound
    // reaches the record (which only grows); −infinity for the others.
    std::vector<float> highest(static_cast<std::size_t>(nodes));
    const int tasks = (nodes + kNode_Run - 1) / kNode_Run;
    Scan_Team(threads, [&] {
        Scan_For_Each(tasks, 1, [&](int task) {
            std::vector<int> at(static_cast<std::size_t>(G));
            for (int n = task * kNode_Run; n < std::min(nodes, (task + 1) * kNode_Run); ++n) {
                for (int g = 0; g < G; ++g)
                    at[static_cast<std::size_t>(g)] =
                        shifts.first[static_cast<std::size_t>(n) * G + g] - shifts.lowest[static_cast<std::size_t>(g)];
                float h = -std::numeric_limits<float>::infinity();
                // Where some pairs do not count, fewer divide the sum.
                auto scaled = [&](float sum) {
                    return sum > 0.0f && fewest < P ? sum / static_cast<float>(std::max(fewest, 1)) : sum * weight;
                };
                auto reaches = [&](float bound) { return static_cast<double>(scaled(bound)) + slack > value; };
                if (reaches(Block_Bound<kLong>(groups, &Group_Row::long_blocks, at.data())) &&
                    reaches(Block_Bound<kShort>(groups, &Group_Row::short_blocks, at.data())))
                    h = scaled(Highest_Sum(groups, at.data(), count));
                highest[static_cast<std::size_t>(n)] = h;
            }
        });
    });

    // Pass 2, in node order: a node that may beat the record is stacked in
    // pair order, and that stack decides.
    std::vector<float> stack(static_cast<std::size_t>(count)), counts(valid ? static_cast<std::size_t>(count) : 0);
    std::vector<int> at(static_cast<std::size_t>(P));
    for (int n = 0; n < nodes; ++n) {
        if (!(static_cast<double>(highest[static_cast<std::size_t>(n)]) + slack > value)) continue;
        for (int p = 0; p < P; ++p) at[static_cast<std::size_t>(p)] = shifts.First(n, p) + lo;
        if (valid)
            Stack_Recorded_Rows(rows, valid, at.data(), P, count, stack.data(), counts.data());
        else
            Stack_Rows(rows, at.data(), P, count, weight, stack.data());
        int w = 0;
        for (int q = 1; q < count; ++q)
            if (stack[static_cast<std::size_t>(q)] > stack[static_cast<std::size_t>(w)]) w = q;
        if (!(stack[static_cast<std::size_t>(w)] > value)) continue;
        value = stack[static_cast<std::size_t>(w)];
        steps.push_back({n, lo + w, value});
    }
}
