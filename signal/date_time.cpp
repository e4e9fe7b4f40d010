#include "signal/date_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool Is_Leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int Month_Length(int year, int month) { return month == 2 && Is_Leap(year) ? 29 : kMonthDays[month - 1]; }

// Julian date of noon-based day number at 00:00 of the date (ends in .5).
double Julian_Date_Part(int year, int month, int day)
{
    double a = std::trunc((month - 14) / 12.0);
    return (day - 32075.5) + std::trunc((year + 4800 + a) * 1461 / 4.0) +
           std::trunc((month - 2 - 12 * a) * 367 / 12.0) -
           std::trunc(std::trunc((year + 4900 + a) / 100.0) * 3 / 4.0);
}

double Day_Fraction(int hour, int minute, float second)
{
    return hour / 24.0 + minute / 1440.0 + static_cast<double>(second) / 86400.0;
}

template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[192];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

double Julian_Day(int year, int month, int day, int hour, int minute, float second, float zone)
{
    double j = Julian_Date_Part(year, month, day);
    return j + Day_Fraction(hour, minute, second) - zone / 24.0;
}

double Modified_Julian_Day(int year, int month, int day, int hour, int minute, float second, float zone)
{
    double j = Julian_Date_Part(year, month, day) - 2400000.5;
    return j + Day_Fraction(hour, minute, second) - zone / 24.0;
}

void Julian_Day_To_Calendar(double jd, int* year, int* month, int* day, int* hour, int* minute,
                            float* second, float zone)
{
    double x = zone / 24.0 + 0.5 + jd;
    // About +-2.7 million years around the epoch: beyond that the day count
    // no longer fits an int year, and a non-finite date has no calendar.
    if (!(std::fabs(x) < 1e9)) {
        *year = *month = *day = *hour = *minute = 0;
        *second = 0.0f;
        return;
    }
    double z = std::floor(x);
    // The time of day in whole milliseconds: a double Julian date resolves
    // about 40 us today, so finer digits are noise, and rounding here keeps
    // a date that went in on the millisecond coming back exactly (no 59.99999
    // or 0.0000134 seconds).
    double ms = std::round((x - z) * 86400000.0);
    if (ms >= 86400000.0) {
        z += 1;
        ms -= 86400000.0;
    }
    double alpha = std::floor((z - 1867216.25) / 36524.25);
    double a = std::floor(z + 1 + alpha - std::floor(alpha / 4));
    double b = a + 1524;
    double c = std::floor((b - 122.1) / 365.25);
    double d = std::floor(365.25 * c);
    double e = std::floor((b - d) / 30.6001);
    *day = static_cast<int>(std::floor((b - d) - std::floor(30.6001 * e)));
    *month = static_cast<int>(e < 13.5 ? e - 1 : e - 13);
    *year = static_cast<int>(*month > 2 ? c - 4716 : c - 4715);

    long long total = static_cast<long long>(ms);
    *hour = static_cast<int>(total / 3600000);
    *minute = static_cast<int>(total / 60000 % 60);
    *second = static_cast<float>(static_cast<double>(total % 60000) / 1000.0);
}

void MJD_To_Calendar(double mjd, int* year, int* month, int* day, int* hour, int* minute,
                     float* second, float zone)
{
    Julian_Day_To_Calendar(mjd + 2400000.5, year, month, day, hour, minute, second, zone);
}

double Date_To_JD(DateTimeRec t, float zone)
{
    return Julian_Day(t.year, t.month, t.day, t.hour, t.minute, t.second, zone);
}

void JD_To_Date(double jd, DateTimeRec* t, float zone)
{
    Julian_Day_To_Calendar(jd, &t->year, &t->month, &t->day, &t->hour, &t->minute, &t->second, zone);
}

int Day_Of_Year(int year, int month, int day)
{
    int n = day;
    for (int m = 1; m < month && m <= 12; ++m) n += Month_Length(year, m);
    return n;
}

void Doy_To_Month_Day(int doy, int year, int* month, int* day)
{
    int n = doy;
    for (int m = 1; m <= 12; ++m) {
        int length = Month_Length(year, m);
        if (length >= n) {
            *month = m;
            *day = n;
            return;
        }
        n -= length;
    }
}

std::string Date_Text(DateTimeRec t, float zone)
{
    std::string text;
    double s = t.second;
    if (s < 0.0001 && t.minute == 0 && t.hour == 0)
        text = Format("%04d/%02d/%02d", t.year, t.month, t.day);
    else if (s - std::floor(s) > 0.0001)
        text = Format("%04d/%02d/%02d %02d:%02d:%06.3f", t.year, t.month, t.day, t.hour, t.minute, s);
    else
        text = Format("%04d/%02d/%02d %02d:%02d:%02.0f", t.year, t.month, t.day, t.hour, t.minute,
                      std::floor(s) + 0.0);  // + 0.0: no "-0" for a second of -0.0
    text += zone == 0 ? std::string("(UTC)") : Format("(+%.2f)", static_cast<double>(zone));
    return text;
}

std::string Now_Text(int compact)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const char* format = compact ? "%04d%02d%02d%02d%02d%02d" : "%04d/%02d/%02d %02d:%02d:%02d";
    return Format(format, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
}
