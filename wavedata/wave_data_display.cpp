// First display layout of a data set.
#include "wavedata/wave_data.h"

#include "signal/lead_rounding.h"

#include <algorithm>
#include <cmath>

namespace {

float X_Scale(std::int64_t shown)
{
    if (shown <= 0) return 1;
    float s = 16384.0f / static_cast<float>(shown);
    if (s > 10) return std::floor(s / 5) * 5;
    if (s > 2) return std::floor(s);
    if (s > 0.2f) return std::floor(10 * s) / 10;
    if (s > 0.02f) return std::floor(100 * s) / 100;
    return Round_Down_Lead_F(s);
}

int Trace_Height(int count)
{
    const int h = count <= 5 ? 3000 : count <= 10 ? 2000 : count <= 20 ? 1000 : count <= 30 ? 500 : 25000 / count;
    return static_cast<int>(Round_Down_Lead_F(static_cast<float>(h)));
}

// Half the first decade above the range, or the decade whose five-fold
// exceeds it.
float Amplitude_Step(double range)
{
    if (!std::isfinite(range)) return 0;
    for (double l = 0.00001; l < 1e38; l *= 10) {
        if (l > range) return static_cast<float>(l / 2);
        if (5 * l > range) return static_cast<float>(l);
    }
    return 0;
}

}  // namespace

void ZQ_WaveData::SetDisplayDefaults()
{
    layout = ZQ_ViewLayout{};
    if (!traces_.empty()) {
        const ZQ_WaveTrace& t0 = *traces_.front();
        const int count = GetTraceCount();
        layout.shown_first = 0;
        layout.shown_count = std::min(t0.GetSampleCount(), 4096);
        layout.x_scale = X_Scale(layout.shown_count);
        layout.trace_height = Trace_Height(count);
        layout.draw_width = 18000;
        layout.draw_height =
            static_cast<std::int32_t>(std::min<long long>(25000, static_cast<long long>(layout.trace_height) * count));

        double hi = -1e10, lo = 1e10, earliest = 1e10;
        for (const auto& t : traces_) {
            hi = std::max(hi, t->GetMax());
            lo = std::min(lo, t->GetMin());
            earliest = std::min(earliest, t->GetTraceHeader().DELAY);
        }
        if (earliest > 0) earliest = 0;
        const ZQ_WaveTrace& tl = *traces_.back();
        layout.maximum = static_cast<float>(hi);
        layout.minimum = static_cast<float>(lo);
        layout.earliest_delay = static_cast<float>(earliest);
        layout.end_time = static_cast<float>(tl.GetSampleCount() * tl.GetSampleInterval() + tl.GetTraceHeader().DELAY);
        layout.shown_start = static_cast<float>(static_cast<double>(layout.shown_first) * t0.GetSampleInterval());
        layout.shown_length = static_cast<float>(static_cast<double>(layout.shown_count) * t0.GetSampleInterval());

        const double range = hi - lo;
        layout.amplitude_step = Amplitude_Step(range);
        layout.amplitude_scale = range > 0 ? static_cast<float>(Round_Down_Lead(2000.0 / range)) : 0.0f;
    }
    SetCurrentStation(0);
}
