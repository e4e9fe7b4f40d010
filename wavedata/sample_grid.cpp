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
    // The start in millionths of a grid sample after the grid's midnight,
    // whole seconds apart so that no product overflows.
    const std::int64_t us = start_us - day_us_;
    const std::int64_t seconds = Floor_Div(us, kUs);
    const std::int64_t micro = us - seconds * kUs;  // 0 .. 10^6 - 1
    // The first instant at or after the start, a hundredth before it at it.
    const std::int64_t k = seconds * sps_ + Floor_Div(micro * sps_ - kUs / 100 + kUs - 1, kUs);
    // The part of a sample from the start to that instant, in millionths.
    std::int64_t shift = (k - seconds * sps_) * kUs - micro * sps_;
    if (shift < 0) shift = 0;
    const std::int64_t g = std::gcd(shift, kUs);
    if (!trace.Resample_By(ratio, {shift / g, kUs / g})) return false;
    *new_start_us = Instant_Us(k);
    return true;
}
