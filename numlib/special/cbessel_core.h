// Sequences of modified Bessel functions I and K of a single-precision
// complex argument for the orders xnu, xnu + 1, ..., xnu + n - 1.
#pragma once

#include <cstddef>

#include "numlib/special/cplx_ops.h"

namespace nml::special {

// Bound on the start-index search and on the continued fraction's terms.
inline constexpr int kCbesselItmax = 20000;

// ivals[0..n-1] receives I_{xnu+k}(z); with want_k kvals[0..n-1] receives
// K_{xnu+k}(z). Members that could not be computed hold NaN.
void C3IS(const Cf* z, const float* xnu, const int* n, Cf* ivals, Cf* kvals, bool want_k);

struct FractionResult {
    Cf f;      // i*c*(v + o)/zeta, K'/K = i*f - 1/(2w) for zeta = i*w
    Cf inv_s;  // 1/s of the accompanying sum (with_sum only)
};
// Steed's evaluation of the continued fraction for K'/K and, with_sum, the
// normalising sum of the K series.
FractionResult C3IS_cf(Cf zeta, float mu, float c, float tol, bool with_sum);

struct CbesselCell;
// The sequence for 0 < |z| < eps from the leading terms of the power
// series, where the recurrences' ratios of order 1/|z| would overflow.
// Returns the count of members left uncomputed, -1 when none was computed.
int C3IS_small(Cf z, float xnu, int n, Cf* ivals, Cf* kvals, const CbesselCell& cell);

// Per-process constants of the sequence core.
struct CbesselCell {
    int itmax;
    float eps;  // -1 until the machine constants are filled in
    float lneps;
    float sqtiny;
    float lntiny;
    float hugeeps;
    float huge;
    float pi_hi;
    float tinyeps;
    float c[33];  // ln(gamma(1 + v))/v as a continued fraction in v
    float d[12];  // (s/sin(s) - 1)/s^2 as a continued fraction in s^2
    int tables_pending;
};

inline constexpr float kPiLo = -8.90890988e-06f;

// The filled cell, or NULL after posting TERMINAL 200.
const CbesselCell* Cbessel_Cell();
// Forgets the cell, so the next call builds it again.
void Drop_Cbessel_Cell();
// ln(gamma(1 + v))/v and (s/sin(s) - 1)/s^2 for t = s^2, with as many
// terms as the precision needs.
float Gamma_Fraction(const CbesselCell& cell, float v);
float Sine_Fraction(const CbesselCell& cell, float t);

// The heap of the complex Bessel code; tests replace it to make
// allocations fail (NULL restores malloc).
using CbesselAllocator = void* (*)(std::size_t);
void* Cbessel_Malloc(std::size_t bytes);
// The same for the arrays of one call: without a test allocator they are
// work arrays a trapped fault frees (release them with Work_Free).
void* Cbessel_Work_Malloc(std::size_t bytes);
void Set_Cbessel_Allocator(CbesselAllocator allocator);

}  // namespace nml::special
