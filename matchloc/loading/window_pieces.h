// A scan window's data from several files: the name periods (hours or
// days) its time span overlaps, and one trace per channel joined from the
// pieces those files give it.
#pragma once

#include <string>
#include <vector>

#include "wavedata/wave_data.h"

// The most channels (network, station, location and channel) a window
// reads; the pieces of a channel split at gaps count as one. A file that
// would take a window past it is read in part (window_channels.h).
inline constexpr int kWindow_Channel_Limit = 600;

// A date a hair (5 s) before a period's start counts as that period.
inline constexpr double kName_Shift_Days = 5.8e-05;

// Starts (Julian dates, zone 0) of the periods of the file names, hours for
// f_naming_code 1 and 2 and days otherwise, that the window of `seconds`
// from `t` overlaps: the period of t + 5 s, then each following one that
// starts more than 5 s before the window's end. At least one.
std::vector<double> Window_Periods(double t, double seconds, int f_naming_code);

// Starts of the periods that follow the one starting at `last` (one of
// Window_Periods) and begin before `end` (Julian date; a millisecond before
// it counts as at it): the periods whose files a window reads only for the
// data past its own span that its last origins need. At most a year of
// hours.
std::vector<double> Following_Periods(double last, double end, int f_naming_code);

// Starts of the periods before the one starting at `first` (one of
// Window_Periods) that end after `start` (Julian date; a millisecond after
// it counts as at it), the nearest first: the periods whose files a window
// reads only for the data before its own start that its first origins
// need. At most a year of hours.
std::vector<double> Earlier_Periods(double first, double start, int f_naming_code);

// Days of one name period: an hour for f_naming_code 1 and 2, else a day.
double Period_Days(int f_naming_code);

// Instant (Julian date) of the first sample of a trace: TIME_BEGIN + DELAY.
double Trace_Start(const ZQ_WaveTrace& trace);
// Instant just past its last sample: the start plus its samples' span.
double Trace_End(const ZQ_WaveTrace& trace);

// Puts the traces that hold samples of the window [t, end) (Julian dates)
// on one time axis and makes its start the data set's start: the pieces of
// each channel (network, station, channel and location of the SAC copy) are
// joined into one trace, each placed by its own start time, with gaps and a
// late start left 0 (missing), a short gap between two pieces that is
// bridged (Bridged_Stretch, counted at this rate) drawn as the straight
// line between its edges and marked bridged; where two pieces overlap, the
// earlier one's sample wins, unless it lacks the sample (unrecorded or
// bridged) and a later one recorded it. A piece's open stretches (samples
// missing whose judgement depends on what lies past its ends) are judged
// here on the joined samples, with the gap beside them and every sample the
// pieces lack near them (bridged ones too), counted as their files counted
// them: bridged as above, or unrecorded; either way drawn as that line
// where they meet the gap or a piece's end and the gap alone is short
// enough to bridge. The joined trace, with no open stretch left, takes the
// place of the channel's longest piece; a channel's only piece keeps its
// place and judges its open stretches with nothing past its ends. With `sps`
// positive the axis lies on the window's sample grid, whole samples at sps
// per second from midnight: it starts at the grid's last instant at or
// before t, or before the earliest first sample when that is later (a
// hundredth of a sample after an instant counts as at it), and each piece
// goes to the grid instant nearest to its first sample, half a sample to the
// later one, what lies before the axis dropped; so a file's sample gets the
// same time in every window that reads it, whichever file or piece comes
// first. Without, the axis starts at the earliest of the first samples.
// Traces outside the window stay as they are. All traces must share one
// sample interval. Returns false, nothing changed, when no trace holds a
// sample of the window.
bool Join_Window_Pieces(ZQ_WaveData& data, double t, double end, int sps = 0);


// The same for a data set scanned whole (a numbered file, "2 SACex"): every
// channel's pieces joined on one axis from the earliest first sample, so a
// channel that starts later than the others is stacked at its own times. A
// trace without TIME_BEGIN counts from the data set's start. When every
// trace already starts at the data set's start, only their open stretches
// are judged, each trace's with nothing past its ends. Returns false,
// nothing changed and *why set, when the traces spread over more than twice
// the samples they hold (padding a far-off start would take memory the file
// never held).
bool Join_All_Pieces(ZQ_WaveData& data, std::string* why);
