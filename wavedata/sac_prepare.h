// The preparation every SAC reader gives a header right after decoding it:
// terminated and trimmed texts, unit by idep, filled distance and azimuth,
// full year, and the reference time as a Julian date.
#pragma once

#include <string>

#include "wavedata/sac_header.h"

// What the readers take from a prepared header besides the header itself.
struct SacPrepared {
    int unit_index = 0;              // index into the unit texts, 0..5
    std::string unit;                // "?", "mm", "mm/s", "mm/s/s", "V" or "dyne*cm"
    float descaling_factor = 1e-6f;  // 1e-6 (nm to mm), 1.0 for "dyne*cm"
    int year = 0, month = 1, day = 1;  // date of the reference time
    double reference_jd = 0.0;       // reference time (nz fields), Julian date, UTC
};

// Unit text of a unit index; "?" outside 0..5.
const char* Sac_Unit_Text(int unit_index);

// Prepares `*header` in place and returns what the readers need:
// 1. terminates the text fields of the field table;
// 2. cuts trailing blanks, tabs and commas from knetwk, kstnm and kcmpnm;
// 3. idep <= 5 with a kcmpnm beginning with 'B' or 'S' becomes 7; unit index
//    idep - 5 for idep 5..10 (idep 5 gives 5, "dyne*cm", factor 1.0), 4 for
//    idep 50, otherwise 0;
// 4. when stla, stlo, evla, evlo are all real coordinates, a negative dist
//    and a negative az are replaced by those of Calc_DistAz (station as point
//    1); a negative stdp becomes 0;
// 5. nzyear 0..99 becomes 1900 + nzyear; month and day come from nzjday and
//    the reference Julian date from the nz fields (zone 0).
SacPrepared Prepare_Sac_Header(SacHeader* header);

// Moves the reference time (nzyear .. nzmsec) of `header` to the Julian date
// `jd` (UTC). Milliseconds are rounded: a float second such as 12.002 is
// stored as 12.0019999 and must not lose one.
void Set_Sac_Reference_Time(SacHeader* header, double jd);
