#include "signal/resample_index.h"

#include <algorithm>
#include <vector>

void Resample_To(const float* src, float* dst, int n, int m)
{
    if (n <= 0 || m <= 0) return;
    // Positions i*n/m are kept as an exact integer ratio: with a float ratio,
    // day-long traces (millions of samples) would land on wrong samples.
    const long long nn = n, mm = m;
    if (m < n) {
        for (long long i = 0; i < mm; ++i) dst[i] = src[i * nn / mm];
        return;
    }
    dst[0] = src[0];
    for (long long i = 1; i < mm; ++i) {
        long long k = i * nn / mm;
        long long rest = i * nn - k * mm;
        if (rest == 0 || k + 1 >= nn) {
            dst[i] = src[k];
        } else {
            double f = static_cast<double>(rest) / static_cast<double>(mm);
            dst[i] = static_cast<float>(src[k] * (1 - f) + src[k + 1] * f);
        }
    }
    dst[m - 1] = src[n - 1];
}

void Resample_InPlace(float* x, int n, int m)
{
    if (m == n || n <= 0 || m <= 0) return;
    std::vector<float> out(static_cast<std::size_t>(m));
    Resample_To(x, out.data(), n, m);
    std::copy(out.begin(), out.end(), x);
}
