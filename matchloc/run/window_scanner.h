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
    // The same for a window of a run that owns the origins `own` of its data
    // and tells in *scanned_to how far it got (as CMatchLoc::ScanWindow). By
    // default ScanWindow above, which is told no share, with *scanned_to
    // own.end.
    virtual int ScanWindowShare(CMatchLoc& job, ZQ_WaveData* cont, const Template_Array& templates, int count,
                                MatchLocParams* p, const Owned_Origins& own, double* scanned_to)
    {
        *scanned_to = own.end;
        return ScanWindow(job, cont, templates, count, p);
    }
    // Full-grid scan of one file (numbered files, "2 SACex").
    virtual int ScanWindowFullGrid(CMatchLoc& job, ZQ_WaveData* cont, const Template_Array& templates, int count,
                                   MatchLocParams* p) = 0;
};
