// Stations, traces and general-header texts made from prepared SAC headers:
// the pieces the SAC readers share.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "wavedata/sac_header.h"
#include "wavedata/sac_prepare.h"
#include "wavedata/station.h"
#include "wavedata/wave_header.h"
#include "wavedata/wave_trace.h"

// printf-style text of at most 159 characters (longer ones are cut).
template <class... Values>
std::string Format_Text(const char* format, Values... values)
{
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Sample index of a pick at `t` seconds in a file whose first sample lies at
// `b`: (t - b) / delta, whole samples. 0 (no pick) when t is not positive or
// the pick lies before the first sample.
int Sac_Pick_Index(float t, float b, float delta);

// Adds `seconds` to every defined time marker (o, a, t0-t9, f): what keeps
// them on the same instants when the reference time moves back by `seconds`.
void Shift_Sac_Markers(SacHeader* h, double seconds);

// At most 7 characters of `text` and a terminator into an 8-byte header
// text, the rest of the field zeroed.
void Put_Sac_Field(char (&field)[8], std::string_view text);

// The trace's SAC copy, first made by Init_SacHeader(interval, npts, DELAY)
// when it has none.
SacHeader& Ensure_Sac_Header(ZQ_WaveTrace& trace);

// The station of a single-file read from the prepared header: names, key,
// position (elevation minus a positive stdp), picks, distance, azimuth,
// channel and texts; marked used.
std::unique_ptr<CStationObj> Make_Sac_Station(const SacHeader& h, const SacPrepared& p);

// Float words 63, 64, 65 (counted from 0: the three unused words after
// ymaximum) hold the station's calibration values; values that are not
// positive become 0, 0 and 1.0 in the header and, when given, the station.
void Take_Sac_Calibration(SacHeader* h, CStationObj* station);

// Fills the header of `trace` (samples already in place) from the prepared
// header `h` as the single-file readers do: station pointer and positions,
// interval, picks as sample indices, unit and DESCALING_FACTOR, DELAY = b,
// TIME_BEGIN = `time_begin`, channel texts, and a copy of `h` as its SAC
// header. h.npts must equal the trace's sample count.
void Fill_Sac_Trace(ZQ_WaveTrace* trace, const SacHeader& h, const SacPrepared& p,
                    CStationObj* station, double time_begin);

// The general-header texts of a single-file read of `path`: note, sort,
// units, comment, date and time of the reference time of `h` (nz fields).
void Set_Sac_General_Header(ZQ_WaveHeader* g, const std::string& path, const SacHeader& h,
                            const SacPrepared& p);
