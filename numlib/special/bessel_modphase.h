// Modulus and phase of J and Y of orders 0 and 1 for x > 4.
#pragma once

namespace nml::special {

// Term counts of one public; a zero count is computed on first use.
struct SeriesCounts {
    int modulus_near = 0, phase_near = 0, modulus_far = 0, phase_far = 0;
    double xmax = 0;
    int j = 0, y = 0;
};

// (ampl, theta) of order 0 or 1 at x > 4; both NaN after FATAL 9026 when
// x is too large for any precision to be left.
void Modulus_Phase(int order, double x, SeriesCounts& counts, double& ampl, double& theta);

}  // namespace nml::special
