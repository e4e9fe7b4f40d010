#include "matchloc/scan/full_grid_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <unordered_map>

#include "matchloc/scan/correlation_trace.h"
#include "matchloc/scan/detection_magnitude.h"
#include "matchloc/scan/recorded_lags.h"
#include "matchloc/scan/scan_threads.h"

namespace {

// Stack positions per block of the first pass: short blocks keep the part of
// a row where nodes can cross small, and the pair segments of a block stay in
// cache while every distinct node is stacked over it.
constexpr int kBlock = 64;

// Largest grid scanned.
constexpr long long kMax_Nodes = 1LL << 24;

// Correlation rows of the templates scanned at once stay below this.
constexpr double kRow_Budget = 1024.0 * 1024 * 1024;

float Ratio(const float* stack, int j, int first, int last)
{
    const float noise = Mean_Abs(first, last, stack);
    return noise > 0.0f ? stack[j] / noise : 0.0f;
}

bool Check(const Scan_Settings& s, const std::vector<Scan_Template>& templates,
           const std::vector<Continuous_Channel>& channels, std::string* error)
{
    if (!Check_Scan_Inputs(s, templates, channels, error)) return false;
    const long long side = 2LL * s.Grid_num_H + 1;
    if (side * side * (2LL * s.Grid_num_V + 1) > kMax_Nodes) return Scan_Fail(error, "grid of more than 2^24 nodes");
    return true;
}

// The search of Find_Full_Grid_Peaks over positions from..to−1 of a row of
// `count` (its edges decide the climb's end and the noise windows).
void Find_Peaks_In(const float* stack, int count, int from, int to, float threshold, float snr_min, int k1, int kh,
                   std::vector<Stack_Peak>& out)
{
    int j = from;
    while (j < to) {
        if (!(stack[j] > threshold)) {
            ++j;
            continue;
        }
        while (j < count - 1 && stack[j] <= stack[j + 1]) ++j;
        if (j >= count - 1) return;  // the climb ran to the end of the row
        Stack_Peak pk;
        pk.position = j;
        pk.value = stack[j];
        pk.snr1 = j - k1 - kh < 0 ? FULL_GRID_SNR_UNJUDGED : Ratio(stack, j, j - k1 - kh, j - kh);
        pk.snr2 = j + k1 + kh >= count ? FULL_GRID_SNR_UNJUDGED : Ratio(stack, j, j + kh, j + k1 + kh);
        if (pk.snr1 < snr_min || pk.snr2 < snr_min) {
            ++j;
            continue;
        }
        out.push_back(pk);
        while (j < count && stack[j] >= threshold) ++j;
        ++j;
    }
}

// One template's work between its correlation and its replay.
struct Template_Work {
    int index = 0;
    int pairs = 0;
    std::vector<float> rows;                  // pairs × lags
    Shift_Groups groups;
    int count = 0;                            // stack positions: origins −lowest .. −lowest + count − 1
    std::vector<int> first;                   // groups × pairs: lag of position 0
    std::unique_ptr<std::atomic<unsigned char>[]> hit;  // by group
    std::vector<char> quiet;                  // by block: no node can cross there
    std::vector<std::pair<int, int>> segments;  // positions a crossing row is stacked over
    std::vector<int> crossing;                // groups that cross, ascending
    std::vector<std::vector<Stack_Peak>> peaks;  // by index into crossing
    // Where a pair's channel holds fill, the stacks count the pairs at each
    // lag: valid[p] is 1 where pair p's window is recorded (a row of ones
    // for a pair without fill).
    bool counted = false;
    std::vector<const float*> valid;
    const float* Row(int p, int lags) const { return rows.data() + static_cast<std::size_t>(p) * lags; }
};

class Full_Grid_Scanner {
public:
    Full_Grid_Scanner(const Scan_Settings& s, const std::vector<Scan_Template>& templates,
                      const std::vector<Continuous_Channel>& channels, double t0, Full_Grid_Listener* listener)
        : s_(s), templates_(templates), channels_(channels), t0_(t0), listener_(listener), threads_(Scan_Thread_Count(s))
    {
    }
    void Run(std::vector<DetectedEvent>& events, int* removed, Full_Grid_Stats& stats);

private:
    void Correlate(std::vector<Template_Work>& batch);
    void Prepare_Groups(std::vector<Template_Work>& batch);
    // Both return the stack positions they summed (one per node and position).
    long long First_Pass(std::vector<Template_Work>& batch);
    long long Second_Pass(std::vector<Template_Work>& batch);
    void Replay(const Template_Work& w);
    void Measure(const Scan_Template& tp, std::size_t record);
    // The recorded lags of the channels that hold fill.
    void Recorded_Lags();
    // The stack of w's rows at the lags `at` (by pair), `count` positions.
    void Stack(const Template_Work& w, const float* const* rows, const int* at, int count, float* stack,
               std::vector<float>& counts) const;

