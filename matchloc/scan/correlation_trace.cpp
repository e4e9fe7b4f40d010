#include "matchloc/scan/correlation_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>


namespace {

// Lags computed together in the time domain; each keeps its own sum in the
// order of j, so the result equals the one-lag loop.
constexpr int kLag_Tile = 8;

// Rounding of a transform-based correlation value, in units of
// epsilon(float)·sqrt(log2 N)·||a||·||b||/sqrt(N): on noise the worst lag
// measured stays below 2.6 units for N up to 65536 (errors of coherent signals
// are relative to the value instead, below 6e-7 on a coefficient).
constexpr double kFft_Error_Factor = 4.0;

// Largest error accepted on a correlation coefficient from the transform.
constexpr double kCc_Tolerance = 1e-6;

double Dot(const float* a, const float* b, int n)
{
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += static_cast<double>(a[j]) * b[j];
    return s;
}

}  // namespace

double Sum_Of_Squares(const float* x, int n)
{
    return Dot(x, x, n);
}

void Sliding_Energy(const float* x, int n, int F, double* energy)
{
    if (F < 1 || n < F) return;
    const int lags = n - F + 1;
    // Window i = tail of its block (suffix sum) + head of the next (prefix sum).
    for (int b = 0; b < n; b += F) {
        const int end = std::min(b + F, n);
        double s = 0.0;
        for (int m = end - 1; m >= b; --m) {
            s += static_cast<double>(x[m]) * x[m];
            if (m < lags) energy[m] = s;
        }
    }
    for (int b = F; b < n; b += F) {
        const int end = std::min(b + F - 1, n);
        double p = 0.0;
        for (int m = b; m < end; ++m) {
            p += static_cast<double>(x[m]) * x[m];
            energy[m - F + 1] += p;
        }
    }
}

float Normalised_CC(double s, double e, double et)
{
    const double d = std::sqrt(std::max(e, 0.0) * std::max(et, 0.0) + 1e-10);
    return static_cast<float>(s / d);
}

void Correlate_Plain(const float* c, const float* t, int F, int lags, const double* energy, float* cc)
{
    const double et = Dot(t, t, F);
    int i = 0;
    for (; i + kLag_Tile <= lags; i += kLag_Tile) {
        double acc[kLag_Tile] = {};
        for (int j = 0; j < F; ++j) {
            const double tj = t[j];
            const float* cj = c + i + j;
            for (int l = 0; l < kLag_Tile; ++l) acc[l] += static_cast<double>(cj[l]) * tj;
        }
        for (int l = 0; l < kLag_Tile; ++l) cc[i + l] = Normalised_CC(acc[l], energy[i + l], et);
    }
    for (; i < lags; ++i) cc[i] = Normalised_CC(Dot(c + i, t, F), energy[i], et);
}

void Correlate_Demeaned(const float* c, const float* t, int F, int lags, float* cc)
{
    if (F < 1) return;
    double mt = 0.0;
    for (int j = 0; j < F; ++j) mt += t[j];
    mt /= F;
    double syy = 0.0;
    for (int j = 0; j < F; ++j) syy += (t[j] - mt) * (t[j] - mt);
    for (int i = 0; i < lags; ++i) {
        const float* ci = c + i;
        double mc = 0.0;
        for (int j = 0; j < F; ++j) mc += ci[j];
        mc /= F;
        double sxy = 0.0, sxx = 0.0;
        for (int j = 0; j < F; ++j) {
            const double d = ci[j] - mc;
            sxy += d * (t[j] - mt);
            sxx += d * d;
        }
        cc[i] = Normalised_CC(sxy, sxx, syy);
    }
}

bool Chunk_Correlator::Prepare(int N, int F)
{
    n_ = f_ = 0;
    recomputed_ = 0;
    if (N < 4 || N > (1 << 26) || (N & (N - 1)) != 0 || F < 1 || F > N) return false;
    if (!plan_.Prepare(N / 2)) return false;
    try {
        work_.assign(static_cast<std::size_t>(N), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    n_ = N;
    f_ = F;
    return true;
}

void Chunk_Correlator::Chunk_Spectrum(const float* x, int n, float* out)
{
    n = std::clamp(n, 0, n_);
    if (n > 0) std::memcpy(out, x, static_cast<std::size_t>(n) * sizeof(float));
    std::fill(out + n, out + n_, 0.0f);
    plan_.Real_Forward(out, out);
}

void Chunk_Correlator::Template_Spectrum(const float* t, float* out)
{
    Chunk_Spectrum(t, f_, out);
    // The inverse real transform returns N/2 times the samples, and the
    // correlation wants the conjugate of the template's spectrum.
    const float scale = 2.0f / static_cast<float>(n_);
    out[0] *= scale;
    out[1] *= scale;
    for (int k = 2; k < n_; k += 2) {
        out[k] *= scale;
        out[k + 1] *= -scale;
    }
}

void Chunk_Correlator::Correlate(const float* chunk_spectrum, const float* c, int n, const double* energy,
                                 double chunk_energy, const float* template_spectrum, const float* t, double template_energy, float* cc)
{
    const int lags = Lags();
    const int valid = std::clamp(n - f_ + 1, 0, lags);
    std::fill(cc + valid, cc + lags, 0.0f);
    if (valid == 0) return;

    float* w = work_.data();
    const float* a = chunk_spectrum;
    const float* b = template_spectrum;
    w[0] = a[0] * b[0];
    w[1] = a[1] * b[1];
#pragma omp simd
    for (int k = 2; k < n_; k += 2) {
        w[k] = a[k] * b[k] - a[k + 1] * b[k + 1];
        w[k + 1] = a[k] * b[k + 1] + a[k + 1] * b[k];
    }
    plan_.Real(w, -1);

    // Rounding of the transform is spread evenly over all lags; where a
    // window's own energy is too small to carry it, sum directly.
    const double eps = std::numeric_limits<float>::epsilon();
    const double rounding = kFft_Error_Factor * eps * std::sqrt(std::log2(static_cast<double>(n_))) *
                            std::sqrt(chunk_energy * template_energy / n_);
    const double floor_sq = (rounding / kCc_Tolerance) * (rounding / kCc_Tolerance);
#pragma omp simd
    for (int i = 0; i < valid; ++i) cc[i] = Normalised_CC(w[i], energy[i], template_energy);
    for (int i = 0; i < valid; ++i) {
        if (std::max(energy[i], 0.0) * template_energy + 1e-10 >= floor_sq) continue;
        cc[i] = Normalised_CC(Dot(c + i, t, f_), energy[i], template_energy);
        ++recomputed_;
    }
}
