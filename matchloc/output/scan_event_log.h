// The run-log lines of the scans' detections, shared by the window scan and
// the full-grid scan.
#pragma once

#include "matchloc/match_loc.h"
#include "matchloc/scan/scan_types.h"

// " Potential event <stage> at ...": stage is "detected" or "refined".
void Log_Potential_Event(CMatchLoc& job, const char* stage, const DetectedEvent& e, int records);

// " Final event detected: ..." and, when no magnitude could be measured, a
// line saying so (the magnitude is then written as -12345.00).
void Log_Final_Event(CMatchLoc& job, const DetectedEvent& e, int records);
