// A data set saved as text: a keyword file or a tab-separated table.
#pragma once

#include "wavedata/wave_data.h"

#include <string>

// Keyword text: the file keywords, "CHANNELS", then per trace its keywords,
// "SAMPLES n" and the n samples from `first` on ("%f ", nine to a line).
// n = count when >= 1 (else every sample, first = 0), cut to the samples the
// trace has. The file appears only when complete. Returns 1 when written, 0
// when it cannot be created or written.
int Write_WaveText(const std::string& path, const ZQ_WaveHeader* header, const ZQ_WaveData::Trace_List& traces,
                   int first, int count);

// Tab table: header rows, one column per trace, then n rows of samples from
// `first` on; n = count when >= 1 (else every sample, first = 0), cut to the
// shortest trace, with no cap; no trace gives no row. Returns 1 when
// written, 0 when it cannot be created or written.
int Write_WaveTextTab(const std::string& path, const ZQ_WaveHeader* header,
                      const ZQ_WaveData::Trace_List& traces, int first, int count);
