// Traces of a container written as SAC files, one file per trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wavedata/wave_data.h"

// A file a writer below could not write: the trace's index, the path, the
// errno of the failure (0 when unknown) and the writer's message, which then
// does not go to standard error.
struct Sac_Write_Failure {
    int trace = 0;
    std::string path;
    int error = 0;
    std::string message;
};

// Writes trace i (every trace when selection < 0, else only i = selection)
// from sample `first` on, at most `count` samples, into `folder` (which ends
// with its separator). The file's reference time is the general header's
// date and time plus first samples of trace 0; each file's b is the instant
// of its first written sample relative to that time (DELAY + first samples),
// and t1, t2 the P and S picks on the same axis. Files are named
// folder + "NET.STA.CHN.sac" when the folder path holds the data's date
// "yyyymmdd", otherwise folder + "yyyy_mm_dd_hh_mm_sssss_NET.STA_CHN.sac"
// (milliseconds of the minute); a trace without station gives "%02d" of
// i + 1 for NET.STA. The header changes stay in each trace's SAC copy (made
// by Init_SacHeader when the trace has none). Samples go out in nm
// (times DESCALING_FACTOR * 1e6). Returns the number of files written
// successfully, divided by 3; 0 for a null container. Each file that could
// not be written is added to `failed` when given.
int Write_SacFiles(const std::string& folder, ZQ_WaveData* data, int first, int count, int selection,
                   std::vector<Sac_Write_Failure>* failed = nullptr);

// Writes each of the n listed traces (indices inside the container) once:
// a trace whose NOTE holds "saved to sac" is passed over, and a written one
// gets that NOTE. Each file has a fresh header (its trace's SAC copy is
// neither used nor changed) with the general header's time as reference, b
// and the picks on that axis as in Write_SacFiles, and is named folder +
// "yyyy_mm_dd_hh_mm_ssmmm_NETSTA_CHN.sac". Returns the number of files
// written; 0 for a null container or list. Each file that could not be
// written is added to `failed` when given.
int Write_SacSelected(const std::string& folder, ZQ_WaveData* data, int first, int count,
                      const std::int16_t* indices, int n, std::vector<Sac_Write_Failure>* failed = nullptr);
