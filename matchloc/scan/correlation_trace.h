// Normalised cross-correlation of a template window (F samples) with a chunk
// of continuous data, at every lag with the window wholly inside the chunk:
// cc[i] = Σ c[i+j]·t[j] / sqrt(Ec(i)·Et + 1e-10), j = 0..F−1, Ec(i) = Σ c[i+j]²,
// Et = Σ t[j]² (the demeaned form removes the window means first). Values are
// never NaN and never above 1 beyond rounding; a window without energy gives 0.
#pragma once

#include <vector>

#include "signal/fft.h"

// Energies of every F-sample window of x[0..n−1]: energy[i] = Σ x[i+j]², for
// i = 0..n−F (n−F+1 doubles). Each value sums only its own window's squares
// (block prefix and suffix sums in double), so it is never negative and a quiet
// window after a loud one keeps its full relative precision. Nothing when n < F
// or F < 1.
void Sliding_Energy(const float* x, int n, int F, double* energy);

// Σ x[i]² over i = 0..n−1, in double.
double Sum_Of_Squares(const float* x, int n);

// Time-domain correlation, lags 0..lags−1 (needs lags + F − 1 samples of c).
// Plain: products and energies in double, energy from Sliding_Energy values
// the caller passes. Demeaned (remove_mean): each lag removes its own window
// mean and the template mean; sums in double. cc gets lags floats.
void Correlate_Plain(const float* c, const float* t, int F, int lags, const double* energy, float* cc);
void Correlate_Demeaned(const float* c, const float* t, int F, int lags, float* cc);

// Normaliser of the correlation traces: s / sqrt(e·et + 1e-10) as float.
float Normalised_CC(double s, double e, double et);

// FFT path over chunks of a fixed power-of-two length N: each chunk and each
// template window is transformed once (spectra are kept by the caller and
// reused across every pair that shares them); a pair then costs one spectrum
// product and one inverse transform. Lags 0..N−F are produced: none wraps.
// Not for concurrent use; one per thread.
class Chunk_Correlator {
public:
    // Prepares for chunk length N (a power of two from 4 to 2^26) and window
    // F (1..N). Returns false, correlator empty, otherwise or when memory is short.
    bool Prepare(int N, int F);
    int Length() const { return n_; }
    int Window() const { return f_; }
    // N − F + 1 lags; 0 when empty.
    int Lags() const { return n_ ? n_ - f_ + 1 : 0; }
    // Floats a spectrum takes: N.
    int Spectrum_Size() const { return n_; }

    // Spectrum of x[0..n−1] zero-padded to N, n in 0..N. out holds N floats.
    void Chunk_Spectrum(const float* x, int n, float* out);
    // Spectrum of the template window t[0..F−1], prepared for Correlate.
    void Template_Spectrum(const float* t, float* out);

    // Normalised correlation of a chunk (c, its valid sample count n, its
    // Sliding_Energy values, Sum_Of_Squares(c, n) and spectrum) with a
    // template window (t, its energy and spectrum): cc[0..Lags()−1]. Lags whose window runs past n
    // are 0. Lags whose energy is too small for the transform's rounding
    // (a quiet stretch after a loud one in the same chunk) are recomputed in
    // the time domain, so every value keeps about 1e-6 absolute accuracy.
    void Correlate(const float* chunk_spectrum, const float* c, int n, const double* energy, double chunk_energy,
                   const float* template_spectrum, const float* t, double template_energy, float* cc);

    // Lags recomputed in the time domain since Prepare (for tests and benchmarks).
    long long Recomputed() const { return recomputed_; }

private:
    int n_ = 0;
    int f_ = 0;
    long long recomputed_ = 0;
    FFT_Plan plan_;
    std::vector<float> work_;
};
