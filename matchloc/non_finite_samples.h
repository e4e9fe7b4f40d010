// Samples that are not finite numbers (NaN, infinity) taken as missing data
// before a filter or a correlation spreads them over a whole trace.
#pragma once

#include "wavedata/wave_data.h"

// Sets every sample of traces first.. of `data` that is not finite to 0 and
// recomputes the statistics of the traces it changed. Returns the number of
// samples set.
long long Zero_Non_Finite(ZQ_WaveData& data, int first);
