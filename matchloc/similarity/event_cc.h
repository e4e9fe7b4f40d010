// Event-waveform similarity: the options of a comparison, station-by-station
// correlation of two recorded events, the text of a pair's block in
// "CC_templates.txt", and the choice of event files for a full run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wavedata/sac_header.h"

class ZQ_WaveDataSAC_Ex;

// Options of one comparison. The member initialisers are the defaults;
// the band-pass corners default to 0 and 0, no filtering.
struct EventCCOptions {
    float fTimeShift = 2.0f;     // largest time shift tried, seconds
    float fWindowFactor = 2.5f;  // window length as a multiple of the mean S time
    float fCCStation = 0.9f;     // a station whose best CC exceeds this is similar
    float fMagMin = 0.0f;        // magnitude window of the full-run selection
    float fMagMax = 8.0f;
    std::int32_t nNumRefSta = 3;  // best stations averaged into CC_mean_h; similar stations that mark a pair
    std::int32_t nCompFlags = 7;  // components taken: 1 east, 2 north, 4 vertical
    float fIIRfL = 0.0f;          // band-pass corners, Hz; applied only when fIIRfL < fIIRfH
    float fIIRfH = 0.0f;
};

// Sets every field of *out to its default except the band-pass corners,
// which stay as they were. Returns out.
EventCCOptions* Init_EventCCOptions(EventCCOptions* out);

// One trace of an event as the comparison reads it: its SAC header as
// stored and its samples (`count` of them).
struct Event_Channel {
    const SacHeader* header = nullptr;
    const float* samples = nullptr;
    int count = 0;
};

// The raw records of `event` as channels, in trace order (records without
// a header are left out). The views live as long as the container is not
// changed.
std::vector<Event_Channel> Event_Channels(ZQ_WaveDataSAC_Ex& event);

// Best correlation of one station over the lags tried.
struct Station_CC {
    float cc = 0.0f;  // best mean CC over the station's channel pairs; 0 when none exceeded 0
    int lag = 0;      // lag of that best, in samples of the event-1 trace
    std::string name;  // network + station of the event-1 trace
};

// What a comparison of two events found.
struct Event_Pair_CC {
    std::vector<Station_CC> stations;  // from the highest best CC to the lowest; empty: no common channel
    float cc_mean_h = 0.0f;  // mean of the best min(nNumRefSta, stations) stations
    float cc_mean_a = 0.0f;  // mean of all stations
    int similar = 0;         // stations whose best CC exceeds fCCStation
    bool similar_events = false;  // at least nNumRefSta similar stations
};

// Compares two events channel pair by channel pair. A trace of event 1 is
// taken when its component letter (third character of kcmpnm) is allowed by
// `flags` (E bit 1, N bit 2, Z bit 4; any other letter always; flags below 1
// count as 7) and pairs with the first not yet paired trace of event 2 of the
// same network, station and channel texts (each up to its terminator,
// case-sensitive). Pairs are grouped by the network and station of the
// event-1 trace, in order of first appearance. For each lag k in -L .. L-1,
// L = fTimeShift / delta of the first pair's event-1 trace, every pair
// correlates (normalised, sums in double) a window starting at each trace's
// P pick (t1), the event-1 window |k| samples later for k < 0, the event-2
// window k samples later for k > 0, over (t2 of both)/2 * fWindowFactor /
// delta samples cut to what both traces hold. A station's value at a lag is
// the mean over its pairs; its best is the highest value above 0 (the earliest
// lag on ties). A pair that cannot be correlated - no P pick or one outside
// the samples, no S pick, sample intervals that differ, an empty or silent
// window, non-finite samples - counts as CC 0.
Event_Pair_CC Compare_Events(const std::vector<Event_Channel>& event1, const std::vector<Event_Channel>& event2,
                             const EventCCOptions& options);

// The block text of a compared pair without its "Events[i, j]" line and the
// empty line after it: the station lines and the summary line, or the
// no-common-channel line.
std::string Format_Event_Pair(const Event_Pair_CC& pair);

// Magnitude read from an event file name: the number after "_M"; when that
// gives more than 9.9 (or there is none), the number after "_m" times 0.01
// (0.1 when neither is there).
float Event_Name_Magnitude(const std::string& name);

// Full-run selection: the "*.sacs" files of `folder` (sorted, no folders,
// no dot-names) whose name magnitude m is at least 9.9 or lies within
// mag_min .. mag_max, the first `count` of them. An unreadable folder gives
// an empty list with *error (when given) naming it; otherwise *error is
// cleared.
std::vector<std::string> Select_Event_Files(const std::string& folder, long long count, float mag_min,
                                            float mag_max, std::string* error = nullptr);

// "<folder>/<name>": the folder as given, a '/' added when it does not end
// in one (an empty folder gives the name alone).
std::string Join_Event_Path(const std::string& folder, const std::string& name);
