#include "signal/fft.h"

#include <array>
#include <bit>
#include <vector>

#include "signal/fft_core.h"

FFT_Plan::FFT_Plan() = default;
FFT_Plan::~FFT_Plan() = default;
FFT_Plan::FFT_Plan(FFT_Plan&&) noexcept = default;
FFT_Plan& FFT_Plan::operator=(FFT_Plan&&) noexcept = default;

bool FFT_Plan::Prepare(int n)
{
    if (!core_) core_ = std::make_unique<fft_detail::Fft_Core>();
    return core_->Prepare(n);
}

int FFT_Plan::Size() const { return core_ ? core_->Size() : 0; }

void FFT_Plan::Complex(float* data, int sign)
{
    if (Size() > 0) core_->Interleaved(data, data, sign == 1);
}

void FFT_Plan::Real(float* data, int sign)
{
    if (Size() == 0) return;
    if (sign == 1)
        core_->Real_Forward(data, data);
    else
        core_->Real_Inverse(data, data);
}

void FFT_Plan::Real_Forward(const float* in, float* out)
{
    if (Size() > 0) core_->Real_Forward(in, out);
}

namespace {

// One plan per length and thread, made on first use.
FFT_Plan* Plan_For(int n)
{
    if (!fft_detail::Is_Core_Size(n)) return nullptr;
    thread_local std::array<std::unique_ptr<FFT_Plan>, 32> plans;
    auto& slot = plans[std::countr_zero(static_cast<unsigned>(n))];
    if (!slot) {
        auto plan = std::make_unique<FFT_Plan>();
        if (!plan->Prepare(n)) return nullptr;
        slot = std::move(plan);
    }
    return slot.get();
}

}  // namespace

bool FFT_Complex(float* data, int n, int sign)
{
    FFT_Plan* plan = Plan_For(n);
    if (!plan) return false;
    plan->Complex(data, sign);
    return true;
}

bool FFT_Real(float* data, int n, int sign)
{
    FFT_Plan* plan = Plan_For(n);
    if (!plan) return false;
    plan->Real(data, sign);
    return true;
}

bool FFT_TwoReal(const float* a, const float* b, float* fa, float* fb, int n)
{
    FFT_Plan* plan = Plan_For(n);
    if (!plan) return false;
    // F = FFT(a + i·b); then A_k = (F_k + conj F_n−k)/2, B_k = (F_k − conj F_n−k)/2i.
    for (int j = 0; j < n; ++j) {
        fa[2 * j] = a[j];
        fa[2 * j + 1] = b[j];
    }
    plan->Complex(fa, 1);
    fb[0] = fa[1];
    fa[1] = fb[1] = 0;
    for (int k = 1; k <= n / 2; ++k) {
        const int m = n - k;
        float fkr = fa[2 * k], fki = fa[2 * k + 1], fmr = fa[2 * m], fmi = fa[2 * m + 1];
        float rep = 0.5f * (fkr + fmr), rem = 0.5f * (fkr - fmr);
        float aip = 0.5f * (fki + fmi), aim = 0.5f * (fki - fmi);
        fa[2 * k] = rep;
        fa[2 * k + 1] = aim;
        fa[2 * m] = rep;
        fa[2 * m + 1] = -aim;
        fb[2 * k] = aip;
        fb[2 * k + 1] = -rem;
        fb[2 * m] = aip;
        fb[2 * m + 1] = rem;
    }
    return true;
}