    const Scan_Settings& s_;
    const std::vector<Scan_Template>& templates_;
    const std::vector<Continuous_Channel>& channels_;
    const double t0_;
    Full_Grid_Listener* listener_;
    const int threads_;
    int total_ = 0;   // samples of the longest channel
    int lags_ = 0;    // correlation lags of a row
    int k1_ = 0, kh_ = 0;
    std::vector<Grid_Offset> nodes_;
    std::vector<DetectedEvent> events_;
    std::vector<long long> origins_;  // origin sample of each record
    std::vector<std::vector<float>> recorded_;  // by channel: 1 where a lag's window is recorded
    std::vector<char> gappy_;                   // by channel: recorded_ is in use
    std::vector<float> ones_;                   // lags of a pair without fill: all count
};

void Full_Grid_Scanner::Recorded_Lags()
{
    recorded_.resize(channels_.size());
    gappy_.assign(channels_.size(), 0);
    std::vector<char> used(channels_.size(), 0);
    for (const Scan_Template& t : templates_)
        for (const Template_Channel& c : t.channels) used[static_cast<std::size_t>(c.continuous)] = 1;
    for (std::size_t c = 0; c < channels_.size(); ++c)
        if (used[c] && lags_ > 0) gappy_[c] = !All_Lags_Recorded(channels_[c], 0, lags_, s_.window, recorded_[c]);
    if (std::find(gappy_.begin(), gappy_.end(), 1) != gappy_.end()) ones_.assign(static_cast<std::size_t>(lags_), 1.0f);
}

void Full_Grid_Scanner::Stack(const Template_Work& w, const float* const* rows, const int* at, int count, float* stack,
                              std::vector<float>& counts) const
{
    if (!w.counted) {
        Stack_Rows(rows, at, w.pairs, count, 1.0f / static_cast<float>(w.pairs), stack);
        return;
    }
    counts.resize(static_cast<std::size_t>(count));
    Stack_Recorded_Rows(rows, w.valid.data(), at, w.pairs, count, stack, counts.data());
}

void Full_Grid_Scanner::Correlate(std::vector<Template_Work>& batch)
{
    std::vector<std::pair<int, int>> items;
    for (int b = 0; b < static_cast<int>(batch.size()); ++b) {
        batch[static_cast<std::size_t>(b)].rows.assign(
            static_cast<std::size_t>(batch[static_cast<std::size_t>(b)].pairs) * lags_, 0.0f);
        for (int p = 0; p < batch[static_cast<std::size_t>(b)].pairs; ++p) items.emplace_back(b, p);
    }
    const int n = static_cast<int>(items.size());
    const int F = s_.window;
#pragma omp parallel num_threads(threads_)
    {
        std::vector<double> energy(static_cast<std::size_t>(lags_));
#pragma omp for schedule(dynamic)
        for (int k = 0; k < n; ++k) {
            Template_Work& w = batch[static_cast<std::size_t>(items[static_cast<std::size_t>(k)].first)];
            const int p = items[static_cast<std::size_t>(k)].second;
            const Template_Channel& tc = templates_[static_cast<std::size_t>(w.index)].channels[static_cast<std::size_t>(p)];
            const Continuous_Channel& ch = channels_[static_cast<std::size_t>(tc.continuous)];
            const int valid = std::max(0, ch.count - F + 1);
            if (valid == 0) continue;
            Sliding_Energy(ch.samples, ch.count, F, energy.data());
            float* row = w.rows.data() + static_cast<std::size_t>(p) * lags_;
            Correlate_Plain(ch.samples, tc.window.data(), F, valid, energy.data(), row);
            // Fill adds nothing to a stack.
            if (gappy_[static_cast<std::size_t>(tc.continuous)]) {
                const float* recorded = recorded_[static_cast<std::size_t>(tc.continuous)].data();
                for (int i = 0; i < lags_; ++i)
                    if (recorded[i] == 0.0f) row[i] = 0.0f;
            }
        }
    }
    for (Template_Work& w : batch) {
        w.valid.clear();
        w.counted = false;
        for (const Template_Channel& c : templates_[static_cast<std::size_t>(w.index)].channels) {
            const std::size_t k = static_cast<std::size_t>(c.continuous);
            w.counted = w.counted || gappy_[k];
            w.valid.push_back(gappy_[k] ? recorded_[k].data() : ones_.data());
        }
    }
}

void Full_Grid_Scanner::Prepare_Groups(std::vector<Template_Work>& batch)
{
    const int n = static_cast<int>(batch.size());
#pragma omp parallel for num_threads(threads_) schedule(dynamic)
    for (int b = 0; b < n; ++b) {
        Template_Work& w = batch[static_cast<std::size_t>(b)];
        const Scan_Template& tp = templates_[static_cast<std::size_t>(w.index)];
        w.groups = Group_By_Shift(tp, nodes_, s_.delta);
        const int G = w.groups.Count(), P = w.pairs;
        w.count = G > 0 ? lags_ - (w.groups.highest - w.groups.lowest) : 0;
        w.count = std::max(w.count, 0);
        w.first.resize(w.groups.shifts.size());
        for (std::size_t i = 0; i < w.first.size(); ++i) w.first[i] = w.groups.shifts[i] - w.groups.lowest;
        w.hit = std::make_unique<std::atomic<unsigned char>[]>(static_cast<std::size_t>(G));
        for (int g = 0; g < G; ++g) w.hit[static_cast<std::size_t>(g)].store(0, std::memory_order_relaxed);
        (void)P;
    }
}

long long Full_Grid_Scanner::First_Pass(std::vector<Template_Work>& batch)
{
    // Per template: the lowest and highest lag each pair is read at over all
    // groups, for the bound that passes over quiet blocks.
    std::vector<std::vector<int>> low(batch.size()), high(batch.size());
    std::vector<std::vector<const float*>> rows(batch.size());
    std::vector<std::pair<int, int>> items;
    for (std::size_t b = 0; b < batch.size(); ++b) {
        const Template_Work& w = batch[b];
        const int P = w.pairs, G = w.groups.Count();
        low[b].assign(static_cast<std::size_t>(P), std::numeric_limits<int>::max());
        high[b].assign(static_cast<std::size_t>(P), std::numeric_limits<int>::min());
        for (int g = 0; g < G; ++g)
            for (int p = 0; p < P; ++p) {
                const int f = w.first[static_cast<std::size_t>(g) * P + p];
                low[b][static_cast<std::size_t>(p)] = std::min(low[b][static_cast<std::size_t>(p)], f);
                high[b][static_cast<std::size_t>(p)] = std::max(high[b][static_cast<std::size_t>(p)], f);
            }
        for (int p = 0; p < P; ++p) rows[b].push_back(w.Row(p, lags_));
        for (int q0 = 0; q0 < w.count; q0 += kBlock) items.emplace_back(static_cast<int>(b), q0);
        batch[b].quiet.assign(static_cast<std::size_t>((w.count + kBlock - 1) / kBlock), 0);
    }
    const int n = static_cast<int>(items.size());
    long long summed = 0;
#pragma omp parallel num_threads(threads_) reduction(+ : summed)
    {
        std::vector<float> buf(kBlock), counts;
        std::vector<int> at;
#pragma omp for schedule(dynamic)
        for (int k = 0; k < n; ++k) {
            const std::size_t b = static_cast<std::size_t>(items[static_cast<std::size_t>(k)].first);
            const int q0 = items[static_cast<std::size_t>(k)].second;
            Template_Work& w = batch[b];
            const int P = w.pairs, G = w.groups.Count(), len = std::min(kBlock, w.count - q0);
            const float threshold = Detection_Threshold(s_, templates_[static_cast<std::size_t>(w.index)].stations);
            const float weight = 1.0f / static_cast<float>(P);
            // Largest value any node can stack here; the margin covers the
            // float rounding of a sum of P values.
            double bound = 0.0;
            int fewest = P;  // pairs that count at every lag of the block
            for (int p = 0; p < P; ++p) {
                const float* r = rows[b][static_cast<std::size_t>(p)];
                float m = std::numeric_limits<float>::lowest();
                const int from = q0 + low[b][static_cast<std::size_t>(p)], to = q0 + len + high[b][static_cast<std::size_t>(p)];
                for (int i = from; i < to; ++i) m = r[i] > m ? r[i] : m;
                bound += m;
                if (w.counted) {
                    const float* v = w.valid[static_cast<std::size_t>(p)];
                    fewest -= std::any_of(v + from, v + to, [](float x) { return x == 0.0f; });
                }
            }
            // Fewer pairs divide the sum where some do not count.
            const double scale = bound > 0.0 && fewest < P ? 1.0 / std::max(fewest, 1) : weight;
            if (bound * scale + 1e-6 + 2.4e-7 * P < threshold) {
                w.quiet[static_cast<std::size_t>(q0 / kBlock)] = 1;
                continue;
            }
            at.resize(static_cast<std::size_t>(P));
            for (int g = 0; g < G; ++g) {
                if (w.hit[static_cast<std::size_t>(g)].load(std::memory_order_relaxed)) continue;
                for (int p = 0; p < P; ++p) at[static_cast<std::size_t>(p)] = w.first[static_cast<std::size_t>(g) * P + p] + q0;
                Stack(w, rows[b].data(), at.data(), len, buf.data(), counts);
                summed += len;
                bool over = false;
                for (int q = 0; q < len; ++q) over |= buf[static_cast<std::size_t>(q)] > threshold;
                if (over) w.hit[static_cast<std::size_t>(g)].store(1, std::memory_order_relaxed);
            }
        }
    }
    return summed;
}

long long Full_Grid_Scanner::Second_Pass(std::vector<Template_Work>& batch)
{
    std::vector<std::pair<int, int>> items;
    for (std::size_t b = 0; b < batch.size(); ++b) {
        Template_Work& w = batch[b];
        for (int g = 0; g < w.groups.Count(); ++g)
            if (w.hit[static_cast<std::size_t>(g)].load(std::memory_order_relaxed)) w.crossing.push_back(g);
        w.peaks.resize(w.crossing.size());
        // Positions of the blocks that may cross, with room for the climb
        // and the noise windows on either side; beyond them every value
        // stays below the threshold, so the search finds the same peaks.
        const int margin = k1_ + kh_ + 2;
        for (int blk = 0; blk < static_cast<int>(w.quiet.size()); ++blk) {
            if (w.quiet[static_cast<std::size_t>(blk)]) continue;
            const int from = std::max(0, blk * kBlock - margin), to = std::min(w.count, (blk + 1) * kBlock + margin);
            if (!w.segments.empty() && from <= w.segments.back().second)
                w.segments.back().second = to;
            else
                w.segments.emplace_back(from, to);
        }
        for (int i = 0; i < static_cast<int>(w.crossing.size()); ++i) items.emplace_back(static_cast<int>(b), i);
    }
    const int n = static_cast<int>(items.size());
    long long summed = 0;
#pragma omp parallel num_threads(threads_) reduction(+ : summed)
    {
        std::vector<float> stack, counts;
        std::vector<const float*> rows;
        std::vector<int> at;
#pragma omp for schedule(dynamic)
        for (int k = 0; k < n; ++k) {
            Template_Work& w = batch[static_cast<std::size_t>(items[static_cast<std::size_t>(k)].first)];
            const int i = items[static_cast<std::size_t>(k)].second;
            const int g = w.crossing[static_cast<std::size_t>(i)], P = w.pairs;
            rows.clear();
            for (int p = 0; p < P; ++p) rows.push_back(w.Row(p, lags_));
            stack.resize(static_cast<std::size_t>(w.count));
            at.resize(static_cast<std::size_t>(P));
            const float threshold = Detection_Threshold(s_, templates_[static_cast<std::size_t>(w.index)].stations);
            for (const auto& [from, to] : w.segments) {
                for (int p = 0; p < P; ++p) at[static_cast<std::size_t>(p)] = w.first[static_cast<std::size_t>(g) * P + p] + from;
                Stack(w, rows.data(), at.data(), to - from, stack.data() + from, counts);
                summed += to - from;
                Find_Peaks_In(stack.data(), w.count, from, to, threshold, s_.SNRmi, k1_, kh_,
                              w.peaks[static_cast<std::size_t>(i)]);
            }
        }
    }
    return summed;
}

void Full_Grid_Scanner::Measure(const Scan_Template& tp, std::size_t record)
{
    Measure_Magnitude(tp, channels_, origins_[record], s_.window, s_.delta, events_[record]);
}

void Full_Grid_Scanner::Replay(const Template_Work& w)
{
    const Scan_Template& tp = templates_[static_cast<std::size_t>(w.index)];
    const int P = w.pairs;
    // The row pointers stay valid until Template_Done.
    std::vector<const float*> rows;
    for (int p = 0; p < P; ++p) rows.push_back(w.Row(p, lags_));
    if (listener_) listener_->Correlated(w.index, rows.data(), lags_);
    // Peaks of each crossing group, found by its index.
    std::vector<int> slot(static_cast<std::size_t>(w.groups.Count()), -1);
    for (std::size_t i = 0; i < w.crossing.size(); ++i) slot[static_cast<std::size_t>(w.crossing[i])] = static_cast<int>(i);
    for (std::size_t node = 0; node < nodes_.size(); ++node) {
        const int i = slot[static_cast<std::size_t>(w.groups.group_of[node])];
        if (i < 0) continue;
        for (const Stack_Peak& pk : w.peaks[static_cast<std::size_t>(i)]) {
            const long long origin = static_cast<long long>(pk.position) - w.groups.lowest;
            // Fill is not data: the stations left there decide, as if the
            // others had no files.
            if (w.counted && !Stands_On_Recorded(tp, channels_, origin, nodes_[node], s_, pk.value)) continue;
            const double seconds = static_cast<double>(origin) * s_.delta;
            DetectedEvent cand;
            cand.fDX = nodes_[node].dX;
            cand.fDY = nodes_[node].dY;
            cand.fDZ = nodes_[node].dZ;
            cand.nTemplate = w.index;
            cand.nPairs = w.counted ? Recorded_Pairs(tp, channels_, origin, nodes_[node], s_.window, s_.delta) : P;
            cand.fCC = pk.value;
            cand.fSNR1 = pk.snr1;
            cand.fSNR2 = pk.snr2;
            cand.fTime = static_cast<float>(seconds);
            cand.dOrigin = t0_ + seconds / 86400.0;
            // The first record within 5 s takes the candidate when its value
            // is not above it: of equal values the later node's wins.
            std::size_t r = 0;
            while (r < events_.size() && !(std::fabs(events_[r].fTime - cand.fTime) < kMerge_Seconds)) ++r;
            if (r == events_.size()) {
                events_.push_back(cand);
                origins_.push_back(origin);
            } else if (events_[r].fCC <= cand.fCC) {
                events_[r] = cand;
                origins_[r] = origin;
            } else {
                continue;
            }
            if (listener_) listener_->Potential(events_[r], static_cast<int>(events_.size()));
        }
    }
    for (std::size_t r = 0; r < events_.size(); ++r) {
        if (events_[r].nTemplate != w.index) continue;
        Measure(tp, r);
        if (listener_) listener_->Final(events_[r], static_cast<int>(events_.size()));
    }
    if (listener_) listener_->Template_Done(w.index, P);
}

void Full_Grid_Scanner::Run(std::vector<DetectedEvent>& events, int* removed, Full_Grid_Stats& stats)
{
    const int F = s_.window;
    for (const Continuous_Channel& c : channels_) total_ = std::max(total_, c.count);
    lags_ = std::max(0, total_ - F + 1);
    Recorded_Lags();
    k1_ = Samples_In(1.0, s_.delta);
    kh_ = Samples_In(0.5, s_.delta);
    nodes_ = Full_Grid(s_.R_H, s_.R_V, s_.Grid_num_H, s_.Grid_num_V);

    // Templates scanned at once: one per thread while their rows fit.
    std::size_t most = 1;
    for (const Scan_Template& t : templates_) most = std::max(most, t.channels.size());
    const double per_template = static_cast<double>(most) * lags_ * sizeof(float);
    const int batch_size = std::max(1, std::min(threads_, static_cast<int>(kRow_Budget / std::max(per_template, 1.0))));

    const int count = static_cast<int>(templates_.size());
    int next = 0;
    while (next < count) {
        std::vector<Template_Work> batch;
        std::vector<int> order;  // templates of this round in array order, scanned or not
        while (next < count && static_cast<int>(batch.size()) < batch_size) {
            order.push_back(next);
            const Scan_Template& tp = templates_[static_cast<std::size_t>(next)];
            if (Template_Scannable(tp) && !tp.channels.empty()) {
                Template_Work w;
                w.index = next;
                w.pairs = static_cast<int>(tp.channels.size());
                batch.push_back(std::move(w));
            }
            ++next;
        }
        auto clock = std::chrono::steady_clock::now();
        Correlate(batch);
        stats.correlation_seconds += Seconds_Since(clock);
        clock = std::chrono::steady_clock::now();
        Prepare_Groups(batch);
        stats.stacked_positions += First_Pass(batch);
        stats.stacked_positions += Second_Pass(batch);
        std::size_t b = 0;
        for (int t : order) {
            if (b < batch.size() && batch[b].index == t) {
                const Template_Work& w = batch[b++];
                stats.nodes += static_cast<long long>(nodes_.size());
                stats.distinct_nodes += w.groups.Count();
                stats.node_samples += static_cast<long long>(nodes_.size()) * w.count;
                stats.stacked_rows += static_cast<long long>(w.crossing.size());
                Replay(w);
            } else if (listener_) {
                listener_->Template_Skipped(t);
            }
        }
        stats.stacking_seconds += Seconds_Since(clock);
    }
    const int n_removed = Merge_Across_Templates(events_);
    if (removed) *removed = n_removed;
    events = std::move(events_);
}

}  // namespace

