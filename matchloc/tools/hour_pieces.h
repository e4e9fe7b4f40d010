// Long traces cut into hourly SAC files (the DaySeed and DaySAC tools).
#pragma once

#include <string>

#include "matchloc/tools/convert_tools.h"
#include "matchloc/tools/piece_writer.h"
#include "wavedata/sac_header.h"

// The shortest trace that is cut: fewer samples, or a shorter time, gives
// no piece and a message.
inline constexpr int HOUR_PIECE_MIN_SAMPLES = 1000;
inline constexpr double HOUR_PIECE_MIN_SECONDS = 10.0;

// Cuts one trace (`header`.npts samples; `source` names it in messages) into
// hourly pieces: the first to the next full hour plus 100 s, every later one
// from a full hour for 3700 s; a piece that would start fewer than 1000
// samples before the end or hold less than 10 s is cut only when it holds
// samples no earlier piece holds, so every sample lies in a piece. Pieces go
// through `writer` to output + "yyyymmdd/" as "yyyymmddhh.NET.STA.CHN.sac",
// each with b at its first sample and o = 0. A trace below the minimum, or
// without a sampling interval or reference time, is named in
// `report`->messages and gives nothing; a piece that cannot be written ends
// the trace. Returns the pieces written.
int Cut_Hour_Pieces(const SacHeader& header, const float* samples, const std::string& source,
                    const std::string& output, Piece_Writer* writer, Convert_Report* report);
