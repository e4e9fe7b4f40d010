#include "signal/iir_apply.h"

#include <cstddef>

namespace {

// Runs K consecutive sections over the series in one sweep. Each section
// reads the float its predecessor stored, exactly as if the sections ran one
// after the other over the whole series, but their recursions overlap in the
// pipeline and the state stays in registers.
template <int K, bool Backward>
void Run_Sections(float* data, std::ptrdiff_t n, const double* sn, const double* sd)
{
    double b0[K], b1[K], b2[K], a1[K], a2[K];
    double x1[K], x2[K], y1[K], y2[K];
    for (int k = 0; k < K; ++k) {
        b0[k] = sn[3 * k];
        b1[k] = sn[3 * k + 1];
        b2[k] = sn[3 * k + 2];
        a1[k] = sd[3 * k + 1];
        a2[k] = sd[3 * k + 2];
        x1[k] = x2[k] = y1[k] = y2[k] = 0.0;
    }
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        float* sample = Backward ? data + (n - 1 - i) : data + i;
        float value = *sample;
        for (int k = 0; k < K; ++k) {
            double x = value;
            double y = b0[k] * x + b1[k] * x1[k] + b2[k] * x2[k] - (a1[k] * y1[k] + a2[k] * y2[k]);
            y2[k] = y1[k];
            y1[k] = y;
            x2[k] = x1[k];
            x1[k] = x;
            value = static_cast<float>(y);
        }
        *sample = value;
    }
}

template <bool Backward>
void Run_All(float* data, std::ptrdiff_t n, const double* sn, const double* sd, int nsects)
{
    constexpr int kGroup = 4;  // sections per sweep: enough to hide the recursion latency
    int k = 0;
    for (; k + kGroup <= nsects; k += kGroup)
        Run_Sections<kGroup, Backward>(data, n, sn + 3 * k, sd + 3 * k);
    switch (nsects - k) {
    case 3:
        Run_Sections<3, Backward>(data, n, sn + 3 * k, sd + 3 * k);
        break;
    case 2:
        Run_Sections<2, Backward>(data, n, sn + 3 * k, sd + 3 * k);
        break;
    case 1:
        Run_Sections<1, Backward>(data, n, sn + 3 * k, sd + 3 * k);
        break;
    default:
        break;
    }
}

}  // namespace

void IIR_Apply(float* data, int n, int two_pass, const double* sn, const double* sd, int nsects)
{
    if (data == nullptr || sn == nullptr || sd == nullptr || n <= 0 || nsects <= 0) return;
    Run_All<false>(data, n, sn, sd, nsects);
    if (two_pass != 0) Run_All<true>(data, n, sn, sd, nsects);
}
