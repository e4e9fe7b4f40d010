// Miller's backward recurrence for I, normalised by the Neumann series at
// small |w| or by the Wronskian with K from Steed's fraction at large |w|;
// K by forward recurrence; the left half-plane by reflection.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numlib/core/nml_error.h"
#include "numlib/special/cbessel_core.h"

namespace nml::special {
namespace {

struct Sequence {
    const CbesselCell* cell;
    float xnu;
    int n;
    Cf* iv;
    Cf* kv;
    bool want_k;
    Cf w, rw;
    float az;
    int m;
    float sigma;
    int k0;  // index G = k0 + 1 carries the lowest order nu0
    float nu0;
    bool method_a;
    int c;   // start index of the backward recurrence
    int jn;  // Neumann terms left
    Cf ihat, r;
    float big_r;
    Cf lam;
    float lam_size;
    Cf k0_val, k0_der;
};

constexpr Cf kOne{1, 0};

float Pi(const CbesselCell& cell) { return cell.pi_hi + kPiLo; }

void Fill(Cf* x, int from, int n, Cf value)
{
    if (x == nullptr) return;
    for (int k = from; k < n; ++k) x[k] = value;
}

// K at the lowest order and its derivative from the fraction and its sum.
// False when exp(-Re w) underflows.
bool K_By_Fraction(Sequence& q)
{
    const CbesselCell& cell = *q.cell;
    if (cell.lntiny > -q.w.re) return false;
    const FractionResult cf = C3IS_cf(Times_I(q.w), q.nu0 - 0.5f, 1, cell.eps, true);
    const float two_pi_hi = 2 * cell.pi_hi, two_pi_lo = 2 * kPiLo;
    const float j = std::trunc(q.w.im / (2 * Pi(cell)));
    const float s = q.w.im - j * two_pi_hi - j * two_pi_lo;
    Cf h0 = nml_cplx_sqrt_f((Pi(cell) / 2) * q.rw);
    if (h0.re < 0) h0 = -h0;
    const float e = std::exp(-q.w.re);
    const Cf turn{static_cast<float>(std::cos(double{s})), -static_cast<float>(std::sin(double{s}))};
    q.k0_val = e * h0 * turn * cf.inv_s;
    q.k0_der = (Times_I(cf.f) - 0.5f * q.rw) * q.k0_val;
    return true;
}

// The index from which the backward recurrence starts; false when it lies
// beyond itmax.
bool Start_Index(Sequence& q)
{
    const CbesselCell& cell = *q.cell;
    const double limit = cell.itmax + 1.0;
    const double d = std::max({static_cast<double>(q.n) + 1, static_cast<double>(q.k0) + 3,
                               std::min(std::trunc(double{q.az}), limit)});
    const float bound = q.method_a ? 10 / cell.eps : std::sqrt(10 / cell.eps);
    Cf prev{0, 0};
    Cf p = kOne;
    double k = d;
    while (Norm1(p) <= bound) {
        if (k > cell.itmax) return false;
        const Cf next = prev - (2 * (q.xnu + static_cast<float>(k - 1))) * q.rw * p;
        prev = p;
        p = next;
        k += 1;
    }
    q.c = static_cast<int>(k);
    q.jn = (q.c - q.k0) / 2;
    if ((q.c - q.k0) % 2 == 0) q.c += 1;
    return true;
}

// Scales the running value and every member stored so far by sqtiny.
void Rescale(Sequence& q, int u, Cf& si, Cf& sk)
{
    const float sq = q.cell->sqtiny;
    q.ihat = sq * q.ihat;
    if (q.method_a) {
        si = sq * si;
        sk = sq * sk;
    }
    for (int j = std::max(u + 1, 1); j <= q.n; ++j) {
        Cf& x = q.iv[j - 1];
        if (Norm1(x) < sq) x = {0, 0};
        x = sq * x;
    }
}

// Unnormalised I from index c down to G, kept in the members it reaches;
// the Neumann sums for I and K alongside in method A.
void Backward(Sequence& q, Cf& si, Cf& sk, float& sc)
{
    const CbesselCell& cell = *q.cell;
    const int g_index = q.k0 + 1;
    const float nuc = q.xnu + static_cast<float>(q.c - 1);
    q.ihat = kOne;
    q.r = nuc * q.rw + (0.5f / (nuc + 1)) * q.w;
    si = kOne;
    sk = kOne;
    q.big_r = 1;
    sc = 1;
    const float t = std::min(1.0f, std::pow(q.az, q.nu0 + 1)) * cell.hugeeps;
    for (int u = q.c - 1; u >= g_index; --u) {
        const Cf a = (q.xnu + static_cast<float>(u)) * q.rw;
        const Cf b = a - q.rw;
        if (Norm1(q.ihat) > t) Rescale(q, u, si, sk);
        const Cf x = a + q.r;
        q.ihat = q.ihat * x;
        q.r = b + kOne / x;
        if (u >= 1 && u <= q.n) q.iv[u - 1] = q.ihat;
        if (q.method_a && (u - g_index) % 2 == 0) {
            const auto jn = static_cast<float>(q.jn);
            const float qq = q.nu0 + 2 * jn;
            const float p = jn - 1 + q.nu0;
            const float s = q.jn == 1 ? qq : qq * p / (jn * (qq - 2));
            q.big_r = -q.big_r / s;
            si = si + q.big_r * q.ihat;
            if (q.want_k && u >= g_index + 2) {
                sc = (jn - q.nu0) * sc / ((q.nu0 + p) * s);
                sk = sk + sc * q.ihat;
            }
            q.jn -= 1;
        }
    }
    if (q.ihat.re == 0) q.ihat.re = cell.eps;
}

// Normalisation by the Neumann series, and K at nu0 from the same sums;
// false when gamma(1 + nu0)*(2/w)^nu0 underflows.
bool Neumann(Sequence& q, Cf si, Cf sk, float sc)
{
    const CbesselCell& cell = *q.cell;
    const Cf n_term = Gamma_Fraction(cell, q.nu0) + nml_cplx_log_f(2 * q.rw);
    const Cf lg = q.nu0 * n_term;
    if (lg.re < cell.lntiny) return false;
    const Cf e = nml_cplx_exp_f(lg);
    q.lam = Cf{q.big_r, 0} / (e * si);
    if (!q.want_k) return true;
    const Cf v = ((q.nu0 + 2) / (1 - q.nu0)) * (e * e);
    const float s = Pi(cell) * q.nu0;
    const float a = -(Pi(cell) / 2) * s * Sine_Fraction(cell, s * s);
    // sinh(lg) = -i sin(i lg), accurate also for small lg.
    const Cf sinh_lg = Times_I(-nml_cplx_sin_f(Times_I(lg)));
    const Cf x = q.nu0 == 0 ? n_term : a + e * sinh_lg / q.nu0;
    const Cf li = q.lam * q.ihat;
    q.k0_val = (1 / sc) * (q.lam * v * sk) + li * x;
    if (Norm1(q.r) < 30 || q.az < 0.5f) {
        q.k0_der = q.r * q.k0_val - q.rw / li;
    } else {
        const FractionResult cf = C3IS_cf(Times_I(q.w), q.nu0 - 0.5f, 1, cell.eps, false);
        q.k0_der = (Times_I(cf.f) - 0.5f * q.rw) * q.k0_val;
    }
    return true;
}

// Normalises the stored members, recurs K forward and reflects; returns
// the number of members not computed.
int Final_Pass(Sequence& q)
{
    const CbesselCell& cell = *q.cell;
    const float pi = Pi(cell);
    const double angle = double{pi * q.nu0 * q.sigma};
    Cf theta{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    Cf k = q.k0_val, kd = q.k0_der;
    Cf v_prev{0, 0};
    const float overflow = std::min(q.az, 1.0f) * cell.hugeeps;
    int left = q.n;
    for (int u = q.k0 + 1; u <= q.n; ++u) {
        const Cf v = (q.xnu + static_cast<float>(u - 1)) * q.rw;
        Cf h{0, 0};
        if (u >= 1) {
            h = q.lam_size * (q.lam * q.iv[u - 1]);
            if (Norm1(h) < cell.tinyeps) break;
            q.iv[u - 1] = theta * h;
        }
        if (q.want_k) {
            if (u > q.k0 + 1) {
                const Cf k_new = v_prev * k - kd;
                if (Norm1(k_new) > overflow) break;
                kd = -(k + v * k_new);
                k = k_new;
            }
            if (u >= 1) {
                if (q.m == 1) {
                    q.kv[u - 1] = k;
                } else {
                    const Cf qk = Norm1(k) > cell.tinyeps ? nml_cplx_conj_f(theta) * k : Cf{0, 0};
                    q.kv[u - 1] = qk - Times_I((pi * q.sigma) * h);
                }
            }
        }
        left = std::min(left, q.n - u);
        theta = static_cast<float>(q.m) * theta;
        v_prev = v;
    }
    return left;
}

// Everything after the checks; returns the count of members left
// uncomputed, -1 when none was computed.
int Compute(Sequence& q)
{
    const CbesselCell& cell = *q.cell;
    q.rw = kOne / q.w;
    const double shift = std::trunc(double{q.xnu} + 0.4999);
    if (shift > cell.itmax) return -1;
    q.k0 = -std::max(static_cast<int>(shift), 0);
    if (q.az < 0.001f && (q.xnu + static_cast<float>(q.k0)) * std::log(q.az) > 2) q.k0 += 1;
    if (q.k0 > 0) return -1;
    q.nu0 = q.xnu + static_cast<float>(q.k0);
    q.method_a = q.az < 3 || (std::fabs(q.w.re) < 2 && std::fabs(q.w.im) < 20);
    if (!q.method_a && !K_By_Fraction(q)) return -1;
    if (!Start_Index(q)) return -1;
    Cf si, sk;
    float sc;
    Backward(q, si, sk, sc);
    if (q.method_a) {
        if (!Neumann(q, si, sk, sc)) return -1;
    } else {
        q.lam = q.rw / ((q.r * q.k0_val - q.k0_der) * q.ihat);
    }
    q.lam_size = Norm1(q.lam);
    q.lam = q.lam / q.lam_size;
    const int left = Final_Pass(q);
    return left == q.n ? -1 : left;
}

// I and K at z = 0, their limits along the positive real axis.
void At_Zero(const Sequence& q)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (int k = 0; k < q.n; ++k) {
        const float order = q.xnu + static_cast<float>(k);
        q.iv[k] = {order == 0 ? 1.0f : order > 0 ? 0.0f : inf, 0};
        if (q.want_k) q.kv[k] = {inf, 0};
    }
}

void Run(const Cf& z, float xnu, int n, Cf* ivals, Cf* kvals, bool want_k)
{
    const CbesselCell* cell = Cbessel_Cell();
    if (cell == nullptr) return;
    if (n <= 0) {
        nml_err_param_int(1, n);
        nml_err_post(NML_TERMINAL, 14000);
        return;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (std::isnan(xnu) || std::isnan(z.re) || std::isnan(z.im)) {
        Fill(ivals, 0, n, {nan, nan});
        if (want_k) Fill(kvals, 0, n, {nan, nan});
        return;
    }
    if (want_k) Fill(kvals, 0, n, {nan, nan});
    if (xnu <= -0.5f) {
        nml_err_param_float(1, xnu);
        nml_err_post(NML_TERMINAL, 14001);
        Fill(ivals, 0, n, {cell->huge, 0});
        return;
    }
    Sequence q{};
    q.cell = cell;
    q.xnu = xnu;
    q.n = n;
    q.iv = ivals;
    q.kv = want_k ? kvals : nullptr;
    q.want_k = want_k;
    const bool reflect = z.re < 0 || (z.re == 0 && z.im < 0);
    q.m = reflect ? -1 : 1;
    q.sigma = reflect ? (z.im < 0 ? -1.0f : 1.0f) : 0.0f;
    q.w = reflect ? -z : z;
    q.az = nml_cplx_abs_f(q.w);
    if (q.az > 1 / cell->sqtiny) {
        nml_err_param_complex_f(1, q.w.re, q.w.im);
        nml_err_param_float(1, 1 / cell->sqtiny);
        nml_err_post(NML_TERMINAL, 14002);
        Fill(ivals, 0, n, {cell->huge, 0});
        return;
    }
    if (q.az == 0) {
        At_Zero(q);
        return;
    }
    const int left = q.az < cell->eps ? C3IS_small(z, xnu, n, ivals, q.kv, *cell) : Compute(q);
    if (left != 0) {
        // Members beyond the last computed one would hold unnormalised values.
        Fill(ivals, left < 0 ? 0 : n - left, n, {nan, nan});
        if (want_k) Fill(kvals, left < 0 ? 0 : n - left, n, {nan, nan});
    }
    if (left < 0) {
        nml_err_post(NML_WARNING, 14003);
    } else if (left > 0) {
        nml_err_param_int(1, n - left);
        nml_err_post(NML_FATAL, 14004);
    }
}

}  // namespace

void C3IS(const Cf* z, const float* xnu, const int* n, Cf* ivals, Cf* kvals, bool want_k)
{
    nml_err_push_name("C3IS ");
    Run(*z, *xnu, *n, ivals, kvals, want_k);
    nml_err_pop_name("C3IS ");
}

}  // namespace nml::special
