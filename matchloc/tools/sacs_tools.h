// SACS containers made from SEED volumes and from day folders of SAC files.
#pragma once

#include <string>
#include <vector>

#include "matchloc/tools/convert_tools.h"

class ZQ_WaveData;

// Writes the traces of `data` whose station is marked used and has a name as
// the SACS file `path`: count, then per trace its 632-byte SAC header (made
// from the trace and its station when it has none) and samples. A trace
// sampled faster than `samples_per_second` by a whole factor of 2 to 19 is
// decimated by it first (in the container); any other trace keeps its rate,
// and when that rate is not the one asked `messages` (when given) gets a line
// naming the file, the channel and why. The file is built beside the target
// and replaces it only when complete. Returns the traces written; -1 when the
// file cannot be created or written (the target then stays as it was).
int Write_SacsStations(ZQ_WaveData* data, const std::string& path, int samples_per_second,
                       std::vector<std::string>* messages = nullptr);

// Seed to SACex. Every file of `folder` matching `pattern` that loads as
// SEED/miniSEED gets UpdateStations(1) and RemoveMean(5, 25) and is written
// by Write_SacsStations to output + its name without extension + ".sacs"
// (replacing a file there from before the run). A file whose container this
// run wrote already (the pattern ignores case: "v1.seed" and "v1.SEED") is
// passed over with a message. Status "Seed -> SACs ended!\n", then "%d SACS
// files written from %d Seed files; %d Seed files passed over\n" (not
// loaded, not written or passed over).
Convert_Report Seed_To_SACex(const std::string& folder, const std::string& pattern,
                             const std::string& output, int samples_per_second);

// SAC to SACex. For every day folder "yyyymmdd/" of `year_folder` (year from
// its last five characters; 366 days in leap years) the "*.sac" files (not
// ".UHE.", ".UHN.", ".UHZ.") are packed, first trace of each, into one SACS
// container output + "yyyymmctn_hour/yyyymmdd.NET.STA.CHN.sac" named by the
// first file that loads. Files that do not load are named in messages and
// left out; the count says how many records the container holds. Status per
// day "%s: %d SAC files have been comverted to SACex file\n" (the records
// packed), at the end "%4d completed\n".
Convert_Report SAC_To_SACex(const std::string& year_folder, const std::string& output);

// DaySeed to HourSAC. Every file of `folder` matching `pattern` whose name
// starts with two 4-digit numbers, the second (MMDD) in first_mmdd ..
// last_mmdd, and (with `stations` not empty) holds one of its "NET.STA"
// texts, is loaded as SEED/miniSEED (UpdateStations(1), BuildSacHeaders);
// every trace is cut by Cut_Hour_Pieces into `output`, all pieces of the run
// through one Piece_Writer. A file outside the range whose first eight
// characters are no day of the calendar (YYYYMMDD) is named in a message as
// passed over; days and stations not chosen pass unsaid. Status "%d Seed
// files have been comverted to SAC files\n" (files that gave a piece), then,
// when names were passed over, "%d files passed over: their names do not
// begin with a date YYYYMMDD\n".
Convert_Report DaySeed_To_HourSAC(const std::string& folder, const std::string& pattern,
                                  const std::string& output, int first_mmdd, int last_mmdd,
                                  const std::vector<std::string>& stations);
