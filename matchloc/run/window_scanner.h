// Where the run modes hand a loaded window or file to be scanned in place of
// the job's own scans; tests put a recorder here.
#pragma once

#include "matchloc/match_loc.h"

class Window_Scanner {
public:
    virtual ~Window_Scanner() = default;
    // Offset-grid scan of one time window (run_flat 3). Returns the scan's
    // result, which the run modes do not use.
    virtual int ScanWindow(CMatchLoc& job, ZQ_WaveData* cont, const Template_Array& templates, int count,
                           MatchLocParams* p) = 0;
    // Full-grid scan of one file (numbered files, "2 SACex").
    virtual int ScanWindowFullGrid(CMatchLoc& job, ZQ_WaveData* cont, const Template_Array& templates, int count,
                                   MatchLocParams* p) = 0;
};
