#include "matchloc/tools/mjd_to_date.h"

void MJD_To_Date(double mjd, DateTimeRec* out, float zone)
{
    if (!out) return;
    MJD_To_Calendar(mjd, &out->year, &out->month, &out->day, &out->hour, &out->minute, &out->second,
                    zone);
}
