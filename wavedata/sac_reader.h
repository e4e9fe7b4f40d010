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
    // be opened or is damaged (LastError() then names the file and the fault).
    int LoadFile(const std::string& path, int clear) override;

    // Appends the part of the file that begins at `start` (Julian date, days)
    // and lasts `length` seconds. Results as LoadFile.
    int LoadTimeWindow(const std::string& path, int clear, double start, float length) override;

    // Appends the part from `before` seconds ahead of `time` to `after`
    // seconds behind it. Results as LoadFile.
    int LoadAroundTime(const std::string& path, int clear, double time, float before,
                       float after) override;

    // Empties the container and reads the named files as one data set (at
    // most 1200); returns the trace count.
    int LoadSacFiles(const std::vector<std::string>& names);
};
