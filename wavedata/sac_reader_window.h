// The part of one SAC record that a time window holds, and the record's
// header cut to it: what the SAC and SACS window reads share. Times are
// microseconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>

#include "wavedata/sac_header.h"
#include "wavedata/sac_prepare.h"

// Samples [first, end) of a record.
struct Sac_Part {
    std::int64_t first = 0;
    std::int64_t end = 0;
};

// The samples of a record of `npts` samples, `delta` s apart, the first at
// `record_us`, that a window of `length` s from `window_us` holds: from the
// sample nearest to the window's start, the nearest whole number of samples
// to `length`, but only samples the record holds. False when the window holds
// none of them (a length or interval that is not a positive number included).
bool Window_Part(std::int64_t record_us, double delta, std::int64_t npts, std::int64_t window_us, double length,
                 Sac_Part* part);

// Makes the prepared header `h` (first sample at `record_us`) that of its
// samples `part`: reference time the millisecond at or before the part's
// first sample, b the rest, time markers on their instants, npts and e of the
// part; `*p` takes the new date and reference.
void Cut_Sac_Header(SacHeader* h, SacPrepared* p, std::int64_t record_us, double delta, const Sac_Part& part);

// The window's start as microseconds: the millisecond nearest to the Julian
// date `jd` (a double resolves only about 40 us there).
std::int64_t Window_Start_Us(double jd);
