#include "wavedata/sac_reader_window.h"

#include <algorithm>
#include <cmath>

#include "signal/date_time.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"

bool Window_Part(std::int64_t record_us, double delta, std::int64_t npts, std::int64_t window_us, double length,
                 Sac_Part* part)
{
    if (!(delta > 0) || !std::isfinite(delta) || !(length > 0) || !std::isfinite(length) || npts < 1) return false;
    // Doubles keep far-off windows from overflowing.
    const double offset = static_cast<double>(window_us - record_us) * 1e-6;
    const double k = std::round(offset / delta);
    const double m = std::round(length / delta);
    const double first = std::max(k, 0.0);
    const double end = std::min(k + m, static_cast<double>(npts));
    if (!(m >= 1) || !(end > first)) return false;
    part->first = static_cast<std::int64_t>(first);
    part->end = static_cast<std::int64_t>(end);
    return true;
}

void Cut_Sac_Header(SacHeader* h, SacPrepared* p, std::int64_t record_us, double delta, const Sac_Part& part)
{
    const std::int64_t old_reference = record_us - std::llround(static_cast<double>(h->b) * 1e6);
    const std::int64_t first_us = record_us + std::llround(static_cast<double>(part.first) * delta * 1e6);
    const std::int64_t ms = Floor_Ms(first_us);
    Shift_Sac_Markers(h, -static_cast<double>(ms * 1000 - old_reference) * 1e-6);
    Set_Sac_Reference_Ms(h, ms);
    const int count = static_cast<int>(part.end - part.first);
    h->b = static_cast<float>(static_cast<double>(first_us - ms * 1000) * 1e-6);
    h->npts = count;
    h->e = static_cast<float>(h->b + (count - 1) * delta);
    p->year = h->nzyear;
    Doy_To_Month_Day(h->nzjday, h->nzyear, &p->month, &p->day);
    p->reference_jd = Ms_To_JD(ms);
}

std::int64_t Window_Start_Us(double jd) { return JD_To_Ms(jd) * 1000; }
