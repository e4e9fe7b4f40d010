// Engine behind the transforms and the correlator: a radix-4 Stockham complex
// FFT that works on separate real and imaginary arrays (so every butterfly is
// plain vector arithmetic) with twiddles computed once in double precision.
// Internal to the signal library; callers use signal/fft.h and
// signal/fft_correlate.h.
#pragma once

#include <cstddef>
#include <utility>

namespace fft_detail {

// Largest complex length a core accepts (2^27 values, 1 GiB of samples).
constexpr int kMax_Core_Size = 1 << 27;

// True when n is a power of two from 1 to kMax_Core_Size.
bool Is_Core_Size(long long n);

// A 64-byte aligned float array, zero-filled.
class Float_Buffer {
public:
    Float_Buffer() = default;
    ~Float_Buffer();
    Float_Buffer(const Float_Buffer&) = delete;
    Float_Buffer& operator=(const Float_Buffer&) = delete;
    Float_Buffer(Float_Buffer&& other) noexcept { Swap(other); }
    Float_Buffer& operator=(Float_Buffer&& other) noexcept
    {
        Swap(other);
        return *this;
    }

    // Makes room for n floats, all zero. Throws std::bad_alloc.
    void Resize(std::size_t n);
    float* Data() { return data_; }
    const float* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    void Swap(Float_Buffer& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }

    float* data_ = nullptr;
    std::size_t size_ = 0;
};

// Complex values as two arrays.
struct Split {
    float* re;
    float* im;
};

// Complex transforms of one length n (a power of two). "Forward" is the
// exponent −2πi·jk/n, "inverse" the exponent +2πi·jk/n; nothing is scaled.
// Split results live in the core's work arrays and stay valid until the next
// call. Not for concurrent use.
class Fft_Core {
public:
    Fft_Core() = default;
    // A moved-from core is empty.
    Fft_Core(Fft_Core&& other) noexcept { *this = std::move(other); }
    Fft_Core& operator=(Fft_Core&& other) noexcept;

    // Prepares for n complex values. Returns false (core left empty) when n is
    // not a core size or memory is short.
    bool Prepare(int n);
    int Size() const { return n_; }

    // Transforms n interleaved complex values from `in` to `out` (may be the
    // same array).
    void Interleaved(const float* in, float* out, bool inverse);

    // Forward transform of n interleaved values into a pair of work arrays.
    Split To_Split(const float* in);

    // A pair of work arrays a caller may fill as input of From_Split.
    Split Work();

    // Transforms `in` (Work() or a result of To_Split, overwritten) into n
    // interleaved values at `out`.
    void From_Split(Split in, float* out, bool inverse);

    // Real transforms of 2n samples with the packed spectrum layout of
    // FFT_Real: [X0, Xn, Re X1, Im X1, ..], exponent +2πi·jk/(2n).
    // Real_Forward: samples to packed spectrum; in may equal out.
    void Real_Forward(const float* in, float* out);
    // Real_Inverse: packed spectrum to n times the samples; in may equal out.
    void Real_Inverse(const float* in, float* out);

    // Turns the To_Split result z of 2n real samples (read as n complex
    // values) into their spectrum X_0..X_n (exponent −), times `scale`, in
    // re[0..n] and im[0..n].
    void Real_Spectrum(Split z, float* re, float* im, float scale);

    // Correlation step: z is the To_Split result of 2n real samples a; b_re and
    // b_im hold a spectrum from Real_Spectrum with scale 1/(4n) of samples b.
    // Rewrites z in place so that From_Split(z, out, true) gives the circular
    // correlation out[k] = sum_j a[(j+k) mod 2n]·b[j].
    void Correlation_Product(Split z, const float* b_re, const float* b_im);

private:
    struct Stage {
        int len;   // length of the sub-transforms this stage splits
        int s;     // stride: number of interleaved sub-transforms
        int tw;    // offset of the stage's twiddles in twiddle_
    };

    template <class Load, class Store>
    void Run(const Load& load, const Store& store, Split first, Split second);

    int n_ = 0;
    Stage stages_[16] = {};
    int stage_count_ = 0;
    Float_Buffer twiddle_;     // per stage: w1 re, w1 im, w2 re, w2 im, w3 re, w3 im
    Float_Buffer real_tw_;     // e^(−2πik/2n), k = 0..n/2: re then im
    Float_Buffer work_;        // four arrays of n floats: pair A, pair B
};

}  // namespace fft_detail
