// Times of traces to the microsecond. A Julian date in a double resolves
// only about 40 us, so a trace's TIME_BEGIN holds a whole millisecond and
// DELAY the rest: the first sample lies at TIME_BEGIN + DELAY. Times here
// are microseconds (or milliseconds) since 1970-01-01 UTC.
#pragma once

#include <cstdint>
#include <string>

#include "signal/date_time.h"
#include "wavedata/sac_header.h"
#include "wavedata/wave_header.h"
#include "wavedata/wave_trace.h"

inline constexpr double UNIX_EPOCH_JD = 2440587.5;

// The millisecond nearest to a Julian date, and back.
std::int64_t JD_To_Ms(double jd);
double Ms_To_JD(std::int64_t ms);

// a / b rounded toward minus infinity (b not 0).
std::int64_t Floor_Div(std::int64_t a, std::int64_t b);

// Whole milliseconds at or before `us`.
std::int64_t Floor_Ms(std::int64_t us);

// The first sample of `trace`: TIME_BEGIN (taken as a whole millisecond)
// plus DELAY. A trace without TIME_BEGIN (below 1) counts from `data_start`.
std::int64_t Trace_Start_Us(const ZQ_WaveTrace& trace, std::int64_t data_start = 0);

// Puts the first sample of `trace` at `us`: TIME_BEGIN the millisecond at or
// before it, DELAY the rest; a SAC copy gets the same reference, b and e.
void Set_Trace_Start_Us(ZQ_WaveTrace* trace, std::int64_t us);

// nzyear .. nzmsec of `h` from a time in whole milliseconds.
void Set_Sac_Reference_Ms(SacHeader* h, std::int64_t ms);

// nzyear .. nzmsec of `h` from a date record taken as it stands (nothing
// carries into the minute): the seconds rounded to whole milliseconds, so a
// float second such as 12.002 (stored 12.0019999) loses none.
void Set_Sac_Reference_Date(SacHeader* h, const DateTimeRec& t);

// The interval as the decimal number a SAC float delta stands for (0.05f is
// 0.0500000007): over a day of samples the float's error adds up.
double Decimal_Interval(float delta);

// nz fields plus b as microseconds; false when a field is undefined, b is
// not a number or a field lies far outside a calendar (a year beyond
// 100000, another field beyond a million).
bool Sac_Start_Us(const SacHeader& h, std::int64_t* us);

// The general header's start (Read_Header_Start): the time text's seconds
// plus the microseconds field, whatever its sign. False when a text cannot be
// read whole or names no calendar time (month, day or seconds out of range).
bool Header_Start_Us(const ZQ_WaveHeader& g, std::int64_t* us);

// Date "%04d/%02d/%02d" and time "%02d:%02d:%06.3f" of a whole millisecond;
// the microseconds field 0.
void Set_Header_Start_Ms(ZQ_WaveHeader* g, std::int64_t ms);

// "yyyy/mm/dd hh:mm:ss.sss" of the millisecond nearest to `us`.
std::string Us_Text(std::int64_t us);
