// The pieces of a detection run that turn a parameter record into the run's
// settings: the caller's hours, the log name and parameter echo, the
// correlation length, the file-name pattern code and the checks that keep a
// run from looping or scanning nothing.
#pragma once

#include <string>

#include "matchloc/match_loc_params.h"

// Reads an hour text of the command line into *t: "YYYY MM DD HH" (four
// numbers separated by blanks) when its fifth character is a blank, else the
// ten digits "YYYYMMDDHH". A null or blank text leaves *t (the parameter
// file's hour). Returns false, *t untouched, with *error naming the hour by
// `name` ("start", "end") when the text is not a whole hour of either form
// or Check_Run_Hour refuses it.
bool Read_Run_Hour(const char* text, const char* name, DateTimeRec* t, std::string* error);

// From year 1900 on an hour must exist (month 1..12, a day of that month,
// hour 0..23); below it the fields number files (numbered-file mode) and
// must lie in 0..99. The year lies in 0..9999. False with *error otherwise.
bool Check_Run_Hour(const DateTimeRec& t, const char* name, std::string* error);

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
// both hours of the range (Check_Run_Hour); for the time-stepped modes
// (run_flat 11 and up, or f_naming_code 1..4) a plan of the windows
// (Plan_Scan_Steps: the rate, a t_load that steps by more than 100 s, a
// range that holds a window); for the scanning modes (run_flat 3, or
// f_naming_code 5 below run_flat 11) a positive template window (t_before +
// t_after), grid counts of at least 1, non-negative finite grid half-widths,
// CC thresholds above 0 and a finite SNR threshold; for the modes that load
// templates (run_flat above 2) with a band-pass set (filt_flag: the
// templates' bit, and the data's where they are scanned), corners the
// filter can be designed for at sampl_rate; for every mode the sizes
// of Check_Run_Size against the machine's physical memory. Returns true when
// they hold; false with *error naming the setting.
bool Check_Run_Settings(const MatchLocParams& p, std::string* error);

// Whether what the run mode writes comes from the velocity model's travel
// times: the scans (run_flat 3, or numbered files below run_flat 11) and the
// exports (run_flat 11 and up). Hour cutting, the report and run_flat 4 to
// 10 over hours use none. Needs f_naming_code.
bool Uses_Velocity_Model(const MatchLocParams& p);

// The checks of a full-grid scan for the single-file scan ("2 SACex"),
// which runs the parameter file's settings without a detection run: a
// positive rate, the values a scan needs, a band-pass (filt_flag) that can be
// designed at sampl_rate and the sizes of Check_Run_Size.
bool Check_Template_On_File_Settings(const MatchLocParams& p, std::string* error);
