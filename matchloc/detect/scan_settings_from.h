// The scan's settings from a detection run's parameters, and its view of
// the continuous traces.
#pragma once

#include "matchloc/match_loc_params.h"
#include "matchloc/scan/scan_types.h"
#include "wavedata/wave_trace.h"

// Settings from the run's parameters: F = Samples_In(t_before + t_after),
// chunk length from len_fft (already a sample count).
Scan_Settings Scan_Settings_From(const MatchLocParams& params, double delta);

// The kernel's view of a continuous trace: its samples, descaling factor and
// unrecorded stretches (valid while the trace is unchanged).
Continuous_Channel Scan_Channel_Of(const ZQ_WaveTrace& trace);
