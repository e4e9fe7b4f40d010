// Whole samples at `sps` per second counted from midnight (UTC): every
// window of a run labels its samples on these instants, so a file's sample
// gets one time whichever window reads it. A day holds whole samples at an
// integer rate, so any midnight gives the same grid.
#pragma once

#include <cstdint>

#include "wavedata/wave_trace.h"

class Sample_Grid {
public:
    Sample_Grid() = default;
    // The grid's last instant at or before `t_us` (microseconds since 1970;
    // one hundredth of a sample before an instant counts as at it) starts
    // the axis.
    Sample_Grid(std::int64_t t_us, int sps);
    // The instant of the axis's first sample, to the microsecond.
    std::int64_t Axis_Us() const { return Instant_Us(first_); }
    // The axis sample nearest to the instant `us`; half a sample goes to the later one.
    long long Index(std::int64_t us) const { return Samples_From_Day(us - day_us_, kUs / 2) - first_; }

    // Brings `trace`, whose first sample lies at `start_us`, to the grid's
    // rate on its instants (Resample_By): its first sample at the grid's
    // first instant at or after the trace's, each sample taken where its
    // instant lies among the trace's own, and only those that lie within
    // them (Ratio_Count_Within). A trace of a whole rate counts its samples
    // on its own grid from midnight, its timing offset of under half a
    // sample dropped, as the window drops it for traces at its rate; one of
    // another rate counts a hundredth of a sample before an instant as at
    // it. A trace within 1 % of the rate is left as it is. The trace then
    // starts at the instant its start returns, with the grid's interval;
    // false, the trace untouched, where the rates have no ratio or memory
    // runs out.
    bool Resample(ZQ_WaveTrace& trace, std::int64_t start_us, std::int64_t* new_start_us) const;

private:
    static constexpr std::int64_t kUs = 1000000;
    static constexpr std::int64_t kDay_Us = 86400 * kUs;
    // Whole samples in `us` after midnight, `bias` (a millionth of a sample
    // each) added before the floor; whole seconds apart so that no product
    // overflows.
    std::int64_t Samples_From_Day(std::int64_t us, std::int64_t bias) const;
    // The instant of grid sample `k` of the day, to the microsecond.
    std::int64_t Instant_Us(std::int64_t k) const;
    std::int64_t day_us_ = 0;
    std::int64_t sps_ = 1;
    std::int64_t first_ = 0;
};
