// The header of one channel of samples. Field names follow the SEG-2 trace
// descriptor keywords where one exists. The sample count, the buffer size and
// the SAC header copy are not here: ZQ_WaveTrace owns them, so that they
// change only together with the samples.
#pragma once

#include "wavedata/fixed_text.h"

#include <cstdint>

struct ZQ_TraceHeader {
    Fixed_Text<32> LINE_ID;   // readers write network, station and channel
    Fixed_Text<256> NOTE;     // event name, distance summary, "saved to sac"
    std::int16_t channel_number = 0;  // position in the data set, 0-based

    double RECEIVER_LOCATION[3] = {0, 0, 0};  // station longitude, latitude, elevation
    double SOURCE_LOCATION[3] = {0, 0, 0};    // event longitude, latitude, source height
    double magnitude = 0;                     // goes to SAC user0

    double DESCALING_FACTOR = 1.0;  // physical value = sample * DESCALING_FACTOR
    double DRAW_SIZE_FACTOR = 1.0;
    double maximum = 1.0;   // physical extremes and mean, see ZQ_WaveTrace::UpdateStats
    double minimum = -1.0;
    double mean = 0;

    double SAMPLE_INTERVAL = 0.01;  // seconds
    double SKEW = 0;                // seconds
    double DELAY = 0;               // seconds from the reference time to sample 0 (SAC b)

    std::int32_t PICKUP[2] = {0, 0};      // P and S picks as sample indices; 0 = none
    std::int16_t pick_code[2] = {0, 0};   // P and S pick codes
    double AMPPICKUP = 0;                 // P pick amplitude
    double s_amplitude = 0;               // S pick amplitude
    double NSRATIO[2] = {0, 0};           // P and S pick qualities

    std::int16_t STACK = 0;
    std::int16_t sample_format = 0;  // SEG-2 sample format code (4 = float32)

    Fixed_Text<8> UNIT;     // "mm/s", "?" ...
    Fixed_Text<8> channel;  // "BHZ": the third character is the component letter

    double calibration_factor = 0;  // GSE calibration (nm per count), set by the GSE writer
    double calibration_period = 0;  // seconds
    double cmpaz = 0;   // component azimuth, degrees
    double cmpinc = 0;  // component incidence, degrees

    double TIME_BEGIN = 0;   // Julian date (days) of the reference time
    float series_span = 0;   // seconds announced by a SEED time-span blockette
};

// Indices into PICKUP, pick_code and NSRATIO.
inline constexpr int PICK_P = 0;
inline constexpr int PICK_S = 1;
