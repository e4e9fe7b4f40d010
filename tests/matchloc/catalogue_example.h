// The worked example detection of the catalogue tests.
#pragma once

#include "matchloc/output/detection_catalogue.h"
#include "signal/date_time.h"

inline Catalogue_Entry Example_Entry()
{
    Catalogue_Entry e;
    e.origin = Julian_Day(2019, 1, 5, 13, 7, 42.57f, 0.0f);
    e.latitude = 30.1234f;
    e.longitude = 102.5678f;
    e.depth = 10.5f;
    e.has_magnitude = true;
    e.magnitude = 1.23f;
    e.cc = 0.456f;
    e.snr1 = 12.34f;
    e.snr2 = 9.87f;
    e.pairs = 7;
    e.template_magnitude = 2.5f;
    e.offset = {1.2345f, -0.5f, 0.0f};
    e.wave_c = "2019_01_05_13:00:00";
    e.wave_t = "templ_001.sacs";
    return e;
}
