#include "wavedata/sample_grid.h"

#include <cmath>
#include <numeric>

#include "wavedata/trace_time.h"

Sample_Grid::Sample_Grid(std::int64_t t_us, int sps) : day_us_(Floor_Div(t_us, kDay_Us) * kDay_Us), sps_(sps)
{
    first_ = Samples_From_Day(t_us - day_us_, kUs / 100);
}

std::int64_t Sample_Grid::Samples_From_Day(std::int64_t us, std::int64_t bias) const
{
    const std::int64_t seconds = Floor_Div(us, kUs);
    return seconds * sps_ + Floor_Div((us - seconds * kUs) * sps_ + bias, kUs);
}

std::int64_t Sample_Grid::Instant_Us(std::int64_t k) const
{
    const std::int64_t seconds = Floor_Div(k, sps_);
    return day_us_ + seconds * kUs + ((k - seconds * sps_) * kUs + sps_ / 2) / sps_;
}

bool Sample_Grid::Resample(ZQ_WaveTrace& trace, std::int64_t start_us, std::int64_t* new_start_us) const
{
    *new_start_us = start_us;
    const double interval = trace.GetSampleInterval();
    if (!(interval > 0) || std::fabs(1.0 / static_cast<double>(sps_) - interval) < 0.01 * interval) return true;
    Interval_Ratio ratio;
    if (!Interval_Ratio_Of(interval, 1.0 / static_cast<double>(sps_), &ratio)) return false;
    // The start in whole seconds after the grid's midnight and the rest.
    const std::int64_t us = start_us - day_us_;
    const std::int64_t seconds = Floor_Div(us, kUs);
    const std::int64_t micro = us - seconds * kUs;  // 0 .. 10^6 - 1
    std::int64_t k = 0;
    Ratio_Phase phase;
    const std::int64_t own_num = sps_ * ratio.down;  // the file's rate is own_num / up
    if (own_num % ratio.up == 0) {
        // A whole rate: the file's samples lie on its own grid from
        // midnight, their timing offset of under half a sample dropped, as
        // the window drops it for files at its rate. Then exactly: the
        // first grid instant at or after that, and where it lies among them.
        const std::int64_t own = own_num / ratio.up;
        const std::int64_t n = seconds * own + Floor_Div(micro * own + kUs / 2, kUs);  // the file's first sample
        k = Floor_Div(n * sps_ + own - 1, own);
        phase = {k * own - n * sps_, own};
    } else {
        // The first instant at or after the start, a hundredth before it
        // at it, and the part of a sample from the start to it, in
        // millionths.
        k = seconds * sps_ + Floor_Div(micro * sps_ - kUs / 100 + kUs - 1, kUs);
        phase = {std::max<std::int64_t>((k - seconds * sps_) * kUs - micro * sps_, 0), kUs};
    }
    const std::int64_t g = std::gcd(phase.shift, phase.scale);
    if (!trace.Resample_By(ratio, {phase.shift / g, phase.scale / g}, true)) return false;
    // On the grid's instants: exactly its interval, whatever the file's
    // header wrote its own in.
    trace.SetSampleInterval(1.0 / static_cast<double>(sps_));
    *new_start_us = Instant_Us(k);
    return true;
}
