#include "matchloc/loading/non_finite_samples.h"

#include <cmath>
#include <vector>

namespace {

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

}  // namespace

long long Fill_Non_Finite(ZQ_WaveData& data, int first)
{
    long long total = 0;
    for (int i = first < 0 ? 0 : first; i < data.GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data.GetTrace(i);
        float* x = trace.GetData();
        const int n = x ? trace.GetSampleCount() : 0;
        long long replaced = 0;
        std::vector<ZQ_WaveTrace::Sample_Span> filled = trace.Unrecorded();
        for (int k = 0; k < n;) {
            if (std::isfinite(x[k])) {
                ++k;
                continue;
            }
            int end = k;
            while (end < n && !std::isfinite(x[end])) ++end;
            Fill_Run(x, n, k, end);
            filled.emplace_back(k, end);
            replaced += end - k;
            k = end;
        }
        if (replaced > 0) {
            trace.UpdateStats(false);
            trace.SetUnrecorded(std::move(filled));
        }
        total += replaced;
    }
    return total;
}
