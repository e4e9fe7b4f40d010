#include "wavedata/sac_prepare.h"

#include <algorithm>
#include <cmath>

#include "signal/date_time.h"
#include "signal/text_fields.h"
#include "wavedata/calc_distaz.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/trace_time.h"

namespace {

// Undefined coordinates (-12345) and garbage would give a distance that
// looks real, so only coordinates on the globe are used.
bool Is_Coordinate(float lat, float lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0f &&
           std::fabs(lon) <= 360.0f;
}

void Set_Unit(SacHeader* h, SacPrepared* p)
{
    if (h->idep <= 5 && (h->kcmpnm[0] == 'B' || h->kcmpnm[0] == 'S')) h->idep = 7;
    if (h->idep >= 5 && h->idep <= 10)
        p->unit_index = h->idep == 5 ? 5 : h->idep - 5;
    else
        p->unit_index = h->idep == 50 ? 4 : 0;
    p->unit = Sac_Unit_Text(p->unit_index);
    p->descaling_factor = h->idep == 5 ? 1.0f : 1e-6f;
}

void Fill_Distance(SacHeader* h)
{
    if (Is_Coordinate(h->stla, h->stlo) && Is_Coordinate(h->evla, h->evlo)) {
        float gcarc, dist, az, baz;
        Calc_DistAz(h->stla, h->stlo, h->evla, h->evlo, &gcarc, &dist, &az, &baz);
        if (h->dist < 0) h->dist = dist;
        if (h->az < 0) h->az = az;
    }
    if (h->stdp < 0) h->stdp = 0.0f;
}

void Set_Reference_Time(SacHeader* h, SacPrepared* p)
{
    if (h->nzyear >= 0 && h->nzyear < 100) h->nzyear += 1900;
    p->year = h->nzyear;
    p->month = 1;
    p->day = 1;
    Doy_To_Month_Day(h->nzjday, p->year, &p->month, &p->day);
    // Julian_Day adds to the year in int arithmetic; a year this far out is
    // garbage anyway.
    int year = std::clamp(p->year, -1000000, 1000000);
    auto second = static_cast<float>(h->nzsec + h->nzmsec * 0.001);
    p->reference_jd = Julian_Day(year, p->month, p->day, h->nzhour, h->nzmin, second, 0.0f);
}

}  // namespace

const char* Sac_Unit_Text(int unit_index)
{
    static const char* const texts[] = {"?", "mm", "mm/s", "mm/s/s", "V", "dyne*cm"};
    return unit_index >= 0 && unit_index <= 5 ? texts[unit_index] : texts[0];
}

SacPrepared Prepare_Sac_Header(SacHeader* header)
{
    SacPrepared prepared;
    Terminate_Sac_Texts(header);
    Trim_Separators(header->knetwk, 0);
    Trim_Separators(header->kstnm, 0);
    Trim_Separators(header->kcmpnm, 0);
    Set_Unit(header, &prepared);
    Fill_Distance(header);
    Set_Reference_Time(header, &prepared);
    return prepared;
}

void Set_Sac_Reference_Time(SacHeader* h, double jd)
{
    DateTimeRec t;
    JD_To_Date(jd, &t, 0.0f);  // whole milliseconds, second below 60
    Set_Sac_Reference_Date(h, t);
}
