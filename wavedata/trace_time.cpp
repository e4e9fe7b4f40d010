#include "wavedata/trace_time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "signal/date_time.h"
#include "wavedata/header_start.h"

namespace {

constexpr std::int64_t Ms_Per_Day = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t Days_From_Civil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = Floor_Div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void Civil_From_Days(std::int64_t z, int* year, int* month, int* day)
{
    z += 719468;
    const std::int64_t era = Floor_Div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

struct Calendar {
    int year, month, day, hour, minute, second, msec;
};

Calendar Calendar_Of_Ms(std::int64_t ms)
{
    Calendar c{};
    const std::int64_t days = Floor_Div(ms, Ms_Per_Day);
    std::int64_t in_day = ms - days * Ms_Per_Day;
    Civil_From_Days(days, &c.year, &c.month, &c.day);
    c.hour = static_cast<int>(in_day / 3600000);
    c.minute = static_cast<int>(in_day / 60000 % 60);
    c.second = static_cast<int>(in_day / 1000 % 60);
    c.msec = static_cast<int>(in_day % 1000);
    return c;
}

}  // namespace

std::int64_t JD_To_Ms(double jd) { return std::llround((jd - UNIX_EPOCH_JD) * static_cast<double>(Ms_Per_Day)); }

double Ms_To_JD(std::int64_t ms)
{
    const std::int64_t days = Floor_Div(ms, Ms_Per_Day);
    return UNIX_EPOCH_JD + static_cast<double>(days) +
           static_cast<double>(ms - days * Ms_Per_Day) / static_cast<double>(Ms_Per_Day);
}

std::int64_t Floor_Div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t Floor_Ms(std::int64_t us) { return Floor_Div(us, 1000); }

std::int64_t Trace_Start_Us(const ZQ_WaveTrace& trace, std::int64_t data_start)
{
    const ZQ_TraceHeader& h = trace.GetTraceHeader();
    const std::int64_t reference = h.TIME_BEGIN >= 1 ? JD_To_Ms(h.TIME_BEGIN) * 1000 : data_start;
    return reference + std::llround(h.DELAY * 1e6);
}

void Set_Trace_Start_Us(ZQ_WaveTrace* trace, std::int64_t us)
{
    const std::int64_t ms = Floor_Ms(us);
    ZQ_TraceHeader& h = trace->GetTraceHeader();
    h.TIME_BEGIN = Ms_To_JD(ms);
    h.DELAY = static_cast<double>(us - ms * 1000) * 1e-6;
    if (SacHeader* sac = trace->GetSacHeader()) {
        Set_Sac_Reference_Ms(sac, ms);
        sac->b = static_cast<float>(h.DELAY);
        sac->npts = trace->GetSampleCount();
        sac->e = static_cast<float>(h.DELAY + (trace->GetSampleCount() - 1) * h.SAMPLE_INTERVAL);
    }
}

void Set_Sac_Reference_Ms(SacHeader* h, std::int64_t ms)
{
    const Calendar c = Calendar_Of_Ms(ms);
    DateTimeRec t;
    t.year = c.year;
    t.month = c.month;
    t.day = c.day;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = static_cast<float>(c.second + c.msec * 0.001);
    Set_Sac_Reference_Date(h, t);
}

void Set_Sac_Reference_Date(SacHeader* h, const DateTimeRec& t)
{
    const long long ms = std::llround(static_cast<double>(t.second) * 1000.0);
    h->nzyear = t.year;
    h->nzjday = Day_Of_Year(t.year, t.month, t.day);
    h->nzhour = t.hour;
    h->nzmin = t.minute;
    h->nzsec = static_cast<std::int32_t>(ms / 1000);
    h->nzmsec = static_cast<std::int32_t>(ms % 1000);
}

double Decimal_Interval(float delta)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(delta));
    return std::strtod(text, nullptr);
}

bool Sac_Start_Us(const SacHeader& h, std::int64_t* us)
{
    for (std::int32_t v : {h.nzyear, h.nzjday, h.nzhour, h.nzmin, h.nzsec, h.nzmsec})
        if (v == SAC_UNDEF_I) return false;
    if (h.b == SAC_UNDEF_F) return false;
    // Fields far outside a calendar (a damaged header) would overflow.
    constexpr std::int32_t kMost = 1000000, kMost_Year = 100000;
    if (h.nzyear < -kMost_Year || h.nzyear > kMost_Year) return false;
    for (std::int32_t v : {h.nzjday, h.nzhour, h.nzmin, h.nzsec, h.nzmsec})
        if (v < -kMost || v > kMost) return false;
    if (!(std::fabs(h.b) < 1e12f)) return false;
    const std::int64_t days = Days_From_Civil(h.nzyear, 1, 1) + h.nzjday - 1;
    const std::int64_t ms = days * Ms_Per_Day + h.nzhour * std::int64_t{3600000} + h.nzmin * std::int64_t{60000} +
                            h.nzsec * std::int64_t{1000} + h.nzmsec;
    *us = ms * 1000 + std::llround(static_cast<double>(h.b) * 1e6);
    return true;
}

bool Header_Start_Us(const ZQ_WaveHeader& g, std::int64_t* us)
{
    const Header_Start s = Read_Header_Start(g);
    if (s.date_fields != 3 || s.time_fields != 3) return false;
    if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || !(s.second >= 0 && s.second < 61)) return false;
    *us = (Days_From_Civil(s.year, s.month, s.day) * 86400 + s.hour * std::int64_t{3600} +
           s.minute * std::int64_t{60}) *
              1000000 +
          std::llround(s.second * 1e6) + s.usec;
    return true;
}

void Set_Header_Start_Ms(ZQ_WaveHeader* g, std::int64_t ms)
{
    const Calendar c = Calendar_Of_Ms(ms);
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", c.year, c.month, c.day);
    g->ACQUISITION_DATE = text;
    std::snprintf(text, sizeof text, "%02d:%02d:%06.3f", c.hour, c.minute, c.second + c.msec * 0.001);
    g->ACQUISITION_TIME = text;
    g->TIME_SEC_USEC.usec = 0;
}

std::string Us_Text(std::int64_t us)
{
    const Calendar c = Calendar_Of_Ms(Floor_Div(us + 500, 1000));
    char text[48];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second, c.msec);
    return text;
}
