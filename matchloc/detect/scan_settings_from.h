// The scan's settings from a detection run's parameters.
#pragma once

#include "matchloc/match_loc_params.h"
#include "matchloc/scan/scan_types.h"

// Settings from the run's parameters: F = Samples_In(t_before + t_after),
// chunk length from len_fft (already a sample count).
Scan_Settings Scan_Settings_From(const MatchLocParams& params, double delta);
