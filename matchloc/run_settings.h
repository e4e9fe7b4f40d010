// The pieces of a detection run that turn a parameter record into the run's
// settings: the caller's hours, the log name and parameter echo, the
// correlation length, the file-name pattern code and the checks that keep a
// run from looping or scanning nothing.
#pragma once

#include <string>

#include "matchloc/match_loc_params.h"

// Reads an hour text into *t: "%d %d %d %d" when its fifth character is a
// blank, else "%4d%2d%2d%2d". Year, month, day and hour take the values read
// in order; those that cannot be read (and all of them for a null, empty or
// short text) keep theirs. Returns the number of values read.
int Read_Run_Hour(const char* text, DateTimeRec* t);

// "<path_out>ML_yyyymmddhh_yyyymmddhh.log" of the scan range.
std::string Run_Log_Name(const MatchLocParams& p);

// The parameter echo at the top of a run log: the keys and the order of the
// parameter file, one line each, len_fft as read; the polygon only when it
// has more than 2 vertices.
std::string Parameter_Echo(const MatchLocParams& p);

// Code of the file-name pattern in f_naming: "YYYY_MM_DD_HH" 1,
// "YYYYMMDDHH" 2, "YYYY_MM_DD" 3, "YYYYMMDD" 4 (looked for in that order),
// none of them 5.
int File_Naming_Code(const std::string& f_naming);

// The correlation length of the run in *p: len_fft and use_fft as
// Fft_Length_From_Setting gives them. A t_load the reader derived from an exponent
// (exponent / sampl_rate, 1 s at 10 samples per second for 14) is no
// window length and becomes 0, as it is at higher rates. Returns false with
// *error (and *p untouched) for a len_fft Fft_Length_From_Setting refuses.
bool Fix_Correlation_Length(MatchLocParams* p, std::string* error);

// The settings the run's mode needs, checked before anything is loaded:
// for the time-stepped modes (run_flat 11 and up, or f_naming_code 1..4) a
// plan of the windows (Plan_Scan_Steps: the rate, a t_load that steps by
// more than 100 s, a range that holds a window); for the scanning modes
// (run_flat 3, or f_naming_code 5 below run_flat 11) a positive template
// window (t_before + t_after), grid counts of at least 1, non-negative
// finite grid half-widths, CC thresholds above 0 and a finite SNR
// threshold. Returns true when they hold; false with *error naming the
// setting.
bool Check_Run_Settings(const MatchLocParams& p, std::string* error);
