// Small helpers the scan kernels share: thread counts and indices under
// OpenMP, stage timing and the failure result.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "matchloc/scan/scan_types.h"

// Threads a scan uses: the settings' count, or all OpenMP offers when it is 0.
inline int Scan_Thread_Count(const Scan_Settings& s)
{
#ifdef _OPENMP
    return s.threads > 0 ? s.threads : omp_get_max_threads();
#else
    (void)s;
    return 1;
#endif
}

// Index of the calling thread inside a parallel region; 0 outside.
inline int Scan_Thread_Index()
{
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
}

inline double Seconds_Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Puts `text` into *error (when given) and returns false.
inline bool Scan_Fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

// Checks what both scans need of their input: a template window of at least
// one sample, a positive interval, grid counts of at least 1, finite grid
// half-widths of 0 or more, every template window of F samples paired with a
// continuous channel, finite times and slownesses, and samples behind every
// continuous count. Returns false with *error naming the fault.
bool Check_Scan_Inputs(const Scan_Settings& s, const std::vector<Scan_Template>& templates,
                       const std::vector<Continuous_Channel>& channels, std::string* error);
