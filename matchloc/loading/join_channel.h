// Joining the pieces of one channel that a window read from several files
// into one trace on the window's axis, the samples none of them recorded
// judged as the files recorded them (joined_samples.h).
#pragma once

#include <vector>

#include "wavedata/wave_data.h"

// A piece of a joined trace: trace `trace` of the data set, its sample k
// becomes sample offset + k.
struct Placement {
    int trace = 0;
    long long offset = 0;
};

// Joins `pieces` (earliest first) of a channel into `base`, `length`
// samples on the axis (their start is the caller's), the pieces sharing its
// sample interval. Where pieces were brought to it from another rate, the
// samples none of them recorded are judged on the files' own samples, each
// native-rate group of them on its own axis: a sample of the axis is fill
// where a file sample it stands for (Ratio_Span) is fill, bridged where one
// is bridged, and drawn as the line between its neighbours where no piece
// gives it. False when memory runs out: `base` is left as it was.
bool Join_Channel(const ZQ_WaveData& data, const std::vector<Placement>& pieces, ZQ_WaveTrace& base, long long length);
