// A data set saved as one GSE2.1 waveform message (WID2, STA2, DAT2, CHK2
// per trace, closed by STOP), its samples CM6-compressed or plain integers.
#pragma once

#include "wavedata/wave_data.h"

#include <cstdint>
#include <string>

// Writes traces 0 .. header trace count - 1 into the folder of `path` under
// the name "%04d%02d%02d%02d%02d.GSE" of the written span's start. The span
// begins at sample `first` of trace 0 and lasts `count` of its samples
// (count <= 0: to each trace's end); every trace writes its own samples of
// that span, from the first one at or after the span's start, and its WID2
// line carries its own rate (that of a float interval, a SAC file's delta,
// to the float's seven digits: 0.01f is 100) and the time of that sample to
// the millisecond.
// A trace starts at TIME_BEGIN + DELAY, or at the header's time + DELAY
// without TIME_BEGIN. A `format` containing "CM6" selects CM6 data,
// anything else INT. WID2 and STA2 fields stand in their GSE2.1 columns; a
// value that does not fit its field (an undefined SAC word) is written as
// the field's blank, or -1.0 for the angles. STA2 elevation is in km.
// Samples are written as counts truncated toward zero, CALIB in nm per count
// at 1 s (DESCALING_FACTOR * 500000 / pi, for mm/s). A trace whose samples
// all lie below 1 in magnitude (physical units) would truncate to a flat
// trace: its samples are multiplied by the power of ten that brings the
// largest to 10^6 .. 10^7 counts and CALIB is divided by that power, so the
// physical values a reader gets are the same. A sample that is NaN or
// infinite is written as 0 (message on stderr). Traces without station get a
// fallback station from LINE_ID "STA:CHN"; traces whose station is not
// marked used are skipped, so is a trace without a sample interval or with
// more samples than WID2 can count (message on stderr). Sets each written
// trace's calibration factor (as written) and period. The file appears only
// when complete. Returns true when written; false when it cannot be created
// or written, or samples cannot be packed (message on stderr).
bool Write_Gse2(const std::string& path, const ZQ_WaveHeader* header, ZQ_WaveData::Trace_List& traces,
                int first, int count, const std::string& format);

// Calendar fields of a time in microseconds since 1970-01-01, rounded to
// the nearest millisecond.
struct Gse2_Time {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};
Gse2_Time Gse2_Time_Of(std::int64_t us);

// The power of ten a trace's samples are multiplied by before truncation:
// 1 when some sample reaches 1 in magnitude (or none is finite and nonzero),
// else the one that brings the largest magnitude to 10^6 .. 10^7.
double Gse2_Sample_Scale(const float* samples, int n);
