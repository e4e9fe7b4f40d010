// Argument checks of the statistics and regression routines. Each posts a
// TERMINAL error for the current routine (naming the argument by the text
// the caller passes) and returns; the caller runs all its checks and then
// looks at level 0. Every check adds 1 to *counter for each elementary
// test it stands for, run or skipped.
#pragma once

// size <= ld, else 601 (int 1 = size, 2 = ld; string 1 = size_name, 2 = ld_name).
void nml_stat_check_size(int size, const char* size_name, int ld, const char* ld_name, int* counter);

// lo <= value <= hi, else 602 (value, lo, hi; name). With hi < lo there is
// no upper bound: value >= lo, else 603 (value, lo; name).
void nml_stat_check_range(int value, const char* name, int lo, int hi, int* counter);

// value >= lo, and value <= limit when limit >= 1.
void nml_stat_check_index(int lo, int value, const char* name, int limit, const char* limit_name,
                          int* counter);

// size >= lo, ld >= 1 and size <= ld. A name starting with '*' marks a size
// checked elsewhere: only its relation to ld is tested, named without '*'.
void nml_stat_check_dims(int lo, int size, const char* name, int ld, const char* ld_name, int* counter);

// value >= 0 (NaN and -0 pass), else 11061 (real 1 = value; string 1 = name).
void nml_stat_check_nonneg_d(double value, const char* name, int* counter);
void nml_stat_check_nonneg_f(float value, const char* name, int* counter);
