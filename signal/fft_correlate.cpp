#include "signal/fft_correlate.h"

#include <cstring>
#include <new>

namespace {

// Largest transform length of a correlation (real samples).
constexpr long long kMax_Correlation = 1LL << 26;

// Short transforms cost next to nothing; a floor keeps them off the tiny-size paths.
constexpr long long kMin_Correlation = 128;

}  // namespace

FFT_Correlator& FFT_Correlator::operator=(FFT_Correlator&& other) noexcept
{
    n_ = std::exchange(other.n_, 0);
    template_ = std::exchange(other.template_, 0);
    padded_ = std::exchange(other.padded_, 0);
    core_ = std::move(other.core_);
    pad_ = std::move(other.pad_);
    result_ = std::move(other.result_);
    spectrum_ = std::move(other.spectrum_);
    return *this;
}

bool FFT_Correlator::Prepare(int max_a, int max_b)
{
    n_ = template_ = padded_ = 0;
    if (max_a < 1 || max_b < 1) return false;
    const long long need = static_cast<long long>(max_a) + max_b - 1;
    long long n = kMin_Correlation;
    while (n < need) n *= 2;
    if (n > kMax_Correlation) return false;
    const int size = static_cast<int>(n);
    const std::size_t un = static_cast<std::size_t>(size);
    if (!core_.Prepare(size / 2)) return false;
    try {
        pad_.Resize(un);
        result_.Resize(un);
        spectrum_.Resize(2 * (un / 2 + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    n_ = size;
    return true;
}

bool FFT_Correlator::Set_Template(const float* b, int nb)
{
    template_ = 0;
    if (n_ == 0 || nb < 1 || nb > n_) return false;
    std::memcpy(pad_.Data(), b, static_cast<std::size_t>(nb) * sizeof(float));
    if (padded_ > nb) std::memset(pad_.Data() + nb, 0, static_cast<std::size_t>(padded_ - nb) * sizeof(float));
    padded_ = nb;
    const int h = n_ / 2;
    float* re = spectrum_.Data();
    core_.Real_Spectrum(core_.To_Split(pad_.Data()), re, re + h + 1, 1.0f / (4.0f * static_cast<float>(h)));
    template_ = nb;
    return true;
}

void FFT_Correlator::Circular(const float* a, int na)
{
    const float* in = a;
    if (na < n_) {
        std::memcpy(pad_.Data(), a, static_cast<std::size_t>(na) * sizeof(float));
        if (padded_ > na)
            std::memset(pad_.Data() + na, 0, static_cast<std::size_t>(padded_ - na) * sizeof(float));
        padded_ = na;
        in = pad_.Data();
    }
    const int h = n_ / 2;
    const float* re = spectrum_.Data();
    fft_detail::Split z = core_.To_Split(in);
    core_.Correlation_Product(z, re, re + h + 1);
    core_.From_Split(z, result_.Data(), true);
}

bool FFT_Correlator::Correlate(const float* a, int na, float* out)
{
    if (template_ == 0 || na < 1) return false;
    const int len = na + template_ - 1;
    if (len > n_) return false;
    Circular(a, na);
    const float* r = result_.Data();
    std::memcpy(out, r, static_cast<std::size_t>(na) * sizeof(float));
    // Lag −m sits at r[N − m]; it goes to out[len − m].
    std::memcpy(out + na, r + n_ - (template_ - 1), static_cast<std::size_t>(template_ - 1) * sizeof(float));
    return true;
}

bool FFT_Correlator::Correlate_Lags(const float* a, int na, int count, float* out)
{
    if (template_ == 0 || na < 1 || na > n_ || count < 0) return false;
    if (static_cast<long long>(count) + template_ - 1 > n_) return false;
    if (count == 0) return true;
    Circular(a, na);
    std::memcpy(out, result_.Data(), static_cast<std::size_t>(count) * sizeof(float));
    return true;
}

bool FFT_Correlate(const float* a, const float* b, int n, float* out)
{
    if (n < 1 || n > (1 << 25)) return false;
    if (n == 1) {
        out[0] = a[0] * b[0];
        return true;
    }
    FFT_Correlator correlator;
    return correlator.Prepare(n, n) && correlator.Set_Template(b, n) && correlator.Correlate(a, n, out);
}
