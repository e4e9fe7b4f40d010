// A range text as the parameter file gives it: an hour of a date.
#pragma once

#include "signal/date_time.h"

inline DateTimeRec Hour(int year, int month, int day, int hour)
{
    DateTimeRec t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    return t;
}
