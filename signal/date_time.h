// Calendar dates, Julian dates and date texts. An instant is a Julian date in
// days (double) with a time zone in hours east of UTC: the calendar-to-Julian
// functions take local time in that zone and return the UTC-based Julian date;
// the Julian-to-calendar functions return local time.
#pragma once

#include <string>

#include "platform/busy_wait.h"

struct DateTimeRec {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    float second = 0.0f;
};

// Julian date (UTC) of a local date and time in `zone`; hours of 24 or more,
// and minutes and seconds past their range, count on into the following day.
// The Gregorian calendar is used for every date.
double Julian_Day(int year, int month, int day, int hour, int minute, float second, float zone);
// Julian_Day minus 2400000.5, the whole-day part subtracted first.
double Modified_Julian_Day(int year, int month, int day, int hour, int minute, float second, float zone);
// Local date and time in `zone` of a Julian date. The time of day is rounded
// to the nearest millisecond (second in [0, 60), no carry artefacts). A
// non-finite date, or one more than a billion days from the epoch, gives all
// outputs 0.
void Julian_Day_To_Calendar(double jd, int* year, int* month, int* day, int* hour, int* minute,
                            float* second, float zone);
// Julian_Day_To_Calendar of the modified Julian date + 2400000.5.
void MJD_To_Calendar(double mjd, int* year, int* month, int* day, int* hour, int* minute,
                     float* second, float zone);
// Julian_Day of the record's fields.
double Date_To_JD(DateTimeRec t, float zone);
// Julian_Day_To_Calendar into the record's fields.
void JD_To_Date(double jd, DateTimeRec* t, float zone);
// Day of the year, 1 for 1 January: day plus the lengths of the months
// before `month`. A month below 1 adds nothing; a month above 12 adds the
// whole year.
int Day_Of_Year(int year, int month, int day);
// Month and day of day `doy` of `year`. A day of 0 or below gives month 1
// and day `doy`; a day past the year's end leaves both outputs unchanged, so
// callers initialise them.
void Doy_To_Month_Day(int doy, int year, int* month, int* day);
// "yyyy/mm/dd" at midnight, otherwise "yyyy/mm/dd hh:mm:ss" or, with a
// fraction of a second, "yyyy/mm/dd hh:mm:ss.sss"; then "(UTC)" for zone 0 or
// "(+%.2f)" of the zone (a negative zone prints "(+-8.00)").
std::string Date_Text(DateTimeRec t, float zone);
// The local time now: "yyyymmddhhmmss" when `compact` is nonzero, otherwise
// "yyyy/mm/dd hh:mm:ss".
std::string Now_Text(int compact);
