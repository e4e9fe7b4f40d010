// A recording station. Containers own their stations; traces only point to
// them.
#pragma once

#include "wavedata/fixed_text.h"

#include <cstdint>
#include <memory>
#include <string>

class CStationObj {
public:
    // Sets network and station, key = network + station, every other field
    // to its default (longitude -181: position unset).
    explicit CStationObj(std::string network = {}, std::string station = {});

    std::string network;
    std::string station;
    std::string key;  // network followed by station: matches traces and stations

    float longitude = -181.0f;  // degrees; -181 = unset
    float latitude = 0;
    float elevation = 0;  // metres

    float p_time = 0;  // s (SAC t1)
    float p_amplitude = 0;
    float s_time = 0;  // s (SAC t2)
    float s_amplitude = 0;
    float distance = 0;  // epicentral distance, km
    float azimuth = 0;   // event-to-station azimuth, degrees

    float best_p_quality = 0;  // kept by ZQ_WaveData::UpdateStations
    float best_s_quality = 0;
    float calibration[3] = {0, 0, 0};

    Fixed_Text<8> code{"99555"};
    Fixed_Text<8> channel{"???"};  // channel code of one of the station's traces

    std::string sensor = "Unknown";
    std::string unit = "Unknown";
    std::string instrument = "Unknown";
    std::string comment;
    std::string coordinate_system;

    std::uint8_t used = 0;  // 1 once a reader or UpdateStations marked it
    std::int16_t pick_code[3] = {0, 0, 0};  // P, spare, S
};

// Copies names, key, the five texts, coordinates, picks and amplitudes,
// distance, azimuth, code, channel and the used flag from `from` into `to`,
// and zeroes the three pick codes of `to`; best qualities and calibration of
// `to` stay. Returns `to` (nothing is copied when either is null).
CStationObj* Copy_Station(CStationObj* to, const CStationObj* from);

// A new station with the defaults, filled by Copy_Station from `from`; null
// when `from` is null.
std::unique_ptr<CStationObj> Clone_Station(const CStationObj* from);