std::vector<Grid_Offset> Full_Grid(float R_H, float R_V, int Grid_num_H, int Grid_num_V)
{
    // The refinement grid lacks only the centre, which sits in the middle of
    // the node order.
    std::vector<Grid_Offset> nodes = Fine_Grid(R_H, R_V, Grid_num_H, Grid_num_V);
    if (Grid_num_H < 1 || Grid_num_V < 1) return nodes;
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(nodes.size() / 2), Grid_Offset{});
    return nodes;
}

Shift_Groups Group_By_Shift(const Scan_Template& t, const std::vector<Grid_Offset>& nodes, double delta)
{
    Shift_Groups g;
    const int P = static_cast<int>(t.channels.size());
    g.pairs = P;
    g.group_of.resize(nodes.size());
    g.lowest = 1;
    g.highest = 0;
    std::unordered_multimap<std::uint64_t, int> seen;
    seen.reserve(nodes.size());
    std::vector<int> v(static_cast<std::size_t>(P));
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        std::uint64_t h = 1469598103934665603ULL;
        for (int p = 0; p < P; ++p) {
            v[static_cast<std::size_t>(p)] = Travel_Shift(t.channels[static_cast<std::size_t>(p)], nodes[n], delta);
            h = (h ^ static_cast<std::uint32_t>(v[static_cast<std::size_t>(p)])) * 1099511628211ULL;
        }
        int found = -1;
        auto range = seen.equal_range(h);
        for (auto it = range.first; it != range.second && found < 0; ++it)
            if (std::equal(v.begin(), v.end(), g.shifts.begin() + static_cast<std::ptrdiff_t>(it->second) * P))
                found = it->second;
        if (found < 0) {
            found = g.Count();
            seen.emplace(h, found);
            g.first_node.push_back(static_cast<int>(n));
            g.shifts.insert(g.shifts.end(), v.begin(), v.end());
            for (int s : v) {
                if (g.lowest > g.highest) {
                    g.lowest = g.highest = s;
                } else {
                    g.lowest = std::min(g.lowest, s);
                    g.highest = std::max(g.highest, s);
                }
            }
        }
        g.group_of[n] = found;
    }
    return g;
}

