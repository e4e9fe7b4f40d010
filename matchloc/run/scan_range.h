// How a detection run walks its data: window starts of the time-stepped
// modes, hour pieces of the cutting mode, numbered files, window names, and
// the settings checks that keep a run from looping or scanning nothing.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "matchloc/match_loc_params.h"
#include "wavedata/wave_data.h"

// The windows of a time-stepped run.
struct Scan_Steps {
    double first = 0.0;           // Julian date (zone 0) of the first window start
    double end = 0.0;             // windows start while t < end
    double step = 0.0;            // days between window starts
    int count = 0;                // number of windows
    float window_seconds = 0.0f;  // seconds each window loads: t_load when positive, else the step
    bool load_sets_step = false;  // t_load shortened the step
    int len_fft = 0;              // sampl_rate * t_load when load_sets_step, else p.len_fft
};

// Plans the windows of scan_start .. scan_end (zone 0): a day per window for
// f_naming_code 3 and up, else an hour; a positive t_load shorter than that
// (by more than a hundredth of a sample: 3600 s is the hour) makes windows
// of t_load seconds that overlap by 100 s, started while they
// begin more than 100 s before scan_end, so they cover the whole range.
// Returns true with *steps filled; false with *error naming the fault when
// sampl_rate is not positive, t_load would step by 100 s or less (t_load of
// 200 s or less), its sample count does not fit, or the range holds no
// window or more than ten million.
bool Plan_Scan_Steps(const MatchLocParams& p, Scan_Steps* steps, std::string* error);
// Start (Julian date) of window k of a plan.
double Window_Start(const Scan_Steps& steps, int k);

// What window k of a scanning run owns and reads. Windows split the scan
// range, not the data: each owns the origins from its start to the next
// window's start, the last one to the range's end, reads past its own
// window_seconds what the last of them need and before its start what the
// first of them need.
struct Window_Share {
    double start = 0.0;     // Julian date of the window's start (Window_Start)
    double own_end = 0.0;   // the origins before this instant are the window's
    double past_end = 0.0;  // seconds read past window_seconds (0 when the window holds them)
    double before = 0.0;    // seconds read before the start
};
// The share of window k (0 <= k < steps.count) when scanning an origin
// reads `reach` seconds of data past it (Scan_Reach_Seconds) and `lead`
// seconds before the first one (Scan_Lead_Seconds); `scan_end` is the
// range's end (Julian date).
Window_Share Share_Of_Window(const Scan_Steps& steps, int k, double scan_end, double reach, double lead = 0.0);
// Seconds the longest window of the plan reads: window_seconds plus the
// largest past_end and the lead.
double Longest_Window_Read(const Scan_Steps& steps, double scan_end, double reach, double lead = 0.0);

// Settings a scanning mode needs beyond the plan: templates to scan with, a
// positive len_fft, and windows at least as long as the template window
// (t_before + t_after). Returns true when they hold; false with *error.
bool Check_Scan_Settings(const Scan_Steps& steps, const MatchLocParams& p, int template_count,
                         std::string* error);

// FFT length of a run from the file's len_fft: below 40 an exponent n of
// 1..26 (2^n samples, *use_fft 1), from 40 on a sample count (*use_fft 0).
// Returns true with both set; false with *error for an exponent out of range
// (outputs untouched).
bool Fft_Length_From_Setting(int setting, int* length, int* use_fft, std::string* error);

// Seconds an hour piece reaches into the next hour.
inline constexpr int kHour_Piece_Overlap = 100;

// First samples of the hour pieces of a window whose longest trace has
// `max_npts` samples: pieces of rate * 3700 samples every rate * 3600, while
// the start lies below max_npts - piece / 4. *piece gets the piece length.
// Empty when the rate is not positive or a piece would not fit an int.
std::vector<int> Hour_Piece_Starts(int max_npts, int sampl_rate, int* piece);

// year * 1000000 + month * 10000 + day * 100 + hour: the number a range
// text like "0000 00 05 00" (500) gives in numbered-file mode.
int Packed_File_Number(const DateTimeRec& t);
// Names of `folder` that numbered-file mode counts, in sorted order: files
// (no folders, no dot-names) ending in "SACS" or "SEED", any case. An
// unreadable folder gives an empty list and *error naming it.
std::vector<std::string> Numbered_Files(const std::string& folder, std::string* error);

// Start of a data set from its general header, the microseconds standing
// for the whole fraction (Header_Start_Date with Start_Usec::Replace).
// Returns false (fields read so far kept, others 0) when either text is
// unreadable.
bool Data_Start_Time(const ZQ_WaveData& data, DateTimeRec* t);
// "%04d_%02d_%02d_%02d:%02d:%02d" of the data set's start, whole seconds;
// of `not_before` (Julian date) when the data begin before it (a window that
// reads before its own start is named after its start).
std::string Window_Name(const ZQ_WaveData& data, double not_before = -HUGE_VAL);
// The start of a window at `t` (Julian date) as its log lines name it,
// whatever data it found: "2019_01_01_00:00:00", the nearest second.
std::string Window_Time_Text(double t);
