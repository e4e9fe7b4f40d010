// Files a window scan leaves beside the catalogue: SACS files of correlation
// traces (a template's mean trace, the pair traces with the stack of a
// detection) and SACS files of the continuous waveforms of a detection, with
// predicted picks and the detection's location in their SAC headers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "matchloc/scan/offset_grid.h"
#include "wavedata/sac_header.h"
#include "wavedata/wave_data.h"

// A run writes at most this many correlation-stack files.
inline constexpr int MAX_STACK_FILES = 10;

// Name of the stack row in correlation files.
inline constexpr const char* STACK_ROW_NAME = "CCsum[.]";

// path_out + continuous data set name (made safe for a file name) + "_CC.sacs".
std::string Mean_CC_File_Name(const std::string& path_out, const std::string& continuous_name);

// path_out + "yyyy_mm_dd_hh_MM_sssss_CC_tNNNN.sacs": the origin (Julian date,
// zone 0) with its milliseconds of the minute, and the template index from 0.
std::string Stack_File_Name(const std::string& path_out, double origin, int template_index);

// Whether a detection writes a stack file: (cc > 1 or out_flat > 4) while
// fewer than MAX_STACK_FILES have been written in the run.
bool Stack_File_Due(float cc, int out_flat, int files_written);

// Writes rows[0 .. pairs-1] named keys[0 .. pairs-1], then `stack` named
// STACK_ROW_NAME, `count` samples each at interval `delta` from the Julian
// date `start`, as the SACS file `path` (Write_SacsBuffers). Returns its
// result: 0 on success. keys must hold `pairs` names.
int Write_Correlation_File(const std::string& path, const float* const* rows, const std::vector<std::string>& keys,
                           int pairs, const float* stack, int count, float delta, double start);

// One written detection, as its event waveforms need it.
struct Event_Record {
    double origin = 0.0;            // Julian date, zone 0
    float time = 0.0f;              // origin, s from the chunk start
    bool has_magnitude = false;
    float magnitude = 0.0f;
    float cc = 0.0f;
    Grid_Offset offset;             // km, as written in the catalogue
    float latitude = 0.0f;          // as written in the catalogue
    float longitude = 0.0f;
    float depth = 0.0f;
};

// Whether a detection's continuous waveforms are written: out_flat > 3 and
// (a measured magnitude above mag_min or cc above cc_min).
bool Event_Waveforms_Due(const Event_Record& event, int out_flat, float mag_min, float cc_min);

// SAC kevnm of the matched traces: "m%03d_CC%03d" of the magnitude and CC
// times 100, "m%04d_CC%03d" when the magnitude is -1 or below (m123_CC046,
// m-150_CC080); "m-12345_CC%03d" without a magnitude.
std::string Event_Name(const Event_Record& event);

// COMMENTS of the written data set, whose "ML-event: " time names the file.
std::string Event_Comment(double origin, const std::string& template_name, const Grid_Offset& offset);

// P and S picks (s from the origin) of an event `offset` km from the
// template hypocentre: the template's picks plus their travel-time changes
// (t6, t7 for P; t8, t9 for S; az), the same change the scan shifts by. A
// pick whose template pick or derivatives are undefined (-12345) stays
// -12345.
void Predicted_Picks(const SacHeader& templ, const Grid_Offset& offset, float* t1, float* t2);

// Samples of the continuous data written for a detection.
struct Event_Window {
    int first = 0;                  // first sample of the continuous traces
    int count = 0;                  // samples; 0: nothing to write
    float begin = 0.0f;             // SAC b: first sample's time from the origin, s
};

// From max(0, time - sac_b) s after the chunk start (sample chunk_start),
// sac_len s long but never past `samples`, the longest continuous trace.
Event_Window Event_Samples(float time, int sac_b, int sac_len, double delta, int chunk_start, int samples);

// Writes the continuous traces of `pairs` (continuous index, template index)
// as one event file in path_out: each paired trace's SAC copy gets the
// predicted picks, o = 0, b = window.begin, the template trace's az and dist,
// kuser0 "mag", user0 the magnitude (-12345 without one), the event location,
// evel 0 (the trace header's source position likewise) and kevnm Event_Name;
// the data set's COMMENTS become Event_Comment.
// Every paired trace's kevnm is "-12345" again afterwards. Returns the result
// of Write_Sacs (0 on success), or -1 without writing when the window is
// empty or a pair index is out of range.
int Write_Event_Waveforms(const std::string& path_out, ZQ_WaveData* continuous, const ZQ_WaveData& templ,
                          const std::string& template_name, const std::vector<std::pair<int, int>>& pairs,
                          const Event_Record& event, const Event_Window& window);
