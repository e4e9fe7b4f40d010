// The general header of a data set (fields after the SEG-2 file-descriptor
// keywords) and the optional event description of a data set.
#pragma once

#include "wavedata/fixed_text.h"

#include <cstdint>

struct ZQ_WaveHeader {
    ZQ_WaveHeader() { Reset(); }

    // Zeroes every field and writes "Time(sec)" into TIMEUNITS.
    void Reset();

    // The data set's trace count as the SEG-2 file descriptor holds it; the
    // container keeps it equal to its trace list (saturated at 32767).
    std::int16_t trace_count;
    char descriptor_text[8];  // raw bytes the SEG-2 writer copies into its file descriptor
    struct {
        std::int32_t sec;   // seconds, the low 16 bits go into SEG-2 files
        std::int32_t usec;  // microseconds of the start time
    } TIME_SEC_USEC;
    Fixed_Text<16> ACQUISITION_DATE;  // "%04d/%02d/%02d"
    Fixed_Text<16> ACQUISITION_TIME;  // "%02d:%02d:%02d"
    Fixed_Text<16> TRACE_SORT;
    Fixed_Text<32> TIMEUNITS;
    Fixed_Text<32> UNITS;
    Fixed_Text<16> WAVEUNITS;
    Fixed_Text<128> NOTE;
    Fixed_Text<256> COMMENTS;
    Fixed_Text<32> RCV_NOTE;
    std::int16_t NUMBER_SOURCES;
    std::int16_t NUMBER_RECEIVERS;
    std::int16_t ROTATION[2];
};

// The event of a data set, made zeroed by the many-file SAC reader.
struct ZQ_EventInfo {
    std::int16_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0;
    float magnitude = 0;
    float second = 0;
    float depth = 0;  // km
    double latitude = 0;
    double longitude = 0;
};
