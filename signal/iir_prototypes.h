// Analog low-pass prototypes (corner 1 rad/s) of the recursive filter design,
// as poles and zeros grouped into labelled sections. Used by IIR_Design.
#pragma once

#include <complex>

#include "signal/iir_design.h"

inline constexpr int IIR_LABEL_CELL = 4;  // 3 characters and the terminator

// One prototype section per entry. Labels, blank-padded: "SP " a real pole,
// "CP " a conjugate pole pair (one member stored), "CPZ" a conjugate pole
// pair with a conjugate pair of zeros on the imaginary axis.
struct IIR_Prototype {
    std::complex<double> poles[IIR_MAX_SECTIONS] = {};
    std::complex<double> zeros[IIR_MAX_SECTIONS] = {};
    char labels[IIR_MAX_SECTIONS][IIR_LABEL_CELL] = {};
    double gain = 1.0;  // pass-band gain at zero frequency
    int count = 0;      // sections in use
};

// Highest order a prototype holds: 2 poles per section.
inline constexpr int IIR_MAX_PROTOTYPE_ORDER = 2 * IIR_MAX_SECTIONS;
inline constexpr int IIR_MAX_BESSEL_ORDER = 8;

// Each fills `*proto` for `order` and returns true; false, leaving it
// untouched, for an order outside 1 .. IIR_MAX_PROTOTYPE_ORDER
// (1 .. IIR_MAX_BESSEL_ORDER for Bessel).
// Butterworth: the real pole of an odd order is the first section.
bool IIR_Butterworth_Poles(IIR_Prototype* proto, int order);
// Bessel, -3 dB at 1 rad/s, poles from a table.
bool IIR_Bessel_Poles(IIR_Prototype* proto, int order);
// Chebyshev I with ripple parameter `eps`; the real pole of an odd order is
// the last section; gain 1/sqrt(1 + eps^2) for even orders, 1 for odd.
bool IIR_Cheby1_Poles(IIR_Prototype* proto, int order, double eps);
// Chebyshev II whose stop band starts at `omega_r` with amplitude 1/a; the
// real pole of an odd order is the last section.
bool IIR_Cheby2_Poles(IIR_Prototype* proto, int order, double a, double omega_r);

// The Chebyshev I ripple parameter that gives amplitude 1/a at 1 + trbndw:
// writes it to *eps and the pass-band ripple amplitude 1/sqrt(1 + eps^2) to
// *ripple.
void IIR_Chebyshev_Eps(double a, double trbndw, int order, double* eps, double* ripple);
