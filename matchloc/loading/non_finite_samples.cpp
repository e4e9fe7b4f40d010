#include "matchloc/loading/non_finite_samples.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "wavedata/bridged_stretch.h"

namespace {

using Span = ZQ_WaveTrace::Sample_Span;

// Fills x[from, to) between the finite neighbours x[from-1] and x[to].
void Fill_Run(float* x, int n, int from, int to)
{
    const bool left = from > 0, right = to < n;
    const double a = left ? x[from - 1] : right ? x[to] : 0.0;
    const double b = right ? x[to] : a;
    const double span = to - from + 1;
    for (int k = from; k < to; ++k)
        x[k] = static_cast<float>(left && right ? a + (b - a) * (k - from + 1) / span : a);
}

// Marks the runs filled in `trace` (ascending) unrecorded beside its own
// stretches, those bridged marked so: a run can be bridged where it meets
// none of the trace's own unrecorded stretches. One that meets an open
// stretch of the trace's own, or whose judgement depends on samples past
// the trace's ends or under an open stretch, is open: the samples past that
// end decide it.
void Mark_Runs(ZQ_WaveTrace& trace, const std::vector<Span>& runs)
{
    const std::vector<ZQ_WaveTrace::Open_Stretch> open = trace.Open();
    std::vector<ZQ_WaveTrace::Counted_Stretch> bridged = trace.Bridged();
    const std::vector<Span> fixed = trace.Unrecorded_For_Good();
    std::vector<Span> all = trace.Unrecorded();
    all.insert(all.end(), runs.begin(), runs.end());
    trace.SetUnrecorded(std::move(all));
    all = trace.Unrecorded();
    auto meets = [](const auto& list, const Span& s, auto span_of) {
        for (const auto& o : list)
            if (span_of(o).first < s.second && span_of(o).second > s.first) return true;
        return false;
    };
    auto itself = [](const Span& s) { return s; };
    auto open_span = [](const ZQ_WaveTrace::Open_Stretch& o) { return o.span; };
    std::vector<bool> holds_open(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) holds_open[i] = meets(open, all[i], open_span);
    std::vector<Span> kept;
    std::vector<ZQ_WaveTrace::Open_Stretch> opened = open;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Stretch_Verdict verdict = meets(fixed, all[i], itself)
                                            ? Stretch_Verdict::fill
                                            : Judge_Stretch(all, i, trace.GetSampleCount(), holds_open);
        // The runs in it, counted in these samples; the open stretches it
        // holds keep their own counts.
        for (const Span& r : runs) {
            if (r.first < all[i].first || r.second > all[i].second) continue;
            if (verdict == Stretch_Verdict::open) opened.push_back({r, r.second - r.first});
            if (verdict == Stretch_Verdict::bridged) bridged.push_back({r, r.second - r.first});
        }
        if (verdict == Stretch_Verdict::fill) kept.push_back(all[i]);
    }
    trace.SetUnrecorded(std::move(kept));
    for (const auto& o : opened) trace.Mark_Open(o.span, o.missing);
    for (const auto& b : bridged) trace.Mark_Bridged(b.span, b.missing);
}

}  // namespace

long long Fill_Non_Finite(ZQ_WaveData& data, int first)
{
    std::vector<ZQ_WaveTrace*> traces;
    for (int i = first < 0 ? 0 : first; i < data.GetTraceCount(); ++i) traces.push_back(data.GetTrace(i));
    return Fill_Non_Finite(traces);
}

long long Fill_Non_Finite(std::span<ZQ_WaveTrace* const> traces)
{
    long long total = 0;
    for (ZQ_WaveTrace* each : traces) {
        ZQ_WaveTrace& trace = *each;
        float* x = trace.GetData();
        const int n = x ? trace.GetSampleCount() : 0;
        long long replaced = 0;
        std::vector<Span> runs;
        for (int k = 0; k < n;) {
            if (std::isfinite(x[k])) {
                ++k;
                continue;
            }
            int end = k;
            while (end < n && !std::isfinite(x[end])) ++end;
            Fill_Run(x, n, k, end);
            runs.emplace_back(k, end);
            replaced += end - k;
            k = end;
        }
        if (replaced > 0) {
            trace.UpdateStats(false);
            Mark_Runs(trace, runs);
        }
        total += replaced;
    }
    return total;
}
