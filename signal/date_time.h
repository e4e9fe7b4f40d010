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

double Julian_Day(int year, int month, int day, int hour, int minute, float second, float zone);
double Modified_Julian_Day(int year, int month, int day, int hour, int minute, float second, float zone);
void Julian_Day_To_Calendar(double jd, int* year, int* month, int* day, int* hour, int* minute,
                            float* second, float zone);
void MJD_To_Calendar(double mjd, int* year, int* month, int* day, int* hour, int* minute,
                     float* second, float zone);
double Date_To_JD(DateTimeRec t, float zone);
void JD_To_Date(double jd, DateTimeRec* t, float zone);
int Day_Of_Year(int year, int month, int day);
void Doy_To_Month_Day(int doy, int year, int* month, int* day);
std::string Date_Text(DateTimeRec t, float zone);
std::string Now_Text(int compact);
