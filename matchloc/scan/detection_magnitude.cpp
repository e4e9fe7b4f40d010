#include "matchloc/scan/detection_magnitude.h"

#include <algorithm>
#include <cmath>

#include "matchloc/scan/recorded_lags.h"

void Measure_Magnitude(const Scan_Template& tp, const std::vector<Continuous_Channel>& channels, long long origin,
                       int window, double delta, DetectedEvent& e)
{
    const Grid_Offset o{e.fDX, e.fDY, e.fDZ};
    std::vector<float> ratios;
    ratios.reserve(tp.channels.size());
    const int recorded = Recorded_Pairs(tp, channels, origin, o, window, delta);
    for (const Template_Channel& c : tp.channels) {
        const Continuous_Channel& ch = channels[static_cast<std::size_t>(c.continuous)];
        const long long a = origin + Travel_Shift(c, o, delta);
        // A pair whose window lies on fill has no amplitude to measure,
        // unless no pair has one (the window's own end): then as before.
        if (recorded > 0 && !Window_Recorded(ch, a, window)) continue;
        const long long from = std::max(0LL, a), to = std::min<long long>(ch.count, a + window);
        float peak = 0.0f;
        for (long long i = from; i < to; ++i) peak = std::max(peak, std::fabs(ch.samples[i]));
        ratios.push_back(peak * ch.descale / c.peak_amplitude);
    }
    float m = 0.0f;
    e.bMag = Magnitude_From_Ratios(ratios, tp.has_magnitude ? tp.magnitude : 0.0f, m);
    e.fMag = e.bMag ? m : 0.0f;
}
