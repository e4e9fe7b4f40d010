// Where a continuous channel holds recorded samples under a template window:
// fill (a gap, a late start, an early end) is not data, so a pair adds to a
// stack only at the lags whose window lies wholly on recorded samples.
#pragma once

#include <vector>

#include "matchloc/scan/offset_grid.h"
#include "matchloc/scan/scan_types.h"

// True when the `window` samples from `first` lie inside the channel and
// none of them is unrecorded.
bool Window_Recorded(const Continuous_Channel& c, long long first, int window);

// True when the channel holds a recorded sample in [from, to).
bool Recorded_Within(const Continuous_Channel& c, long long from, long long to);

// True when every lag 0..lags−1 of a chunk from sample `start` has its
// window recorded (the common case: nothing to count, `valid` untouched).
// Otherwise false, and valid holds `lags` values: 1 where lag i's window is
// recorded and 0 where it is not.
bool All_Lags_Recorded(const Continuous_Channel& c, int start, int lags, int window, std::vector<float>& valid);

// Pairs of template t whose windows lie on recorded samples for an event at
// continuous sample `origin` and offset o.
int Recorded_Pairs(const Scan_Template& t, const std::vector<Continuous_Channel>& channels, long long origin,
                   const Grid_Offset& o, int window, double delta);

// False when the pairs of t on recorded samples there, as a template of
// their own, would not be scanned or stay at or below their threshold with
// the stack value `value`: fill is not data, the stations left decide, as if
// the others had no files. True when every pair is recorded there.
bool Stands_On_Recorded(const Scan_Template& t, const std::vector<Continuous_Channel>& channels, long long origin,
                        const Grid_Offset& o, const Scan_Settings& settings, float value);
