// Modulus and phase of J and Y of orders 0 and 1 for x > 4.
#pragma once

#include "numlib/special/real_traits.h"

namespace nml::special {

// Term counts of the four series of one order, and the largest argument.
struct ModPhaseCounts {
    int modulus_near, phase_near, modulus_far, phase_far;
    double xmax;
};
const ModPhaseCounts& Mod_Phase_Counts(int order);

// (ampl, theta) of order 0 or 1 at x > 4; both NaN after FATAL 9026 when
// x is too large for any precision to be left.
template <bool Q>
void Modulus_Phase(int order, double x, Mode<Q>& m, double& ampl, double& theta);

}  // namespace nml::special
