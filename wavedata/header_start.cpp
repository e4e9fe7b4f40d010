#include "wavedata/header_start.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

Header_Start Read_Header_Start(const ZQ_WaveHeader& g)
{
    Header_Start s;
    const int date_read = std::sscanf(g.ACQUISITION_DATE.c_str(), "%4d/%2d/%2d", &s.year, &s.month, &s.day);
    const int time_read = std::sscanf(g.ACQUISITION_TIME.c_str(), "%2d:%2d:%lf", &s.hour, &s.minute, &s.second);
    s.date_fields = std::max(0, date_read);  // EOF on an empty text
    s.time_fields = std::max(0, time_read);
    s.usec = g.TIME_SEC_USEC.usec;
    return s;
}

namespace {

// Whole seconds as "%2d" reads them from a time text such as "07.250".
float Whole_Seconds(double second)
{
    return std::isfinite(second) && std::fabs(second) < 100 ? static_cast<float>(std::trunc(second)) : 0.0f;
}

}  // namespace

bool Header_Start_Date(const ZQ_WaveHeader& g, Start_Usec rule, DateTimeRec* t)
{
    const Header_Start s = Read_Header_Start(g);
    *t = DateTimeRec();
    t->year = s.year;
    t->month = s.month;
    t->day = s.day;
    t->hour = s.hour;
    t->minute = s.minute;
    t->second = static_cast<float>(s.second);
    const bool finite = std::isfinite(t->second);
    switch (rule) {
    case Start_Usec::Added:
        if (s.usec > 0) t->second += static_cast<float>(s.usec * 1e-6);
        break;
    case Start_Usec::Replace:
        if (s.usec > 0)
            t->second = static_cast<float>(std::floor(static_cast<double>(t->second)) + s.usec * 1e-6);
        break;
    case Start_Usec::Whole:
        t->second = Whole_Seconds(s.second);
        break;
    }
    return s.date_fields == 3 && s.time_fields == 3 && finite;
}

int Header_Start_Ms(const ZQ_WaveHeader& g)
{
    const std::int64_t ms = (std::int64_t{g.TIME_SEC_USEC.usec} + 500) / 1000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, 999));
}
