// The pieces of a detection run that turn a parameter record into the run's
// settings: the caller's hours, the log name and parameter echo, the
// correlation length, the file-name pattern code and the checks that keep a
// run from looping or scanning nothing.
#pragma once

#include <string>

#include "matchloc/match_loc_params.h"

// Exponents of len_fft a run accepts: 2 to 2^26 samples (a 256 MB buffer
// already); 0, a negative value and 27..39 are no power of two it can use.
constexpr int kLenFftExponentMax = 26;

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

// Correlation length of the run from the file's len_fft: below 40 an
// exponent n of 1..kLenFftExponentMax (2^n samples, *use_fft 1), from 40 on
// a sample count (*use_fft 0). Returns true with both set; false with
// *error for a value that is neither (outputs untouched).
bool Run_Fft_Length(int len_fft, int* length, int* use_fft, std::string* error);

// The correlation length of the run in *p: len_fft and use_fft as
// Run_Fft_Length gives them. A t_load the reader derived from an exponent
// (exponent / sampl_rate, 1 s at 10 samples per second for 14) is no
// window length and becomes 0, as it is at higher rates. Returns false with
// *error (and *p untouched) for a len_fft Run_Fft_Length refuses.
bool Fix_Correlation_Length(MatchLocParams* p, std::string* error);

// The settings the run's mode needs, checked before anything is loaded: a
// t_load that steps the windows by 100 s or less (0 < t_load <= 200) for the
// time-stepped modes; for the scanning modes a positive template window
// (t_before + t_after), grid counts of at least 1, non-negative finite grid
// half-widths, CC thresholds above 0 and a finite SNR threshold. Uses
// run_flat and f_naming_code. Returns true when they hold; false with
// *error naming the setting.
bool Check_Run_Settings(const MatchLocParams& p, std::string* error);
