// Samples that are not finite numbers (NaN, infinity) taken as missing data
// before a filter or a correlation spreads them over a whole trace.
#pragma once

#include <span>

#include "wavedata/wave_data.h"

// Replaces every run of samples that are not finite, in traces first.. of
// `data`, by the straight line between the finite samples on either side
// (the nearest finite sample at a trace's ends; 0 in a trace without one),
// as short gaps are filled: no step for a band-pass to ring on, and a line
// that the filter takes to nothing. Recomputes the statistics of the traces
// it changed, the replaced runs marked unrecorded unless bridged
// (Bridged_Stretch: a lone one between finite samples counts as recorded,
// and is marked bridged; counted in the samples as they are, so call this
// before resampling). A run whose judgement depends on samples past a
// trace's first or last sample (within the reach) is marked open: the
// samples past that end, in the file before or after, decide it when a
// window joins them (Join_Window_Pieces). Returns the number of samples
// replaced.
long long Fill_Non_Finite(ZQ_WaveData& data, int first);
// The same over `traces` only: those one file added.
long long Fill_Non_Finite(std::span<ZQ_WaveTrace* const> traces);
