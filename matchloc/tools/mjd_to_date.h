// Modified Julian dates into date records.
#pragma once

#include "signal/date_time.h"

// Fills year, month, day, hour, minute and second of `*out` with the local
// time in `zone` of the modified Julian date `mjd` (MJD_To_Calendar);
// nothing when `out` is null.
void MJD_To_Date(double mjd, DateTimeRec* out, float zone);
