// The sizes a detection run's settings give it, checked before anything is
// loaded: the samples of a window, the chunk the window scan correlates, the
// trial grid, and the least memory the run needs on this machine.
#pragma once

#include <string>

#include "matchloc/match_loc_params.h"

// Above this rate the sample intervals of the data (half or twice the run's)
// lie within the 0.0001 s at which the program takes intervals for equal.
inline constexpr int RUN_MOST_SAMPLE_RATE = 10000;
// Largest trial grid, the full-grid scan's own limit.
inline constexpr long long RUN_MOST_GRID_NODES = 1LL << 24;
// Largest chunk a window scan correlates, and largest template window.
inline constexpr long long RUN_MOST_CHUNK = 1LL << 26;
// Trial offsets beyond these lie nowhere on the Earth (half its
// circumference; its radius), km.
inline constexpr float RUN_MOST_R_H = 20015.0f;
inline constexpr float RUN_MOST_R_V = 6371.0f;
// A time zone, hours either side of UTC.
inline constexpr float RUN_MOST_ZONE = 24.0f;

// What the run does with its data.
enum class Run_Shape {
    walk,         // windows loaded, cut or exported, not scanned
    window_scan,  // windows scanned in chunks, coarse grid then the fine grid
    full_grid,    // numbered files scanned whole over the full grid
};

// The least a run of `shape` holds at once, in bytes: the windows of the
// fewest continuous traces it works with (one; two for a scan, as a template
// with fewer pairs is skipped), the chunk buffers of the window scan and the
// trial grid with its shift tables. Files loaded whole (numbered mode) count
// nothing for their data: their length is not known before they are read.
struct Run_Memory {
    double window_samples = 0.0;  // per continuous trace
    long long chunk = 0;          // window-scan chunk length, samples (0: none)
    double grid_nodes = 0.0;      // fine or full grid nodes (0: none built)
    double data_bytes = 0.0;
    double chunk_bytes = 0.0;
    double grid_bytes = 0.0;
    double Bytes() const { return data_bytes + chunk_bytes + grid_bytes; }
};

// The estimate for windows of `window_seconds` correlated over chunks from
// `len_fft` samples (a power of two when p.use_fft) with `threads` threads.
Run_Memory Estimate_Run_Memory(const MatchLocParams& p, Run_Shape shape, double window_seconds, int len_fft,
                               int threads);

// Bytes of physical memory of this machine; 0 when unknown.
double Physical_Memory_Bytes();

// True when the settings fit the limits above, every sample count they give
// fits an int, and the estimate stays within `memory_limit` bytes (0: not
// compared). Otherwise false with *error naming the field to change.
bool Check_Run_Size(const MatchLocParams& p, Run_Shape shape, double window_seconds, int len_fft, int threads,
                    double memory_limit, std::string* error);
