// SAC files into a seismogram container: a whole file, a time window of one
// file, a window around an instant, or many files of one data set.
#pragma once

#include <string>
#include <vector>

#include "wavedata/wave_data.h"

class ZQ_WaveDataSAC : public ZQ_WaveData {
public:
    ZQ_WaveDataSAC() = default;
    ~ZQ_WaveDataSAC() override = default;

    // Appends the whole file as one trace with its own station. clear > 0
    // empties the container first. Nonzero on success; 0 when the file cannot
    // be opened or is damaged (LastError() then names the file and the fault),
    // the container then unchanged (not even emptied). Only the new trace's
    // statistics are computed.
    int LoadFile(const std::string& path, int clear) override;

    // Appends the part of the file that begins at `start` (Julian date, days)
    // and lasts `length` seconds: from the sample nearest to `start`, the
    // nearest whole number of samples, but only samples the file holds (a
    // window reaching past either end gives the overlap, never invented
    // samples). The trace's reference time (TIME_BEGIN, SAC nz fields) is
    // the millisecond at or before its first sample, DELAY and SAC b the
    // rest (its first sample keeps its time to the microsecond), and the SAC
    // time markers and picks are moved along. Nonzero on success; 0 when the file
    // cannot be opened or is damaged, or the window (length <= 0 included)
    // holds none of its samples, the container then unchanged.
    int LoadTimeWindow(const std::string& path, int clear, double start, float length) override;

    // Appends the part from `before` seconds ahead of `time` to `after`
    // seconds behind it, as LoadTimeWindow.
    int LoadAroundTime(const std::string& path, int clear, double time, float before,
                       float after) override;

    // Empties the container and reads the named files, up to the first empty
    // name and at most 1200, as one data set: a station per run of files of
    // one network + station, every header moved to the first file's first
    // sample as common reference (b and time markers keep their instants),
    // and traces that begin later padded in front to the earliest b. Files
    // that cannot be read are skipped and named in LastError(). Returns the
    // trace count.
    int LoadSacFiles(const std::vector<std::string>& names);
};
