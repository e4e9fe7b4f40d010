#include "matchloc/non_finite_samples.h"

#include <cmath>

long long Zero_Non_Finite(ZQ_WaveData& data, int first)
{
    long long total = 0;
    for (int i = first < 0 ? 0 : first; i < data.GetTraceCount(); ++i) {
        ZQ_WaveTrace& trace = *data.GetTrace(i);
        float* x = trace.GetData();
        long long n = 0;
        for (int k = 0; x && k < trace.GetSampleCount(); ++k) {
            if (std::isfinite(x[k])) continue;
            x[k] = 0.0f;
            ++n;
        }
        if (n > 0) trace.UpdateStats(false);
        total += n;
    }
    return total;
}
