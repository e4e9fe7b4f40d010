// Where a continuous channel holds recorded samples under a template window:
// fill (a gap, a late start, an early end) is not data, so a pair adds to a
// stack only at the lags whose window lies wholly on recorded samples.
#pragma once

#include <vector>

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
