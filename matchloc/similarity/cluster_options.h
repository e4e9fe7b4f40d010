// Options of the clustering of events by waveform similarity.
#pragma once

struct ClusterOptions {
    float fTimeBeforeP = -5.0f;  // seconds before the P pick
    float fTimeAfterP = 10.0f;   // seconds after the P pick
    float fTaper = 0.05f;        // taper fraction
    float fCCDetect = 0.7f;      // CC of a detection
    float fCCRepEvt = 0.95f;     // CC above which events share a cluster
    int nMode = 1;
    int bTaper = 0;              // 1 when the taper is applied
};

// Sets every field of *out to its default. Returns out.
ClusterOptions* Init_ClusterOptions(ClusterOptions* out);

// The distance at which the tree is cut for a threshold `cc_rep_evt`: two
// events whose CC_mean_h exceeds it join, one that only equals it (at the
// report's four decimals) does not, whatever the float's rounding. Never
// below 0. Only finite thresholds are meaningful.
double Cluster_Separation_Distance(float cc_rep_evt);
