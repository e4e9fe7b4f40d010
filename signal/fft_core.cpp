#include "signal/fft_core.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>

namespace fft_detail {

namespace {

// Four floats handled by one SSE register (two halves of one on other
// targets); GCC's vector extension keeps the code free of intrinsics.
typedef float V4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

// Two-vector lane shuffle; gcc and clang spell it differently.
#if defined(__clang__)
#define SHUFFLE2(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define SHUFFLE2(a, b, ...) __builtin_shuffle(a, b, I4{__VA_ARGS__})
#endif

inline V4 Ld(const float* p)
{
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void St(float* p, V4 v) { std::memcpy(p, &v, sizeof v); }

inline V4 Splat(float x) { return V4{x, x, x, x}; }

inline V4 Reverse(V4 v) { return SHUFFLE2(v, v, 3, 2, 1, 0); }

// Below this length the transform runs in double precision without vectors.
constexpr int kVector_Min = 64;

// cos and sin of 2π·k/N, exact at the quarter turns.
void Unit(long long k, long long big_n, double& c, double& s)
{
    k %= big_n;
    if (k < 0) k += big_n;
    long long q = 4 * k / big_n;
    long long r = 4 * k - q * big_n;
    double a = (std::numbers::pi / 2) * static_cast<double>(r) / static_cast<double>(big_n);
    double c0 = std::cos(a), s0 = std::sin(a);
    switch (q) {
    case 0: c = c0; s = s0; break;
    case 1: c = -s0; s = c0; break;
    case 2: c = -c0; s = -s0; break;
    default: c = s0; s = -c0; break;
    }
}

// Plain radix-2 transform for the short lengths.
void Small_Fft(std::complex<double>* x, int n, bool inverse)
{
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (int len = 2; len <= n; len <<= 1) {
        for (int k = 0; k < len / 2; ++k) {
            double c, s;
            Unit(k, len, c, s);
            std::complex<double> w(c, inverse ? s : -s);
            for (int i = k; i < n; i += len) {
                std::complex<double> u = x[i], v = x[i + len / 2] * w;
                x[i] = u + v;
                x[i + len / 2] = u - v;
            }
        }
    }
}

// A short transform from any source to any destination.
template <class Get, class Put>
void Small_Transform(int n, bool inverse, const Get& get, const Put& put)
{
    std::complex<double> x[kVector_Min];
    for (int i = 0; i < n; ++i) x[i] = get(i);
    Small_Fft(x, n, inverse);
    for (int i = 0; i < n; ++i) put(i, x[i]);
}

// Writes value i to interleaved floats.
struct Put_Interleaved {
    float* out;
    void operator()(int i, std::complex<double> v) const
    {
        out[2 * i] = static_cast<float>(v.real());
        out[2 * i + 1] = static_cast<float>(v.imag());
    }
};

// Loads four complex values at index i from interleaved floats; Swap trades
// real and imaginary parts, which with the matching store turns the forward
// transform into the inverse one.
template <bool Swap>
struct Load_Interleaved {
    const float* p;
    void operator()(int i, V4& re, V4& im) const
    {
        V4 lo = Ld(p + 2 * i), hi = Ld(p + 2 * i + 4);
        V4 even = SHUFFLE2(lo, hi, 0, 2, 4, 6);
        V4 odd = SHUFFLE2(lo, hi, 1, 3, 5, 7);
        re = Swap ? odd : even;
        im = Swap ? even : odd;
    }
};

struct Load_Split {
    const float* re;
    const float* im;
    void operator()(int i, V4& r, V4& m) const
    {
        r = Ld(re + i);
        m = Ld(im + i);
    }
};

template <bool Swap>
struct Store_Interleaved {
    float* p;
    void operator()(int i, V4 re, V4 im) const
    {
        if (Swap) std::swap(re, im);
        St(p + 2 * i, SHUFFLE2(re, im, 0, 4, 1, 5));
        St(p + 2 * i + 4, SHUFFLE2(re, im, 2, 6, 3, 7));
    }
};

struct Store_Split {
    float* re;
    float* im;
    void operator()(int i, V4 r, V4 m) const
    {
        St(re + i, r);
        St(im + i, m);
    }
};

// Forward radix-4 butterfly without twiddles.
inline void Radix4(V4 ar, V4 ai, V4 br, V4 bi, V4 cr, V4 ci, V4 dr, V4 di, V4* yr, V4* yi)
{
    V4 apcr = ar + cr, apci = ai + ci, amcr = ar - cr, amci = ai - ci;
    V4 bpdr = br + dr, bpdi = bi + di, bmdr = br - dr, bmdi = bi - di;
    yr[0] = apcr + bpdr;
    yi[0] = apci + bpdi;
    yr[1] = amcr + bmdi;
    yi[1] = amci - bmdr;
    yr[2] = apcr - bpdr;
    yi[2] = apci - bpdi;
    yr[3] = amcr - bmdi;
    yi[3] = amci + bmdr;
}

inline void Rotate(V4& re, V4& im, V4 wr, V4 wi)
{
    V4 r = re * wr - im * wi;
    im = re * wi + im * wr;
    re = r;
}

// Stores four vectors as rows of a 4x4 block, transposed: out[4t + j] = v[j][t].
inline void Store_Transposed(float* out, const V4* v)
{
    V4 t0 = SHUFFLE2(v[0], v[1], 0, 4, 1, 5);
    V4 t1 = SHUFFLE2(v[0], v[1], 2, 6, 3, 7);
    V4 t2 = SHUFFLE2(v[2], v[3], 0, 4, 1, 5);
    V4 t3 = SHUFFLE2(v[2], v[3], 2, 6, 3, 7);
    St(out, SHUFFLE2(t0, t2, 0, 1, 4, 5));
    St(out + 4, SHUFFLE2(t0, t2, 2, 3, 6, 7));
    St(out + 8, SHUFFLE2(t1, t3, 0, 1, 4, 5));
    St(out + 12, SHUFFLE2(t1, t3, 2, 3, 6, 7));
}

// First stage (stride 1): vectors run along the butterfly index p, so the
// four outputs of a butterfly are neighbours and go out through a transpose.
template <class Load>
void First_Stage(const Load& load, Split y, int n, const float* tw)
{
    const int m = n / 4;
    for (int p = 0; p < m; p += 4) {
        V4 ar, ai, br, bi, cr, ci, dr, di;
        load(p, ar, ai);
        load(p + m, br, bi);
        load(p + 2 * m, cr, ci);
        load(p + 3 * m, dr, di);
        V4 yr[4], yi[4];
        Radix4(ar, ai, br, bi, cr, ci, dr, di, yr, yi);
        Rotate(yr[1], yi[1], Ld(tw + p), Ld(tw + m + p));
        Rotate(yr[2], yi[2], Ld(tw + 2 * m + p), Ld(tw + 3 * m + p));
        Rotate(yr[3], yi[3], Ld(tw + 4 * m + p), Ld(tw + 5 * m + p));
        Store_Transposed(y.re + 4 * p, yr);
        Store_Transposed(y.im + 4 * p, yi);
    }
}

// Loads, stores and twiddle products for a vector type W of any width.
template <class W>
__attribute__((always_inline)) inline void Ld_Of(W& v, const float* p)
{
    std::memcpy(&v, p, sizeof v);
}

template <class W>
__attribute__((always_inline)) inline void St_Of(float* p, const W& v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class W>
__attribute__((always_inline)) inline void Rotate_Of(W& re, W& im, float wr, float wi)
{
    W r = re * wr - im * wi;
    im = re * wi + im * wr;
    re = r;
}

// Middle stage (stride s >= 4): vectors of W run along the sub-transform
// index q (W's width must divide s), one set of twiddles per butterfly index p.
template <class W>
__attribute__((always_inline)) inline void Mid_Stage_Of(Split x, Split y, int len, int s, const float* tw)
{
    constexpr int w = sizeof(W) / sizeof(float);
    const int m = len / 4;
    const int sm = s * m;
    for (int p = 0; p < m; ++p) {
        const float w1r = tw[p], w1i = tw[m + p], w2r = tw[2 * m + p], w2i = tw[3 * m + p];
        const float w3r = tw[4 * m + p], w3i = tw[5 * m + p];
        const float* xr = x.re + s * p;
        const float* xi = x.im + s * p;
        float* yr = y.re + 4 * s * p;
        float* yi = y.im + 4 * s * p;
        for (int q = 0; q < s; q += w) {
            W ar, ai, br, bi, cr, ci, dr, di;
            Ld_Of(ar, xr + q);
            Ld_Of(ai, xi + q);
            Ld_Of(br, xr + q + sm);
            Ld_Of(bi, xi + q + sm);
            Ld_Of(cr, xr + q + 2 * sm);
            Ld_Of(ci, xi + q + 2 * sm);
            Ld_Of(dr, xr + q + 3 * sm);
            Ld_Of(di, xi + q + 3 * sm);
            W apcr = ar + cr, apci = ai + ci, amcr = ar - cr, amci = ai - ci;
            W bpdr = br + dr, bpdi = bi + di, bmdr = br - dr, bmdi = bi - di;
            W y1r = amcr + bmdi, y1i = amci - bmdr, y2r = apcr - bpdr, y2i = apci - bpdi;
            W y3r = amcr - bmdi, y3i = amci + bmdr;
            Rotate_Of(y1r, y1i, w1r, w1i);
            Rotate_Of(y2r, y2i, w2r, w2i);
            Rotate_Of(y3r, y3i, w3r, w3i);
            St_Of(yr + q, apcr + bpdr);
            St_Of(yi + q, apci + bpdi);
            St_Of(yr + q + s, y1r);
            St_Of(yi + q + s, y1i);
            St_Of(yr + q + 2 * s, y2r);
            St_Of(yi + q + 2 * s, y2i);
            St_Of(yr + q + 3 * s, y3r);
            St_Of(yi + q + 3 * s, y3i);
        }
    }
}

typedef float V8 __attribute__((vector_size(32)));

// Strides of 8 and more take eight floats at a time; on x86-64 processors
// with AVX2 the loader picks the clone that keeps them in one register (the
// middle stages are most of the work).
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void Mid_Stage_Wide(Split x, Split y, int len, int s, const float* tw)
{
    Mid_Stage_Of<V8>(x, y, len, s, tw);
}

void Mid_Stage(Split x, Split y, int len, int s, const float* tw)
{
    if (s % 8 == 0)
        Mid_Stage_Wide(x, y, len, s, tw);
    else
        Mid_Stage_Of<V4>(x, y, len, s, tw);
}

// Last stage when the length is a power of four: sub-transforms of 4.
template <class Store>
void Last_Radix4(Split x, const Store& store, int s)
{
    for (int q = 0; q < s; q += 4) {
        V4 yr[4], yi[4];
        Radix4(Ld(x.re + q), Ld(x.im + q), Ld(x.re + q + s), Ld(x.im + q + s), Ld(x.re + q + 2 * s),
               Ld(x.im + q + 2 * s), Ld(x.re + q + 3 * s), Ld(x.im + q + 3 * s), yr, yi);
        for (int j = 0; j < 4; ++j) store(q + j * s, yr[j], yi[j]);
    }
}

// Last stage otherwise: sub-transforms of 2.
template <class Store>
void Last_Radix2(Split x, const Store& store, int s)
{
    for (int q = 0; q < s; q += 4) {
        V4 ar = Ld(x.re + q), ai = Ld(x.im + q), br = Ld(x.re + q + s), bi = Ld(x.im + q + s);
        store(q, ar + br, ai + bi);
        store(q + s, ar - br, ai - bi);
    }
}

}  // namespace

bool Is_Core_Size(long long n) { return n >= 1 && n <= kMax_Core_Size && (n & (n - 1)) == 0; }

Float_Buffer::~Float_Buffer()
{
    if (data_) ::operator delete[](data_, std::align_val_t{64});
}

void Float_Buffer::Resize(std::size_t n)
{
    if (n != size_) {
        float* fresh = n ? static_cast<float*>(::operator new[](n * sizeof(float), std::align_val_t{64}))
                         : nullptr;
        if (data_) ::operator delete[](data_, std::align_val_t{64});
        data_ = fresh;
        size_ = n;
    }
    if (n) std::memset(data_, 0, n * sizeof(float));
}

Fft_Core& Fft_Core::operator=(Fft_Core&& other) noexcept
{
    n_ = std::exchange(other.n_, 0);
    stage_count_ = std::exchange(other.stage_count_, 0);
    std::copy(other.stages_, other.stages_ + 16, stages_);
    twiddle_ = std::move(other.twiddle_);
    real_tw_ = std::move(other.real_tw_);
    work_ = std::move(other.work_);
    return *this;
}

bool Fft_Core::Prepare(int n)
{
    if (n == n_ && n_ > 0) return true;
    n_ = 0;
    stage_count_ = 0;
    if (!Is_Core_Size(n)) return false;
    try {
        const std::size_t un = static_cast<std::size_t>(n);
        work_.Resize(4 * un);
        real_tw_.Resize(2 * (un / 2 + 1));
        float* rr = real_tw_.Data();
        float* ri = rr + un / 2 + 1;
        for (int k = 0; k <= n / 2; ++k) {
            double c, s;
            Unit(k, 2LL * n, c, s);
            rr[k] = static_cast<float>(c);
            ri[k] = static_cast<float>(-s);
        }
        if (n >= kVector_Min) {
            // Stage list: radix-4 while the sub-transforms are longer than 4,
            // then a last radix-4 or radix-2 stage.
            std::size_t tw_size = 0;
            int len = n, s = 1;
            while (len > 4) {
                stages_[stage_count_++] = Stage{len, s, static_cast<int>(tw_size)};
                tw_size += 6 * static_cast<std::size_t>(len / 4);
                len /= 4;
                s *= 4;
            }
            stages_[stage_count_++] = Stage{len, s, 0};
            twiddle_.Resize(tw_size);
            for (int i = 0; i + 1 < stage_count_; ++i) {
                const Stage& st = stages_[i];
                const int m = st.len / 4;
                float* tw = twiddle_.Data() + st.tw;
                for (int p = 0; p < m; ++p) {
                    for (int j = 1; j <= 3; ++j) {
                        double c, si;
                        Unit(static_cast<long long>(j) * p, st.len, c, si);
                        tw[(2 * j - 2) * m + p] = static_cast<float>(c);
                        tw[(2 * j - 1) * m + p] = static_cast<float>(-si);
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        stage_count_ = 0;
        return false;
    }
    n_ = n;
    return true;
}

template <class Load, class Store>
void Fft_Core::Run(const Load& load, const Store& store, Split first, Split second)
{
    First_Stage(load, first, n_, twiddle_.Data() + stages_[0].tw);
    Split cur = first, other = second;
    for (int i = 1; i + 1 < stage_count_; ++i) {
        Mid_Stage(cur, other, stages_[i].len, stages_[i].s, twiddle_.Data() + stages_[i].tw);
        std::swap(cur, other);
    }
    const Stage& last = stages_[stage_count_ - 1];
    if (last.len == 4)
        Last_Radix4(cur, store, last.s);
    else
        Last_Radix2(cur, store, last.s);
}

Split Fft_Core::Work() { return Split{work_.Data(), work_.Data() + n_}; }

void Fft_Core::Interleaved(const float* in, float* out, bool inverse)
{
    if (n_ < kVector_Min) {
        auto get = [in](int i) { return std::complex<double>(in[2 * i], in[2 * i + 1]); };
        Small_Transform(n_, inverse, get, Put_Interleaved{out});
        return;
    }
    Split a = Work(), b{work_.Data() + 2 * n_, work_.Data() + 3 * n_};
    if (inverse)
        Run(Load_Interleaved<true>{in}, Store_Interleaved<true>{out}, a, b);
    else
        Run(Load_Interleaved<false>{in}, Store_Interleaved<false>{out}, a, b);
}

Split Fft_Core::To_Split(const float* in)
{
    Split a = Work(), b{work_.Data() + 2 * n_, work_.Data() + 3 * n_};
    if (n_ < kVector_Min) {
        auto get = [in](int i) { return std::complex<double>(in[2 * i], in[2 * i + 1]); };
        auto put = [a](int i, std::complex<double> v) {
            a.re[i] = static_cast<float>(v.real());
            a.im[i] = static_cast<float>(v.imag());
        };
        Small_Transform(n_, false, get, put);
        return a;
    }
    // Stage i writes the first pair when i is even.
    Split result = (stage_count_ - 1) % 2 == 0 ? a : b;
    Run(Load_Interleaved<false>{in}, Store_Split{result.re, result.im}, a, b);
    return result;
}

void Fft_Core::From_Split(Split in, float* out, bool inverse)
{
    if (n_ < kVector_Min) {
        auto get = [in](int i) { return std::complex<double>(in.re[i], in.im[i]); };
        Small_Transform(n_, inverse, get, Put_Interleaved{out});
        return;
    }
    Split a = Work(), b{work_.Data() + 2 * n_, work_.Data() + 3 * n_};
    // The first stage must not write over its own input.
    bool in_a = in.re == a.re || in.re == a.im;
    Split first = in_a ? b : a, second = in_a ? a : b;
    if (inverse)
        Run(Load_Split{in.im, in.re}, Store_Interleaved<true>{out}, first, second);
    else
        Run(Load_Split{in.re, in.im}, Store_Interleaved<false>{out}, first, second);
}

// The real transforms split the spectrum Z of the samples read as complex
// values z_j = x_2j + i·x_2j+1 into the spectra E of the even and O of the odd
// samples: E_k = (Z_k + conj Z_n−k)/2, O_k = (Z_k − conj Z_n−k)/2i, and
// X_k = E_k + W^k·O_k with W = e^(−2πi/2n). Each step handles k and m = n−k
// together, four pairs at a time and the rest one by one; the helpers leave
// out the halves, which the callers fold into their scale.

namespace {

// X_k and X_m, doubled, from Z_k = (ar, ai), Z_m = (br, bi) and W^k = (wr, wi).
template <class T>
inline void Unpack_Pair(T ar, T ai, T br, T bi, T wr, T wi, T* x)
{
    T er = ar + br, ei = ai - bi, or_ = ai + bi, oi = br - ar;
    T tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_;
    x[0] = er + tr;
    x[1] = ei + ti;
    x[2] = er - tr;
    x[3] = ti - ei;
}

// The reverse: Z_k and Z_m, doubled, from X_k = (xr, xi) and X_m = (yr, yi).
template <class T>
inline void Pack_Pair(T xr, T xi, T yr, T yi, T wr, T wi, T* z)
{
    T er = xr + yr, ei = xi - yi, dr = xr - yr, di = xi + yi;
    T or_ = dr * wr + di * wi, oi = di * wr - dr * wi;
    z[0] = er - oi;
    z[1] = ei + or_;
    z[2] = er + oi;
    z[3] = or_ - ei;
}

}  // namespace

void Fft_Core::Real_Forward(const float* in, float* out)
{
    const int n = n_, half = n / 2;
    Split z = To_Split(in);
    const float* wr = real_tw_.Data();
    const float* wi = wr + half + 1;
    const float zr0 = z.re[0], zi0 = z.im[0];
    out[0] = zr0 + zi0;
    out[1] = zr0 - zi0;
    // The packed layout has exponent +: the conjugates of X_k and X_m.
    const V4 h = Splat(0.5f);
    int k = 1;
    for (; k + 3 < half; k += 4) {
        const int m0 = n - k - 3;
        V4 x[4];
        Unpack_Pair(Ld(z.re + k), Ld(z.im + k), Reverse(Ld(z.re + m0)), Reverse(Ld(z.im + m0)), Ld(wr + k),
                    Ld(wi + k), x);
        Store_Interleaved<false>{out}(k, h * x[0], -h * x[1]);
        Store_Interleaved<false>{out}(m0, Reverse(h * x[2]), Reverse(-h * x[3]));
    }
    for (; k <= half; ++k) {
        const int m = n - k;
        float x[4];
        Unpack_Pair(z.re[k], z.im[k], z.re[m], z.im[m], wr[k], wi[k], x);
        out[2 * k] = 0.5f * x[0];
        out[2 * k + 1] = -0.5f * x[1];
        out[2 * m] = 0.5f * x[2];
        out[2 * m + 1] = -0.5f * x[3];
    }
}

void Fft_Core::Real_Inverse(const float* in, float* out)
{
    const int n = n_, half = n / 2;
    Split z = Work();
    const float* wr = real_tw_.Data();
    const float* wi = wr + half + 1;
    z.re[0] = 0.5f * (in[0] + in[1]);
    z.im[0] = 0.5f * (in[0] - in[1]);
    // Conjugates in (exponent +), halves out.
    const V4 h = Splat(0.5f);
    int k = 1;
    for (; k + 3 < half; k += 4) {
        const int m0 = n - k - 3;
        V4 xr, xi, yr, yi, r[4];
        Load_Interleaved<false>{in}(k, xr, xi);
        Load_Interleaved<false>{in}(m0, yr, yi);
        Pack_Pair(xr, -xi, Reverse(yr), -Reverse(yi), Ld(wr + k), Ld(wi + k), r);
        St(z.re + k, h * r[0]);
        St(z.im + k, h * r[1]);
        St(z.re + m0, Reverse(h * r[2]));
        St(z.im + m0, Reverse(h * r[3]));
    }
    for (; k <= half; ++k) {
        const int m = n - k;
        float r[4];
        Pack_Pair(in[2 * k], -in[2 * k + 1], in[2 * m], -in[2 * m + 1], wr[k], wi[k], r);
        z.re[k] = 0.5f * r[0];
        z.im[k] = 0.5f * r[1];
        z.re[m] = 0.5f * r[2];
        z.im[m] = 0.5f * r[3];
    }
    From_Split(z, out, true);
}

void Fft_Core::Real_Spectrum(Split z, float* re, float* im, float scale)
{
    const int n = n_, half = n / 2;
    const float* wr = real_tw_.Data();
    const float* wi = wr + half + 1;
    re[0] = scale * (z.re[0] + z.im[0]);
    im[0] = 0;
    re[n] = scale * (z.re[0] - z.im[0]);
    im[n] = 0;
    const float hs = 0.5f * scale;
    for (int k = 1; k <= half; ++k) {
        const int m = n - k;
        float x[4];
        Unpack_Pair(z.re[k], z.im[k], z.re[m], z.im[m], wr[k], wi[k], x);
        re[k] = hs * x[0];
        im[k] = hs * x[1];
        re[m] = hs * x[2];
        im[m] = hs * x[3];
    }
}

namespace {

// One step of the correlation product: Z_k, Z_m of a in, the values of the
// inverse transform's input out (both doubled).
template <class T>
inline void Product_Pair(T* z, T wr, T wi, T bkr, T bki, T bmr, T bmi)
{
    T a[4];
    Unpack_Pair(z[0], z[1], z[2], z[3], wr, wi, a);
    // Times the conjugate template spectrum.
    T xr = a[0] * bkr + a[1] * bki, xi = a[1] * bkr - a[0] * bki;
    T yr = a[2] * bmr + a[3] * bmi, yi = a[3] * bmr - a[2] * bmi;
    Pack_Pair(xr, xi, yr, yi, wr, wi, z);
}

}  // namespace

void Fft_Core::Correlation_Product(Split z, const float* b_re, const float* b_im)
{
    const int n = n_, half = n / 2;
    const float* wr = real_tw_.Data();
    const float* wi = wr + half + 1;
    {
        // X_0 and X_n are real; the factor 2 matches the doubled pairs below.
        float p0 = (z.re[0] + z.im[0]) * b_re[0], pn = (z.re[0] - z.im[0]) * b_re[n];
        z.re[0] = 2 * (p0 + pn);
        z.im[0] = 2 * (p0 - pn);
    }
    int k = 1;
    for (; k + 3 < half; k += 4) {
        const int m0 = n - k - 3;
        V4 v[4] = {Ld(z.re + k), Ld(z.im + k), Reverse(Ld(z.re + m0)), Reverse(Ld(z.im + m0))};
        Product_Pair(v, Ld(wr + k), Ld(wi + k), Ld(b_re + k), Ld(b_im + k), Reverse(Ld(b_re + m0)),
                     Reverse(Ld(b_im + m0)));
        St(z.re + k, v[0]);
        St(z.im + k, v[1]);
        St(z.re + m0, Reverse(v[2]));
        St(z.im + m0, Reverse(v[3]));
    }
    for (; k <= half; ++k) {
        const int m = n - k;
        float v[4] = {z.re[k], z.im[k], z.re[m], z.im[m]};
        Product_Pair(v, wr[k], wi[k], b_re[k], b_im[k], b_re[m], b_im[m]);
        z.re[k] = v[0];
        z.im[k] = v[1];
        z.re[m] = v[2];
        z.im[m] = v[3];
    }
}

}  // namespace fft_detail
