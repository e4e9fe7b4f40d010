#include "matchloc/scan/scan_types.h"

int Samples_In(double seconds, double delta)
{
    // An interval read from a float header is off by up to 6e-8 of itself:
    // 4 s at 0.05 s must give 80 samples, not 79.
    const double x = seconds / delta;
    return static_cast<int>(x + 1e-7 * x + 1e-6);
}
