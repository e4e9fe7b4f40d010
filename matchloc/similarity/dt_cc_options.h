// Options of the differential-time files ("cc_2_dt.inp").
#pragma once

#include <cstdint>
#include <string>

// The member initialisers are the defaults, so every job's record starts
// with them.
struct DtCCOptions {
    float t_shift = 1.0f;      // largest time shift, s
    float t_bP = 0.25f;        // P window: time before the P pick, s
    float t_aP = 1.25f;        // P window: time after the P pick, s
    float t_bS = 0.5f;         // S window: time before the S pick, s
    float t_aS = 1.5f;         // S window: time after the S pick, s
    float F_Low = 1.0f;        // band-pass low corner, Hz
    float F_High = 10.0f;      // band-pass high corner, Hz (filter when F_Low < F_High)
    float ccmi = 0.5f;         // CC threshold of a link
    float maxDistSR = 100.0f;  // largest epicentre-station distance, km
    float maxDistSep = 10.0f;  // largest distance between the two epicentres, km
    std::int32_t maxNumNeib = 10;  // read and stored only
    std::int32_t minNumLink = 4;   // a pair is written when its link count exceeds this
    std::int32_t minNumObs = 4;    // read and stored only
    std::int32_t maxNumObs = 50;   // read and stored only
    float fTzEvt2Sac = 0.0f;   // hours added to the SAC time before matching the event list
    std::int32_t nFirstEvent = 0;  // first event (1-based) of the pair range; 0: all
    std::int32_t nLastEvent = 0;   // last event (1-based) of the pair range; 0: all
};

// Sets *out to the defaults; returns out.
DtCCOptions* Init_DtCCOptions(DtCCOptions* out);

// Reads the first fifteen fields from the data lines of "cc_2_dt.inp" (the
// number after the first '=' of each line; field 15 read as an integer).
// A line without a readable value, and every field after the last data line,
// gets its default. Returns 1 when the file was opened and read; 0 when it
// cannot be opened (*out untouched; *error, when given, names the file and
// the reason).
int Read_Cc2DtInp(const std::string& path, DtCCOptions* out, std::string* error = nullptr);
