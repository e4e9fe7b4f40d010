// Steed's algorithm for the continued fraction of K'/K at large |w|, with
// the sum that normalises the K series alongside.
#include <algorithm>

#include "numlib/special/cbessel_core.h"

namespace nml::special {

FractionResult C3IS_cf(Cf zeta, float mu, float c, float tol, bool with_sum)
{
    const Cf one{1, 0};
    const Cf ic{0, c};
    Cf t = 2 * (zeta + ic);
    Cf g = one / t;
    float hh = -mu * (mu + 1);
    Cf o = hh * g;
    Cf v = zeta;
    Cf q1{0, 0};
    Cf q2 = ic;
    Cf qs = ic;
    Cf s = one + ic * o;
    for (int k = 2;; ++k) {
        v = v + o;
        const auto kf = static_cast<float>(k);
        const Cf qnew = Cf{0, -c / kf} * t * q2 - (hh / ((kf - 1) * kf)) * q1;
        t = t + 2 * ic;
        hh = hh + 2 * kf - 2;
        g = one / (hh * g + t);
        o = o * (t * g - 1.0f);
        float ratio = Norm1(o) / Norm1(v);
        if (with_sum) {
            qs = qs + qnew;
            const Cf ds = qs * o;
            s = s + ds;
            ratio = std::max(ratio, Norm1(ds) / Norm1(s));
        }
        if (ratio < tol || k > kCbesselItmax) break;
        q1 = q2;
        q2 = qnew;
    }
    FractionResult result{ic * (v + o) / zeta, {0, 0}};
    if (with_sum) result.inv_s = one / s;
    return result;
}

}  // namespace nml::special
