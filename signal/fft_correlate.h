// Cross-correlation of real series through the FFT.
//
// Lag convention: c(k) = sum over j of a[j+k]·b[j], each series being zero
// outside its own samples; lag k > 0 pairs sample j+k of a with sample j of b.
// Every value delivered is this linear correlation: the series are padded
// with zeros to a power-of-two length N large enough that no lag wraps
// around. Sums are plain (not normalised), computed in single precision.
#pragma once

#include <utility>

#include "signal/fft.h"
#include "signal/fft_core.h"

// Correlates many series against one template: the template is transformed
// once, and all work arrays are made by Prepare, so Correlate and
// Correlate_Lags allocate nothing. Not for concurrent use.
class FFT_Correlator {
public:
    FFT_Correlator() = default;
    // A moved-from correlator is empty.
    FFT_Correlator(FFT_Correlator&& other) noexcept { *this = std::move(other); }
    FFT_Correlator& operator=(FFT_Correlator&& other) noexcept;

    // Prepares for series a of up to max_a samples against templates of up
    // to max_b samples: N = the smallest power of two >= max_a + max_b − 1
    // (at least 128). Forgets any template. Returns false (correlator empty)
    // when a size is below 1, N would exceed 2^26, or memory is short.
    bool Prepare(int max_a, int max_b);

    // The transform length N; 0 when not prepared.
    int Transform_Size() const { return n_; }

    // Keeps the spectrum of b[0..nb−1] as the template of the following
    // calls. Returns false (no template) when not prepared or nb is not in
    // 1..N.
    bool Set_Template(const float* b, int nb);

    // Full correlation of a[0..na−1] with the template (nb samples), every lag
    // from −(nb−1) to na−1, in the circular layout of length L = na + nb − 1:
    // out[k] = c(k) for k = 0..na−1 and out[L−m] = c(−m) for m = 1..nb−1.
    // out must hold L floats. Returns false, out untouched, when there is no
    // template, na < 1 or L > N.
    bool Correlate(const float* a, int na, float* out);

    // Only lags 0..count−1: out[k] = c(k), count floats. Needs 1 <= na <= N
    // and count + nb − 1 <= N: a chunk of N samples gives its N − nb + 1 lags
    // with the whole template inside the chunk (Prepare(w − nb + 1, nb) keeps
    // N = w for a power-of-two chunk length w). Returns false, out untouched,
    // when there is no template or these do not hold; true with nothing
    // written for count 0.
    bool Correlate_Lags(const float* a, int na, int count, float* out);

private:
    // Transforms a (zero-padded) and leaves the circular correlation in result_.
    void Circular(const float* a, int na);

    int n_ = 0;          // N
    int template_ = 0;   // samples of the template, 0 when none
    int padded_ = 0;     // pad_ holds data up to here, zeros after
    fft_detail::Fft_Core core_;
    fft_detail::Float_Buffer pad_, result_, spectrum_;
};

// Full correlation of a[0..n−1] with b[0..n−1]: out (2n − 1 floats) gets
// out[k] = c(k) for k = 0..n−1 and out[2n−1−m] = c(−m) for m = 1..n−1.
// Returns false, out untouched, when n < 1, n > 2^25 or memory is short.
// Allocates per call; loops use FFT_Correlator.
bool FFT_Correlate(const float* a, const float* b, int n, float* out);
