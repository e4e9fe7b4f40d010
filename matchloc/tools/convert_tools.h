// Housekeeping of waveform files: SEED volumes and day-long SAC files turned
// into SAC files, hourly SAC files and SACS containers. Each tool works on a
// folder and reports counts, per-file messages and a status text; a file
// that cannot be read or written is named in a message and the tool goes on.
// Output folders are joined explicitly; the current directory never changes.
#pragma once

#include <string>
#include <vector>

#include "wavedata/sac_header.h"

class ZQ_WaveTrace;

// Reference time of a loaded trace as a Julian date (0 when unknown). The
// tools date their output by it, not by the data set's date text.
double Trace_Reference(const ZQ_WaveTrace* trace);

struct Convert_Report {
    int files_read = 0;                 // inputs that loaded
    int files_written = 0;              // SAC files or containers written
    std::vector<std::string> messages;  // one line per file passed over
    std::string status;                 // the text for the status field
};

// Seed to SAC. Every file of `folder` matching `pattern` (sorted) is loaded
// as SEED/miniSEED, gets UpdateStations(1), BuildSacHeaders and
// RemoveMean(5, 25) and each trace of at least 1000 samples goes to
// output + "yyyymmdd/" + "yyyymmddhh.NET.STA.CHN.sac", dated by that trace's
// own start (hour rounded up when the minute is above 30). A file that does
// not load, or a shorter trace, is passed over with a message; a SAC file
// that cannot be written ends that volume; a second trace mapping to a name
// already written in this run is joined to it or written beside it
// (Piece_Writer), never over it. Status "Seed -> SACs ended!\n", then the
// traces written, the SAC files they made (joined traces share one) and the
// files and traces passed over: "%d traces of %d Seed files written as %d
// SAC files; %d Seed files and %d traces passed over\n".
Convert_Report Seed_To_SAC(const std::string& folder, const std::string& pattern,
                           const std::string& output);

// Sac to SACs. Groups the "*.sac" files of `folder` by key (the first 22
// characters when the fifth is '_', else the first 17) and writes each group
// to key + ".sacs" in the same folder, each header as its file holds it
// (an undefined o stays undefined). The group's files are deleted only when
// all of them were read, the container was written completely and reading it
// back gives every header and sample. A group whose container exists already
// or that fails keeps its files and is not taken again. files_written is the
// number of containers written. Status "%d SACs files written\n%d SAC files
// packed into them and removed, %d SAC files kept\n".
Convert_Report SAC_To_SACs(const std::string& folder);

// DaySAC to HourSAC. The year is read from the last five characters of
// `year_folder` ("2016/"); the day folders "yyyymmdd/" of days first_doy ..
// last_doy (inclusive, 366 included in leap years) are visited, and the
// first trace of each file there (names holding ".UHE.", ".UHN." or ".UHZ."
// passed over; with `stations` not empty, only names holding one of its
// "NET.STA" texts) is cut by Cut_Hour_Pieces, all pieces of the run through
// one Piece_Writer. Status per day "%s: %d SAC files have been comverted to
// SAC file\n" (files cut), at the end "%4d completed\n".
Convert_Report DaySAC_To_HourSAC(const std::string& year_folder, const std::string& output,
                                 int first_doy, int last_doy,
                                 const std::vector<std::string>& stations);
