// The start of a data set as its general header holds it: ACQUISITION_DATE
// ("%4d/%2d/%2d"), ACQUISITION_TIME (hours and minutes "%2d:%2d:", then the
// seconds with or without a fraction) and the microseconds of TIME_SEC_USEC.
// The texts are in the data's own zone: nothing here applies a zone.
#pragma once

#include <cstdint>

#include "signal/date_time.h"
#include "wavedata/wave_header.h"

struct Header_Start {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;      // the time text's seconds, fraction included
    std::int32_t usec = 0;  // TIME_SEC_USEC.usec
    int date_fields = 0;    // fields read from the date text, 0 to 3
    int time_fields = 0;    // fields read from the time text, 0 to 3
};

// Reads both texts and never fails: a field a text does not give stays 0,
// and the two counts say how far each text was read.
Header_Start Read_Header_Start(const ZQ_WaveHeader& g);

// How the microseconds field meets the seconds of the time text. Our
// readers put the fraction into one of the two, never both, so the rules
// agree on every header they make; they differ on a header that has both.
enum class Start_Usec {
    Added,    // seconds + microseconds * 1e-6 when microseconds > 0
    Replace,  // floor(seconds) + microseconds * 1e-6 when microseconds > 0
    Whole,    // the whole seconds of the text; fraction and field dropped
};

// The start as a date record (float seconds, as the callers always held
// it), seconds joined by `rule`. True when both texts were read whole and
// the seconds are finite; otherwise false, with the fields that were read
// kept and the others 0.
bool Header_Start_Date(const ZQ_WaveHeader& g, Start_Usec rule, DateTimeRec* t);

// The microseconds field rounded to whole milliseconds, 0 to 999.
int Header_Start_Ms(const ZQ_WaveHeader& g);