void Find_Full_Grid_Peaks(const float* stack, int count, float threshold, float snr_min, int k1, int kh,
                          std::vector<Stack_Peak>& out)
{
    Find_Peaks_In(stack, count, 0, count, threshold, snr_min, k1, kh, out);
}

void Full_Grid_Stack(const Scan_Template& t, const float* const* rows, int lags, const Grid_Offset& offset,
                     double delta, int first_origin, int count, float* stack)
{
    const int P = static_cast<int>(t.channels.size());
    if (P == 0) return;
    std::vector<int> shift(static_cast<std::size_t>(P));
    for (int p = 0; p < P; ++p) shift[static_cast<std::size_t>(p)] = Travel_Shift(t.channels[static_cast<std::size_t>(p)], offset, delta);
    const float weight = 1.0f / static_cast<float>(P);
    for (int q = 0; q < count; ++q) {
        float acc = 0.0f;
        for (int p = 0; p < P; ++p) {
            const long long i = static_cast<long long>(first_origin) + q + shift[static_cast<std::size_t>(p)];
            if (i >= 0 && i < lags) acc += rows[p][i];
        }
        stack[q] = acc * weight;
    }
}

bool Full_Grid_Scan_Kernel(const Scan_Settings& settings, const std::vector<Scan_Template>& templates,
                           const std::vector<Continuous_Channel>& channels, double t0, Full_Grid_Listener* listener,
                           std::vector<DetectedEvent>& events, int* removed, std::string* error, Full_Grid_Stats* stats)
{
    events.clear();
    if (removed) *removed = 0;
    if (!Check(settings, templates, channels, error)) return false;
    Full_Grid_Stats local;
    try {
        Full_Grid_Scanner scanner(settings, templates, channels, t0, listener);
        scanner.Run(events, removed, local);
    } catch (const std::bad_alloc&) {
        return Scan_Fail(error, "not enough memory for the full-grid scan");
    }
    if (stats) *stats = local;
    return true;
}
