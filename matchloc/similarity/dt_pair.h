// Cross-correlation differential times of one pair of event files: the
// kernel shared by CMatchLoc::MakeDtCC and CMatchLoc::CorrelatePairDt.
//
// Times written: DT = tt1 - tt2, the travel time of the phase at the
// station for event 1 minus that for event 2 (HypoDD's dt.cc convention,
// GrowClust's tdif with tdif_fmt 12). Travel times are taken relative to
// each file's origin o (its reference time when o is not set).
#pragma once

#include <string>
#include <vector>

#include "matchloc/similarity/dt_cc_options.h"
#include "matchloc/similarity/dt_event_list.h"
#include "wavedata/sac_codec.h"

// One event file as the pairs use it.
struct Dt_Event {
    std::string path;
    bool loaded = false;
    std::vector<SacRecord> traces;  // band-passed when F_Low < F_High
    int id = -1;                    // identifier from the event list; -1 none
};

// Reads `path` (SACS), band-passes every trace (fourth-order Butterworth
// F_Low..F_High, one pass, designed for the trace's own interval) when
// F_Low < F_High, and looks its identifier up in `table`. Returns true; false
// when the file cannot be read or holds no trace (out->loaded false and
// *error naming the file and the fault).
bool Load_Dt_Event(const std::string& path, const DtCCOptions& o, const std::vector<Dt_Event_Entry>& table,
                   Dt_Event* out, std::string* error);

// What one pair gives.
struct Dt_Pair_Result {
    int status = 0;   // -1 event 1 has no identifier, -2 only event 2 has none,
                      // 0 skipped, else 2 x the channel pairs
    int p_lines = 0;  // P lines written
    int s_lines = 0;  // S lines written
    std::string dt;         // "# id1 id2 0.0" and the station lines; empty when not linked
    std::string growclust;  // the same for GrowClust
    std::string log;        // the run-log text of the pair
};

// Correlates e1 with e2: distance limits, identifiers, channel pairs by
// network, station, location and channel, P on the vertical and S on the
// better of the first two horizontals of each station, best CC over lags
// -L..L with window 1 fixed on its pick and window 2 shifted by the lag.
// A phase whose most negative CC over the lags is stronger than its best
// positive one (the pair has opposite polarity there) gets no line: its
// best positive CC is a side lobe. That is logged, and S then comes from
// the other horizontal when its own best is no side lobe.
// A station adds one link per line it writes; the pair is written when its
// links exceed minNumLink. Deterministic: the same inputs give the same
// bytes on any thread.
Dt_Pair_Result Correlate_Dt_Events(const Dt_Event& e1, const Dt_Event& e2, const DtCCOptions& o);

// Epicentral distance in metres on a sphere of radius 6367445 m (degrees
// in; the cosine is clamped so equal points give 0, never NaN).
float Calc_EpiDistance(float lon1, double lat1, double lon2, double lat2);

// Adds sum x[i]y[i], x[i]x[i] and y[i]y[i] over i = 0 .. n-1 into *sum_xy,
// *sum_xx and *sum_yy, in index order (the same bits on every run).
void WindowDotSums(double* sum_yy, double* sum_xx, double* sum_xy, int n, const float* y, const float* x);

// GrowClust's station field: the station code, left-aligned in 5 columns.
std::string Dt_GrowClust_Station(const SacHeader& h);
