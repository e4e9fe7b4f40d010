// Plain records the window-scan kernels work on: the paired template and
// continuous channels, the scan settings and the detections. The job fills
// them from its data sets; the kernels read nothing else.
#pragma once

#include <climits>
#include <span>
#include <utility>
#include <vector>

// One template channel paired with one continuous channel.
struct Template_Channel {
    std::vector<float> window;    // template phase window, F samples
    float window_start = 0.0f;    // s from the template origin to window[0]
    float dtdr = 0.0f;            // s/km, travel time by epicentral distance (t6 for P, t8 for S)
    float dtdz = 0.0f;            // s/km, travel time by depth, depth downward (t7 or t9)
    float azimuth = 0.0f;         // degrees, event to station (SAC az)
    float peak_amplitude = 0.0f;  // template peak |amplitude|, descaled unit (SAC user9)
    int continuous = 0;           // index of the paired continuous channel
    int station = -1;             // the template's station among its pairs' (-1: a station of its own)
};

// One template: its pairs in pairing order.
struct Scan_Template {
    std::vector<Template_Channel> channels;
    int stations = 0;             // distinct stations among the pairs
    bool has_magnitude = false;   // the last pair's template trace has kuser0 "mag"
    float magnitude = 0.0f;       // its user0
};

// Samples [first, end) of a channel.
using Sample_Span = std::pair<int, int>;

// One continuous channel of the window. All channels share one sample interval.
struct Continuous_Channel {
    const float* samples = nullptr;
    int count = 0;
    float descale = 1.0f;         // descaling factor of the trace
    // Samples that hold no recorded data (fill), ascending and apart; past
    // `count` nothing is recorded either.
    std::span<const Sample_Span> unrecorded;
};

// What the kernels take from the run's parameters.
struct Scan_Settings {
    double delta = 0.01;          // s per sample, continuous and template alike
    int window = 0;               // F: template window in samples
    int chunk_length = 65536;     // FFT length (len_fft as a sample count), rounded up to a power of two
    bool use_fft = true;
    bool remove_mean = false;     // time-domain correlation only
    float R_H = 2.0f, R_V = 2.0f; // grid half-widths, km
    int Grid_num_H = 20, Grid_num_V = 20;
    float CCmi_1sta = 0.8f, CCmi_2sta = 0.8f, CCmi_3sta = 0.8f;
    float SNRmi = 10.0f;
    int threads = 0;              // 0: the OpenMP default; results never depend on it
    // Origins the window scan may detect, samples from sample 0 of the
    // channels: [own_first, own_end). Overlapping windows of a run share
    // their origins so, each scanned in one window only.
    int own_first = INT_MIN;
    int own_end = INT_MAX;
    // The window before this one, near where its origins end (origin
    // samples): the detections it kept, and those past its end it left to
    // this one. Windows may see the data there a little differently, so a
    // detection within the merge distance of one kept there is that event,
    // catalogued already, and one before own_first within it of one left
    // here, and of none kept, is this window's.
    std::vector<long long> kept_before, left_before;
};

// Samples in `seconds` at interval delta, truncated toward zero with a
// tolerance (1e-7 of the count) for intervals taken from float headers.
int Samples_In(double seconds, double delta);


// One detection of a chunk. Offsets are kept in km, whichever grid found them.
struct DetectedEvent {
    float fDX = 0.0f;             // trial offset east of the template hypocentre, km
    float fDY = 0.0f;             // north, km
    float fDZ = 0.0f;             // down, km
    int nTemplate = -1;           // template index; −1 once merged away
    int nPairs = 0;               // channel pairs whose windows lie on recorded samples there
    float fCC = 0.0f;             // stack value: mean correlation over those pairs
    float fSNR1 = 0.0f;           // stack over its mean |level| 3 s to 1 s before (full grid: 1.5 s to 0.5 s)
    float fSNR2 = 0.0f;           // stack over its mean |level| 1 s to 3 s after (full grid: 0.5 s to 1.5 s)
    float fTime = 0.0f;           // origin, s from the chunk start (may be negative)
    float fMag = 0.0f;            // magnitude; 0 when bMag is false
    double dOrigin = 0.0;         // origin, Julian date
    bool bMag = false;            // false: no channel gave a usable amplitude ratio
};
