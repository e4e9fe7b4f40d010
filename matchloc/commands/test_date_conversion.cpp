// "9: Test somethings": one fixed date through the Julian and the modified
// Julian conversions and back, so a user can see the two agree.
#include "matchloc/match_loc.h"

#include <cmath>

#include "matchloc/tools/mjd_to_date.h"
#include "platform/format_text.h"
#include "signal/date_time.h"

namespace {

bool Same_Instant(const DateTimeRec& a, const DateTimeRec& b)
{
    // The calendar conversions round to the millisecond.
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           std::fabs(static_cast<double>(a.second) - static_cast<double>(b.second)) < 0.0005;
}

}  // namespace

int CMatchLoc::TestDateConversion(std::string* report)
{
    DateTimeRec t;
    t.year = 2016;
    t.month = 5;
    t.day = 15;
    t.hour = 23;
    const double jd = Julian_Day(t.year, t.month, t.day, t.hour, t.minute, t.second, 0.0f);
    DateTimeRec from_jd;
    JD_To_Date(jd, &from_jd, 0.0f);
    const double mjd = Modified_Julian_Day(t.year, t.month, t.day, t.hour, t.minute, t.second, 0.0f);
    DateTimeRec from_mjd;
    MJD_To_Date(mjd, &from_mjd, 0.0f);

    const bool agree = Same_Instant(from_jd, t) && Same_Instant(from_mjd, t);
    const char* verdict = agree ? "Both conversions give back the date." : "A conversion does not give back the date!";
    if (report)
        *report = Format_Text("Date conversion of %s:\n Julian day %.6f gives back %s\n"
                              " modified Julian day %.6f gives back %s\n%s\n",
                              Date_Text(t, 0.0f).c_str(), jd, Date_Text(from_jd, 0.0f).c_str(), mjd,
                              Date_Text(from_mjd, 0.0f).c_str(), verdict);
    return agree ? 1 : 0;
}
