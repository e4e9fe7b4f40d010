// Fast Fourier transforms on float arrays, and resampling through the
// spectrum.
//
// Conventions shared by every transform here:
// - Complex arrays are interleaved: value k at [2k] (real) and [2k+1] (imag).
// - Sign 1 means X_k = sum_j x_j·e^(+2πi·jk/n); any other sign means the
//   exponent −2πi·jk/n. Nothing is scaled: sign 1 followed by sign −1
//   returns n times the input.
// - Packed real spectrum of 2n real samples (sign 1): [0] = X_0, [1] = X_n
//   (both real), [2k], [2k+1] = real and imaginary part of X_k, k = 1..n−1.
// Transform lengths are powers of two from 1 to 2^27.
//
// The free functions keep one plan per length and thread (twiddles and work
// arrays, made on first use and kept); FFT_Plan is the same without the
// lookup, for loops that transform many arrays of one length.
#pragma once

#include <memory>

namespace fft_detail {
class Fft_Core;
}

// Transforms n complex values (2n floats) in place. Returns false, data
// untouched, when n is not a power of two in 1..2^27 or memory is short.
bool FFT_Complex(float* data, int n, int sign);

// data holds 2n floats. sign 1: 2n real samples are replaced by their packed
// spectrum. Any other sign: a packed spectrum is replaced by n times the 2n
// real samples whose spectrum it is. Returns false, data untouched, for an n
// as FFT_Complex refuses it.
bool FFT_Real(float* data, int n, int sign);

// fa and fb (2n floats each) receive the full complex spectra (sign 1) of the
// n-sample real series a and b, from one complex transform. Returns false,
// fa and fb untouched, for an n as FFT_Complex refuses it.
bool FFT_TwoReal(const float* a, const float* b, float* fa, float* fb, int n);

// Resamples the n samples of x in place by the ratio a/b through their
// spectrum (band-limited, periodic interpolation over all n samples; output
// sample i lies at input position i·n/L). Returns the new length
// L = FFT_Resample_Length(n, a, b); x must hold max(n, L) floats, and
// x[L..n−1] are set to 0 when L < n. Returns 0, x untouched, when n, a or b
// is below 1, L would be 0 or above 2^26, or memory is short.
int FFT_Resample(float* x, int n, int a, int b);

// The length FFT_Resample(x, n, a, b) produces: n·a/b rounded to the nearest
// integer (halves up); 0 where FFT_Resample refuses.
int FFT_Resample_Length(int n, int a, int b);

// Twiddle tables and work arrays for transforms of one length.
class FFT_Plan {
public:
    FFT_Plan();
    ~FFT_Plan();
    FFT_Plan(FFT_Plan&&) noexcept;
    FFT_Plan& operator=(FFT_Plan&&) noexcept;

    // Prepares for n complex values (2n real samples). Returns false, plan
    // empty, when n is not a power of two in 1..2^27 or memory is short.
    bool Prepare(int n);

    // Prepared length n; 0 when empty.
    int Size() const;

    // FFT_Complex(data, Size(), sign). Nothing when empty.
    void Complex(float* data, int sign);

    // FFT_Real(data, Size(), sign). Nothing when empty.
    void Real(float* data, int sign);

    // FFT_Real with sign 1 from `in` to `out` (2·Size() floats each; they may
    // be the same array). Nothing when empty.
    void Real_Forward(const float* in, float* out);

private:
    std::unique_ptr<fft_detail::Fft_Core> core_;
};
