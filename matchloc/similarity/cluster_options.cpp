#include "matchloc/similarity/cluster_options.h"

#include <algorithm>

ClusterOptions* Init_ClusterOptions(ClusterOptions* out)
{
    *out = ClusterOptions{};
    return out;
}

double Cluster_Separation_Distance(float cc_rep_evt)
{
    // The report's CCs are multiples of 1e-4; moving the cut by half of that
    // puts it between two reportable values, so a CC equal to the threshold
    // is never merged by float rounding (0.95f lies below 0.95, 0.85f above
    // 0.85). The library separates clusters at distances of R and more.
    constexpr double half_report_step = 0.5e-4;
    return std::max(0.0, 1.0 - static_cast<double>(cc_rep_evt) - half_report_step);
}
