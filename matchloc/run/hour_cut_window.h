// Hour cutting (run_flat 1): each window of the run written as SACS pieces
// of 3700 s starting every 3600 s from the window's start, while more than
// a quarter piece of data follows a start (Hour_Piece_Starts). A window
// that writes none is named in the log with why and the time it read; time
// that no piece of the run holds is output lost.
#pragma once

#include "matchloc/match_loc.h"
#include "matchloc/run/hour_piece_cover.h"

// Writes the pieces of an opened window into path_out (a piece not written
// logged and raised as output_lost) and keeps in `cover` the time they
// hold and the time they pass over. A window without a piece gets the line
// " No hour piece of <window>: its N samples (S s, <from> to <to>) are not
// more than a quarter piece (Q samples, 925 s), passed over", then what
// the pieces before hold of it.
void Cut_Hour_Window(CMatchLoc& job, ZQ_WaveData& data, const MatchLocParams& p, Hour_Piece_Cover* cover);

// After the last window: each stretch of the range passed over and held by
// no piece, " No hour piece holds <from> to <to> (S s): <why>" in the log
// and raised as output_lost.
void Log_Unheld_Time(CMatchLoc& job, const Hour_Piece_Cover& cover, const MatchLocParams& p);
