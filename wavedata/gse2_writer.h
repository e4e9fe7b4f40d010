// A data set saved as one GSE2.1 waveform message (WID2, STA2, DAT2, CHK2
// per trace), its samples CM6-compressed or plain integers.
#pragma once

#include "wavedata/wave_data.h"

#include <string>

// Writes traces 0 .. header trace count - 1 from sample `first` (lowered to
// a whole second of the first trace) on, `count` samples each (count <= 0:
// to each trace's end), into the folder of `path` under the name
// "%04d%02d%02d%02d%02d.GSE" of the start time. A `format` containing "CM6"
// selects CM6 data, anything else INT. Traces without station get a
// fallback station from LINE_ID "STA:CHN"; traces whose station is not
// marked used are skipped. Sets each written trace's calibration factor and
// period. The file appears only when complete. Returns true when written;
// false when it cannot be created or written, or samples cannot be packed
// (message on stderr).
bool Write_Gse2(const std::string& path, const ZQ_WaveHeader* header, ZQ_WaveData::Trace_List& traces,
                int first, int count, const std::string& format);

// The name "%04d%02d%02d%02d%02d.GSE" and whole-second start time of a GSE2
// message whose data begin `first` samples (at `rate` per second) after the
// header's ACQUISITION_DATE / ACQUISITION_TIME; `first` is lowered to a
// multiple of rate (left alone when rate < 1).
struct Gse2_Start {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int first = 0;
    std::string file_name;
};
Gse2_Start Gse2_Start_Time(const ZQ_WaveHeader& header, int rate, int first);
