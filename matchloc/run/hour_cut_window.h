// Hour cutting (run_flat 1): each window of the run written as SACS pieces
// of 3700 s starting every 3600 s from the window's start, while more than
// a quarter piece of data follows a start (Hour_Piece_Starts). A window
// that writes none is named in the log with why and the time it read, and
// so is time that no piece of the run holds: the rule leaves it, so it
// changes no status.
#pragma once

#include "matchloc/match_loc.h"
#include "matchloc/run/hour_piece_cover.h"

// Writes the pieces of an opened window starting at `start` (Julian date)
// into path_out (a piece not written logged and raised as output_lost) and
// keeps in `cover` the time they hold and the time they pass over. A window
// without a piece gets the line " No hour piece of <window>: its N samples
// (S s, <from> to <to>) are not more than a quarter piece (Q samples,
// 925 s), passed over", then what the pieces before hold of it; <window> is
// its start (Window_Time_Text), <from> and <to> its data's.
void Cut_Hour_Window(CMatchLoc& job, ZQ_WaveData& data, double start, const MatchLocParams& p,
                     Hour_Piece_Cover* cover);

// After the last window: each stretch of the range passed over and held by
// no piece, " No hour piece holds <from> to <to> (S s): <why>" in the log.
void Log_Unheld_Time(CMatchLoc& job, const Hour_Piece_Cover& cover, const MatchLocParams& p);
