// A container written as one SACS event file.
#pragma once

#include <string>

#include "wavedata/wave_data.h"

// Writes the traces (all when selection < 0, else trace `selection`) from
// sample `first` on, `count` samples each (count <= 0: the longest
// npts - first), as one SACS file. Traces with fewer than 10 samples after
// `first`, traces of a station not marked used, and with selection -2
// traces whose SAC kevnm lacks "CC", are left out; shorter traces are padded
// with zeros. The file is `target` when it holds ".sacs" after its first
// character; otherwise `target` is a folder (ending with its separator) and
// the name "yyyy_mm_dd_hh_mm_sssss" (milliseconds of the minute) of the
// data's time (COMMENTS "ML-event: yyyy/mm/dd hh:mm:ss.sss" when it holds
// "ML-event:", else the general header's date and time plus `first`
// samples), then "_" + kevnm of the first "CC" trace (selection -2) or
// "_M%.1f" of trace 0's SAC user0 when positive, + ".sacs"; with
// `subfolder` the file goes into a folder of that name.
// Each record's header is the trace's SAC copy (Init_SacHeader for a trace
// without one), with the file's reference time, npts = count, station,
// channel and component fields, the event position of the trace, and b and
// every defined time marker kept on the same instants. Samples go out in nm
// (times DESCALING_FACTOR * 1e6). The file appears only when complete.
// Returns 0 on success, and when the file exists and `overwrite` is false
// (it is left untouched). On failure, after "Error in opening file for
// writing %s\n", "Error in writing SAC header for writing %s\n" or "Error
// in writing SAC data for writing %s\n" on standard error: the number of
// records processed, or -1 when none was (never 0). A null container gives
// -1. With `sample_rate` > 0 (samples per second, exact) and traces at that
// rate, the time of sample `first` is counted in whole samples of it rather
// than with the traces' float interval; traces at another rate keep theirs.
int Write_Sacs(const std::string& target, ZQ_WaveData* data, int first, int count, int selection,
               bool overwrite, bool subfolder, int sample_rate = 0);

// The file Write_Sacs(target, data, first, count, selection, overwrite,
// false, sample_rate) writes, found without writing: callers that write
// several containers into one folder see two of them take one name.
std::string Write_Sacs_Path(const std::string& target, const ZQ_WaveData& data, int first, int selection,
                            int sample_rate = 0);
