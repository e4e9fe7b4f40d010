// Checking, filtering, cutting and resampling the event files (SACS
// containers) of a template folder.
#pragma once

#include <string>

#include "matchloc/tools/convert_tools.h"

// What Check_Event_Sacs does with the good files.
enum class Event_Sacs_Job { check = 0, cut_filter = 1, cut_filter_resample = 2 };

// Every "*.sacs" file of `folder`, in sorted order, is loaded. A file that
// does not load, or that starts within 0.00006 day of the file before it,
// is renamed "X_<name>x" (never over an existing file; a refused rename is
// named in a message). For the jobs other than check, good files get
// BandPass(1, 10), CutWindow(-5, 55), with cut_filter_resample also
// Resample(0.02), and are written by Write_Sacs into `output` (overwriting
// what was there before the run); a good file whose event file this run
// wrote already (a copy under another name) is passed over with a message.
// Those jobs refuse an `output` that is `folder` (the same folder by device
// and inode, whatever the spelling): the status says so, and nothing is
// written or marked.
// files_read counts the good files, files_written the files written.
// Status: " %d files OK, %d files checked \n" (good files, files examined),
// for the jobs that write " %d files written into <output>\n", and at the
// end " %d bad files were marked with X_\n".
Convert_Report Check_Event_Sacs(const std::string& folder, Event_Sacs_Job job,
                                const std::string& output);

