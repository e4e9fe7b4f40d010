#include "matchloc/output/scan_event_log.h"

#include "matchloc/output/detection_catalogue.h"
#include "signal/date_time.h"

void Log_Potential_Event(CMatchLoc& job, const char* stage, const DetectedEvent& e, int records)
{
    job.Log(" Potential event %s at %.2fs, CC=%.4f, snr1=%.2f, snr2=%.2f, dX=%.2f, dY=%.2f, dZ=%.2f, "
            "nTraces=%d, n=%d\n",
            stage, static_cast<double>(e.fTime), static_cast<double>(e.fCC), static_cast<double>(e.fSNR1),
            static_cast<double>(e.fSNR2), static_cast<double>(e.fDX), static_cast<double>(e.fDY),
            static_cast<double>(e.fDZ), e.nPairs, records);
}

void Log_Final_Event(CMatchLoc& job, const DetectedEvent& e, int records)
{
    DateTimeRec when;
    JD_To_Date(e.dOrigin, &when, 0.0f);
    job.Log(" Final event detected: %s, m=%.2f, CC=%.4f, dX=%.2f, dY=%.2f, dZ=%.2f, n=%d\n",
            Date_Text(when, 0.0f).c_str(), static_cast<double>(e.bMag ? e.fMag : CATALOGUE_NO_MAGNITUDE),
            static_cast<double>(e.fCC), static_cast<double>(e.fDX), static_cast<double>(e.fDY),
            static_cast<double>(e.fDZ), records);
    if (!e.bMag) job.Log(" magnitude not measured: no channel gave a usable amplitude ratio\n");
}
