#include "signal/smooth.h"

void Smooth3_Double(double* x, int n, int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        double before = x[0];  // x[j-1] as it was before this pass
        for (int j = 1; j < n - 1; ++j) {
            double here = x[j];
            x[j] = (here + x[j + 1] + before) * 0.333333333;
            before = here;
        }
    }
}
