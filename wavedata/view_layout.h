// How a data set is first shown: scales, shown range and amplitude limits,
// written by ZQ_WaveData::SetDisplayDefaults.
#pragma once

#include <cstdint>

struct ZQ_ViewLayout {
    float x_scale = 1;
    float amplitude_scale = 1;
    std::int32_t trace_height = 0;
    std::int64_t shown_first = 0;  // first shown sample
    std::int64_t shown_count = 0;  // shown sample count
    float amplitude_step = 0;
    float maximum = 0;
    float minimum = 0;
    float earliest_delay = 0;  // s
    float end_time = 0;        // s
    float shown_start = 0;     // s
    float shown_length = 0;    // s
    std::int32_t draw_width = 0;
    std::int32_t draw_height = 0;
};
