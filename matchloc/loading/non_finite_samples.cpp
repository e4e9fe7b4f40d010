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
// stretches, those bridged left out: a run can be bridged where it meets
// none of the trace's own stretches. A run at an end of the samples, or
// meeting an open stretch of the trace's own there, is open: the samples
// past that end decide it.
void Mark_Runs(ZQ_WaveTrace& trace, const std::vector<Span>& runs)
{
    const std::vector<ZQ_WaveTrace::Open_Stretch> open = trace.Open();
    const std::vector<Span> fixed = trace.Unrecorded_For_Good();
    std::vector<Span> all = trace.Unrecorded();
    all.insert(all.end(), runs.begin(), runs.end());
    trace.SetUnrecorded(std::move(all));
    all = trace.Unrecorded();
    const int n = trace.GetSampleCount();
    std::vector<Span> kept;
    std::vector<ZQ_WaveTrace::Open_Stretch> opened = open;
    auto f = fixed.begin();
    auto meets = [&](const Span& s) {
        for (const auto& o : open)
            if (o.span.first <= s.second && o.span.second >= s.first) return true;
        return false;
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        while (f != fixed.end() && f->second <= all[i].first) ++f;
        const bool meets_fixed = f != fixed.end() && f->first < all[i].second;
        if (meets_fixed) {
            kept.push_back(all[i]);
        } else if (all[i].first == 0 || all[i].second == n || meets(all[i])) {
            // The runs in it, counted in these samples; the open stretches it
            // holds keep their own counts.
            for (const Span& r : runs)
                if (r.first >= all[i].first && r.second <= all[i].second)
                    opened.push_back({r, r.second - r.first});
        } else if (!Bridged_Stretch(all, i, n)) {
            kept.push_back(all[i]);
        }
    }
    trace.SetUnrecorded(std::move(kept));
    for (const auto& o : opened) trace.Mark_Open(o.span, o.missing);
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
