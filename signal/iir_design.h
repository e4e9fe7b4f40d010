// Design of recursive digital filters (Butterworth, Bessel, Chebyshev I and II;
// low-pass, high-pass, band-pass, band-reject) as cascades of second-order
// sections. Run them over a series with IIR_Apply (signal/iir_apply.h).
#pragma once

#include <string>
#include <string_view>

// Most sections a design writes; sn and sd each hold 3 values per section.
inline constexpr int IIR_MAX_SECTIONS = 10;
inline constexpr int IIR_COEFFICIENTS = 3 * IIR_MAX_SECTIONS;

// Designs a filter and writes its digital sections, section after section,
// into `sn` (numerator b0, b1, b2 of z^0, z^-1, z^-2) and `sd` (denominator,
// sd[0] = 1), each of at least IIR_COEFFICIENTS values, and their number into
// `*nsects`. H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
//
// `pass_type` and `prototype` are told by their first two characters (case
// matters): "BP" band-pass, "BR" band-reject, "LP" low-pass, "HP" high-pass;
// "BU" Butterworth, "BE" Bessel, "C1" Chebyshev I, "C2" Chebyshev II.
// `a` (> 1) is the Chebyshev stop-band attenuation as an amplitude factor and
// `trbndw` (> 0) the transition band as a fraction of the corner; Butterworth
// and Bessel ignore both. `fl` and `fh` are the corners in Hz (low-pass uses
// only fh, high-pass only fl), `dt` the sample interval in seconds. The
// corners are pre-warped, so the digital filter has them where asked.
// Band-pass gain is the prototype's pass-band gain at the centre sqrt(fl*fh)
// of the warped corners, band-reject gain its gain at zero frequency.
//
// Returns true on success. On bad input (unknown prototype or pass type, an
// order the sections cannot hold, dt <= 0, a used corner not inside
// (0, 1/(2 dt)), fl >= fh for band filters, a <= 1 or trbndw <= 0 for
// Chebyshev) prints a line naming the fault to stderr, sets *nsects to 0 (so
// IIR_Apply leaves data unchanged), writes no coefficient and returns false;
// with a null pointer argument it only returns false.
// Orders: 1 to 10 for band filters, 1 to 20 for low- and high-pass, Bessel 1 to 8.
bool IIR_Design(int order, std::string_view pass_type, std::string_view prototype, double a,
                double trbndw, double fl, double fh, double dt, double* sn, double* sd,
                int* nsects);

// The fault IIR_Design would report for these arguments, as its line without
// "filter: " and the newline, or "" when the filter can be designed. Prints
// nothing: callers check settings before any data are touched.
std::string IIR_Design_Fault(int order, std::string_view pass_type, std::string_view prototype, double a,
                             double trbndw, double fl, double fh, double dt);
