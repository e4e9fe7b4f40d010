// Spectral resampling over all samples of a series, at any length, through
// power-of-two transforms.
#include <algorithm>
#include <complex>
#include <new>
#include <numbers>
#include <vector>

#include "signal/fft.h"
#include "signal/fft_core.h"

namespace {

using Complex = std::complex<float>;

constexpr long long kMax_Resample = 1LL << 26;

// Complex DFT of any length. Powers of two go straight to the core; other
// lengths use Bluestein's chirp: jk = (j² + k² − (k−j)²)/2 turns the DFT into
// a convolution, done with transforms of a power of two >= 2·len − 1.
class Any_Length_Dft {
public:
    // Throws std::bad_alloc.
    explicit Any_Length_Dft(int len) : len_(len)
    {
        if (fft_detail::Is_Core_Size(len)) {
            Make(len);
            return;
        }
        int p = 1;
        while (p < 2 * len - 1) p *= 2;
        Make(p);
        chirp_.resize(static_cast<std::size_t>(len));
        const long long period = 2LL * len;
        for (int j = 0; j < len; ++j) {
            // e^(iπ·j²/len); j² reduced first so the angle stays exact.
            long long jj = static_cast<long long>(j) * j % period;
            std::complex<double> c = std::polar(1.0, std::numbers::pi * static_cast<double>(jj) / len);
            chirp_[static_cast<std::size_t>(j)] = Complex(static_cast<float>(c.real()), static_cast<float>(c.imag()));
        }
        kernel_.assign(static_cast<std::size_t>(p), Complex());
        for (int j = 0; j < len; ++j) {
            kernel_[static_cast<std::size_t>(j)] = chirp_[static_cast<std::size_t>(j)];
            if (j > 0) kernel_[static_cast<std::size_t>(p - j)] = chirp_[static_cast<std::size_t>(j)];
        }
        core_.Interleaved(Floats(kernel_), Floats(kernel_), false);
        work_.resize(static_cast<std::size_t>(p));
    }

    // x[0..len−1] is replaced by its transform, exponent − or + (inverse).
    void Transform(Complex* x, bool inverse)
    {
        if (chirp_.empty()) {
            core_.Interleaved(reinterpret_cast<float*>(x), reinterpret_cast<float*>(x), inverse);
            return;
        }
        // The inverse is the conjugate of the forward transform of the conjugate.
        const std::size_t len = static_cast<std::size_t>(len_);
        for (std::size_t j = 0; j < len; ++j) {
            Complex v = inverse ? std::conj(x[j]) : x[j];
            work_[j] = v * std::conj(chirp_[j]);
        }
        std::fill(work_.begin() + static_cast<std::ptrdiff_t>(len), work_.end(), Complex());
        core_.Interleaved(Floats(work_), Floats(work_), false);
        const float scale = 1.0f / static_cast<float>(work_.size());
        for (std::size_t i = 0; i < work_.size(); ++i) work_[i] *= kernel_[i] * scale;
        core_.Interleaved(Floats(work_), Floats(work_), true);
        for (std::size_t k = 0; k < len; ++k) {
            Complex v = work_[k] * std::conj(chirp_[k]);
            x[k] = inverse ? std::conj(v) : v;
        }
    }

private:
    static float* Floats(std::vector<Complex>& v) { return reinterpret_cast<float*>(v.data()); }

    void Make(int n)
    {
        if (!core_.Prepare(n)) throw std::bad_alloc();
    }

    int len_;
    fft_detail::Fft_Core core_;
    std::vector<Complex> chirp_, kernel_, work_;
};

}  // namespace

int FFT_Resample_Length(int n, int a, int b)
{
    if (n < 1 || a < 1 || b < 1) return 0;
    using U = unsigned long long;
    const U len = (2 * static_cast<U>(n) * static_cast<U>(a) + static_cast<U>(b)) / (2 * static_cast<U>(b));
    if (len < 1 || len > static_cast<U>(kMax_Resample)) return 0;
    return static_cast<int>(len);
}

int FFT_Resample(float* x, int n, int a, int b)
{
    const int len = FFT_Resample_Length(n, a, b);
    if (len == 0 || len == n) return len;
    try {
        const std::size_t un = static_cast<std::size_t>(n), ul = static_cast<std::size_t>(len);
        std::vector<Complex> spec(x, x + n);
        Any_Length_Dft(n).Transform(spec.data(), false);
        // The one-sided spectrum, cut or padded with zeros; an even-length
        // Nyquist term stands for both ±n/2, so it doubles when it becomes an
        // inner term of a shorter series' Nyquist and halves when it becomes
        // two inner terms of a longer one.
        std::vector<Complex> out(ul);
        const std::size_t kept = std::min(un, ul);
        for (std::size_t k = 0; k <= kept / 2; ++k) out[k] = spec[k];
        if (kept % 2 == 0) out[kept / 2] *= len < n ? 2.0f : 0.5f;
        for (std::size_t k = 1; k <= (ul - 1) / 2; ++k) out[ul - k] = std::conj(out[k]);
        spec.clear();
        spec.shrink_to_fit();
        Any_Length_Dft(len).Transform(out.data(), true);
        for (std::size_t i = 0; i < ul; ++i) x[i] = out[i].real() / static_cast<float>(n);
        for (std::size_t i = ul; i < un; ++i) x[i] = 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return len;
}
