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
// none of the trace's own stretches.
void Mark_Runs(ZQ_WaveTrace& trace, const std::vector<Span>& runs)
{
    const std::vector<Span> own = trace.Unrecorded();
    std::vector<Span> all = own;
    all.insert(all.end(), runs.begin(), runs.end());
    trace.SetUnrecorded(std::move(all));
    all = trace.Unrecorded();
    std::vector<Span> kept;
    auto o = own.begin();
    for (std::size_t i = 0; i < all.size(); ++i) {
        while (o != own.end() && o->second <= all[i].first) ++o;
        const bool meets_own = o != own.end() && o->first < all[i].second;
        if (meets_own || !Bridged_Stretch(all, i, trace.GetSampleCount())) kept.push_back(all[i]);
    }
    trace.SetUnrecorded(std::move(kept));
}

}  // namespace

long long Fill_Non_Finite(ZQ_WaveData& data, int first)
{
    long long total = 0;
    for (int i = first < 0 ? 0 : first; i < data.GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data.GetTrace(i);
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
