// The HypoDD event list "event.sel" and matching event files to its entries.
#pragma once

#include <string>
#include <vector>

#include "wavedata/sac_header.h"

// One line of the list: date yyyymmdd, time hhmmsscc and the identifier.
struct Dt_Event_Entry {
    int date_code = 0;
    int time_code = 0;
    int id = 0;
};

// Reads every line of the list (fields 1, 2 and 10 of "%d %d %f %f %f %f
// %f %f %f %d"); blank lines are skipped. Returns true with *entries
// replaced; false, *entries untouched, when the file cannot be opened or a
// line holds fewer than ten numbers (or a date or time code that is no
// calendar time): *error then names the file, the line and the fault.
bool Read_Event_Sel(const std::string& path, std::vector<Dt_Event_Entry>* entries, std::string* error);

// Date and time codes of an event file's first header: reference time
// minus b, plus zone_hours, as yyyymmdd and hhmmsscc (hundredths truncated).
void Dt_Event_Codes(const SacHeader& h, float zone_hours, int* date_code, int* time_code);

// Identifier of the first entry whose time lies less than 8.00 s (800
// hundredths) from the codes, on absolute time, so a minute, hour or day
// boundary between the two does not hide a match; -1 when none.
int Dt_Event_Identifier(int date_code, int time_code, const std::vector<Dt_Event_Entry>& entries);
