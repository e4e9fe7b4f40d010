// The real-polynomial variant of the Jenkins-Traub method: a lower bound on
// the moduli of the zeros, no-shift and fixed-shift stages, then
// variable-shift iterations on a real zero or a quadratic factor, with
// deflation after each zero or pair.
#include "numlib/linalg/rpoly.h"

#include "numlib/core/nml_machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nml::detail {
namespace {

constexpr int kSize = kRpolyMaxDegree + 1;
constexpr double kBase = 2.0;

struct Rpoly {
    double p[kSize], qp[kSize], k[kSize], qk[kSize], svk[kSize];
    int n = 0;
    int nn = 0;
    double sr = 0, si = 0, u = 0, v = 0, a = 0, b = 0, c = 0, d = 0;
    double a1 = 0, a3 = 0, a7 = 0, e = 0, f = 0, g = 0, h = 0;
    double szr = 0, szi = 0, lzr = 0, lzi = 0;
    double eta = 0, are = 0, mre = 0;

    void quadsd(int count, const double* poly, double* q, double* qa, double* qb) const
    {
        *qb = poly[0];
        q[0] = *qb;
        *qa = poly[1] - u * *qb;
        q[1] = *qa;
        for (int i = 2; i < count; ++i) {
            const double t = poly[i] - u * *qa - v * *qb;
            q[i] = t;
            *qb = *qa;
            *qa = t;
        }
    }

    int calcsc()
    {
        quadsd(n, k, qk, &c, &d);
        if (std::fabs(c) <= std::fabs(k[n - 1]) * 100.0 * eta && std::fabs(d) <= std::fabs(k[n - 2]) * 100.0 * eta)
            return 3;
        if (std::fabs(d) >= std::fabs(c)) {
            e = a / d;
            f = c / d;
            g = u * b;
            h = v * b;
            a3 = (a + g) * e + h * (b / d);
            a1 = b * f - a;
            a7 = (f + u) * a + h;
            return 2;
        }
        e = a / c;
        f = d / c;
        g = u * e;
        h = v * b;
        a3 = a * e + (h / c + g) * b;
        a1 = b - a * (d / c);
        a7 = a + g * d + h * f;
        return 1;
    }

    void nextk(int type)
    {
        if (type == 3) {
            k[0] = 0.0;
            k[1] = 0.0;
            for (int i = 2; i < n; ++i) k[i] = qk[i - 2];
            return;
        }
        const double temp = type == 1 ? b : a;
        if (std::fabs(a1) <= std::fabs(temp) * eta * 10.0) {
            k[0] = 0.0;
            k[1] = -a7 * qp[0];
            for (int i = 2; i < n; ++i) k[i] = a3 * qk[i - 2] - a7 * qp[i - 1];
            return;
        }
        a7 = a7 / a1;
        a3 = a3 / a1;
        k[0] = qp[0];
        k[1] = qp[1] - a7 * qp[0];
        for (int i = 2; i < n; ++i) k[i] = a3 * qk[i - 2] - a7 * qp[i - 1] + qp[i];
    }

    void newest(int type, double* uu, double* vv) const
    {
        if (type == 3) {
            *uu = 0.0;
            *vv = 0.0;
            return;
        }
        double a4, a5;
        if (type == 2) {
            a4 = (a + g) * f + h;
            a5 = (f + u) * c + v * d;
        } else {
            a4 = a + u * b + h * f;
            a5 = c + (u + v * f) * d;
        }
        const double b1 = -k[n - 1] / p[n];
        const double b2 = -(k[n - 2] + b1 * p[n - 1]) / p[n];
        const double c1 = v * b2 * a1;
        const double c2 = b1 * a7;
        const double c3 = b1 * b1 * a3;
        const double c4 = c1 - c2 - c3;
        const double temp = a5 + b1 * a4 - c4;
        if (temp == 0.0) {
            *uu = 0.0;
            *vv = 0.0;
            return;
        }
        *uu = u - (u * (c3 + c2) + v * (b1 * a1 + b2 * a7)) / temp;
        *vv = v * (1.0 + c4 / temp);
    }

    // Variable-shift iteration on a quadratic factor; the number of zeros
    // found (0 or 2).
    int quadit(double uu, double vv)
    {
        bool tried = false;
        double omp = 0.0, relstp = 0.0;
        u = uu;
        v = vv;
        for (int j = 0;;) {
            nml_cplx_d s{}, l{};
            quadratic_zeros(1.0, u, v, &s, &l);
            szr = s.re;
            szi = s.im;
            lzr = l.re;
            lzi = l.im;
            // Real zeros not close together: not a quadratic factor.
            if (std::fabs(std::fabs(szr) - std::fabs(lzr)) > 0.01 * std::fabs(lzr)) return 0;
            quadsd(nn, p, qp, &a, &b);
            const double mp = std::fabs(a - szr * b) + std::fabs(szi * b);
            const double zm = std::sqrt(std::fabs(v));
            double ee = 2.0 * std::fabs(qp[0]);
            const double t = -szr * b;
            for (int i = 1; i < n; ++i) ee = ee * zm + std::fabs(qp[i]);
            ee = ee * zm + std::fabs(a + t);
            ee = (5.0 * mre + 4.0 * are) * ee - (5.0 * mre + 2.0 * are) * (std::fabs(a + t) + std::fabs(b) * zm) +
                 2.0 * are * std::fabs(t);
            if (mp <= 20.0 * ee) return 2;
            j += 1;
            if (j > 20) return 0;
            if (j >= 2 && !(relstp > 0.01 || mp < omp || tried)) {
                // Stalled near a cluster: a few fixed-shift steps from a nudged quadratic.
                relstp = std::sqrt(relstp < eta ? eta : relstp);
                u = u - u * relstp;
                v = v + v * relstp;
                quadsd(nn, p, qp, &a, &b);
                for (int i = 0; i < 5; ++i) nextk(calcsc());
                tried = true;
                j = 0;
            }
            omp = mp;
            nextk(calcsc());
            double ui, vi;
            newest(calcsc(), &ui, &vi);
            if (vi == 0.0) return 0;
            relstp = std::fabs((vi - v) / vi);
            u = ui;
            v = vi;
        }
    }

    // Variable-shift iteration on a real zero; the number found (0 or 1).
    // cluster is set when the iterates suggest a double real zero.
    int realit(double* sss, bool* cluster)
    {
        double s = *sss;
        double omp = 0.0, t = 0.0;
        *cluster = false;
        for (int j = 0;;) {
            double pv = p[0];
            qp[0] = pv;
            for (int i = 1; i < nn; ++i) {
                pv = pv * s + p[i];
                qp[i] = pv;
            }
            const double mp = std::fabs(pv);
            const double ms = std::fabs(s);
            double ee = (mre / (are + mre)) * std::fabs(qp[0]);
            for (int i = 1; i < nn; ++i) ee = ee * ms + std::fabs(qp[i]);
            if (mp <= 20.0 * ((are + mre) * ee - mre * mp)) {
                szr = s;
                szi = 0.0;
                return 1;
            }
            j += 1;
            if (j > 10) return 0;
            if (j >= 2 && std::fabs(t) <= 0.001 * std::fabs(s - t) && mp > omp) {
                *cluster = true;
                *sss = s;
                return 0;
            }
            omp = mp;
            double kv = k[0];
            qk[0] = kv;
            for (int i = 1; i < n; ++i) {
                kv = kv * s + k[i];
                qk[i] = kv;
            }
            if (std::fabs(kv) <= std::fabs(k[n - 1]) * 10.0 * eta) {
                k[0] = 0.0;
                for (int i = 1; i < n; ++i) k[i] = qk[i - 1];
            } else {
                const double tt = -pv / kv;
                k[0] = qp[0];
                for (int i = 1; i < n; ++i) k[i] = tt * qk[i - 1] + qp[i];
            }
            kv = k[0];
            for (int i = 1; i < n; ++i) kv = kv * s + k[i];
            t = std::fabs(kv) > std::fabs(k[n - 1]) * 10.0 * eta ? -pv / kv : 0.0;
            s = s + t;
        }
    }

    // Second stage with l2 fixed-shift steps, switching to a third-stage
    // iteration when a sequence converges; the number of zeros found.
    int fxshfr(int l2)
    {
        double betav = 0.25, betas = 0.25;
        double oss = sr, ovv = v, otv = 0.0, ots = 0.0;
        quadsd(nn, p, qp, &a, &b);
        int type = calcsc();
        for (int j = 0; j < l2; ++j) {
            nextk(type);
            type = calcsc();
            double ui, vi;
            newest(type, &ui, &vi);
            const double vv = vi;
            const double ss = k[n - 1] != 0.0 ? -p[n] / k[n - 1] : 0.0;
            double tv = 1.0, ts = 1.0;
            if (j != 0 && type != 3) {
                if (vv != 0.0) tv = std::fabs((vv - ovv) / vv);
                if (ss != 0.0) ts = std::fabs((ss - oss) / ss);
                const double tvv = tv < otv ? tv * otv : 1.0;
                const double tss = ts < ots ? ts * ots : 1.0;
                const bool vpass = tvv < betav;
                const bool spass = tss < betas;
                if (spass || vpass) {
                    const double svu = u, svv = v;
                    std::memcpy(svk, k, sizeof(double) * static_cast<std::size_t>(n));
                    double s = ss;
                    bool vtry = false, stry = false;
                    bool linear_next = spass && (!vpass || tss < tvv);
                    for (;;) {
                        if (!linear_next) {
                            const int nz = quadit(ui, vi);
                            if (nz > 0) return nz;
                            vtry = true;
                            betav *= 0.25;
                            if (stry || !spass) {
                                u = svu;
                                v = svv;
                                std::memcpy(k, svk, sizeof(double) * static_cast<std::size_t>(n));
                                if (vpass && !vtry) continue;
                                break;
                            }
                            std::memcpy(k, svk, sizeof(double) * static_cast<std::size_t>(n));
                        }
                        bool cluster = false;
                        const int nz = realit(&s, &cluster);
                        if (nz > 0) return nz;
                        stry = true;
                        betas *= 0.25;
                        if (cluster) {
                            ui = -(s + s);
                            vi = s * s;
                            linear_next = false;
                            continue;
                        }
                        u = svu;
                        v = svv;
                        std::memcpy(k, svk, sizeof(double) * static_cast<std::size_t>(n));
                        if (vpass && !vtry) {
                            linear_next = false;
                            continue;
                        }
                        break;
                    }
                    quadsd(nn, p, qp, &a, &b);
                    type = calcsc();
                }
            }
            ovv = vv;
            oss = ss;
            otv = tv;
            ots = ts;
        }
        return 0;
    }
};

// An exponent of the base as an int: 0 for a NaN, clamped beyond the range
// of double (converting those would be undefined).
int Power_Of_Base(double e)
{
    if (std::isnan(e)) return 0;
    return static_cast<int>(std::clamp(e, -4000.0, 4000.0));
}

// Multiplies p by a power of 2 that brings the moduli of its coefficients
// into a range where the iteration neither overflows nor underflows.
void scale(double* p, int nn, double lo)
{
    double big = 0.0, small = nml_dmach(2);
    for (int i = 0; i < nn; ++i) {
        const double x = std::fabs(p[i]);
        if (x > big) big = x;
        if (x != 0.0 && x < small) small = x;
    }
    double sc = lo / small;
    if ((sc <= 1.0 && big >= 10.0) || (sc > 1.0 && nml_dmach(2) / sc >= big)) {
        if (sc == 0.0) sc = kBase * nml_dmach(1) * kBase;
        const int l = Power_Of_Base(std::floor(std::log(sc) / std::log(kBase) + 0.5));
        if (l != 0) {
            const double factor = std::pow(kBase, l);
            for (int i = 0; i < nn; ++i) p[i] = factor * p[i];
        }
    }
}

// Lower bound on the moduli of the zeros, by Newton's method on the
// polynomial of the moduli with the constant term negated.
double lower_bound(const double* p, int n)
{
    double pt[kSize];
    for (int i = 0; i <= n; ++i) pt[i] = std::fabs(p[i]);
    pt[n] = -pt[n];
    double x = std::exp((std::log(-pt[n]) - std::log(pt[0])) / n);
    if (pt[n - 1] != 0.0) {
        const double xm = -pt[n] / pt[n - 1];
        if (xm < x) x = xm;
    }
    // Both loops are bounded: 0.1^400 underflows, and Newton's method from
    // above converges long before 100 steps unless a NaN got in.
    for (int step = 0; step < 400; ++step) {
        const double xm = x * 0.1;
        double ff = pt[0];
        for (int i = 1; i <= n; ++i) ff = ff * xm + pt[i];
        if (!(ff > 0.0)) break;
        x = xm;
    }
    double dx = x;
    for (int step = 0; step < 100 && std::fabs(dx / x) > 0.005; ++step) {
        double ff = pt[0];
        double df = ff;
        for (int i = 1; i < n; ++i) {
            ff = ff * x + pt[i];
            df = df * x + ff;
        }
        ff = ff * x + pt[n];
        dx = ff / df;
        x = x - dx;
    }
    return x;
}

}  // namespace

int quadratic_zeros(double a, double b, double c, nml_cplx_d* first, nml_cplx_d* second)
{
    const double inf = nml_dmach(7);
    if (a == 0.0) {
        *first = b != 0.0 ? nml_cplx_d{-c / b, 0.0} : nml_cplx_d{inf, 0.0};
        *second = {inf, 0.0};
        return b != 0.0 ? 1 : 2;
    }
    if (c == 0.0) {
        *first = {0.0, 0.0};
        *second = {-b / a, 0.0};
        return 0;
    }
    // Scaled by a power of 2 so that a*c is near 1 (not at all when a NaN
    // from an overflowed deflation got in).
    const int u = Power_Of_Base((std::log(std::fabs(a)) + std::log(std::fabs(c)) + std::log(kBase)) /
                                (2.0 * std::log(kBase)));
    const double sa = std::ldexp(a, -u), sb = std::ldexp(b, -u), sc = std::ldexp(c, -u);
    const double half = sb / 2.0;
    const double disc = half * half - sa * sc;
    if (disc <= 0.0) {
        const double re = -half / sa;
        const double im = std::fabs(std::sqrt(-disc) / sa);
        *first = {re, -im};
        *second = {re, im};
        return 0;
    }
    const double q = -half - std::copysign(std::sqrt(disc), sb);
    *first = {sc / q, 0.0};
    *second = {q / sa, 0.0};
    return 0;
}

int rpoly(const double* op, int degree, nml_cplx_d* zeros)
{
    Rpoly r;
    r.eta = nml_dmach(4);
    r.are = r.eta;
    r.mre = r.eta;
    const double lo = nml_dmach(1) / r.eta;
    // Rotation of the shift by 94 degrees.
    const double cosr = -0.06975647;
    const double sinr = 0.9975641;
    double xx = std::sqrt(0.5);
    double yy = -xx;
    int n = degree;
    int found = 0;
    while (n > 0 && op[n] == 0.0) {
        zeros[found++] = {0.0, 0.0};
        n -= 1;
    }
    for (int i = 0; i <= n; ++i) r.p[i] = op[i];
    while (n > 2) {
        r.n = n;
        r.nn = n + 1;
        scale(r.p, r.nn, lo);
        const double bnd = lower_bound(r.p, n);
        // The derivative scaled by 1/n, then five unshifted steps.
        for (int i = 1; i < n; ++i) r.k[i] = static_cast<double>(n - i) * r.p[i] / n;
        r.k[0] = r.p[0];
        const double aa = r.p[n];
        const double bb = r.p[n - 1];
        bool zerok = r.k[n - 1] == 0.0;
        for (int jj = 0; jj < 5; ++jj) {
            const double cc = r.k[n - 1];
            if (!zerok) {
                const double t = -aa / cc;
                for (int j = n - 1; j >= 1; --j) r.k[j] = t * r.k[j - 1] + r.p[j];
                r.k[0] = r.p[0];
                zerok = std::fabs(r.k[n - 1]) <= std::fabs(bb) * r.eta * 10.0;
            } else {
                for (int j = n - 1; j >= 1; --j) r.k[j] = r.k[j - 1];
                r.k[0] = 0.0;
                zerok = r.k[n - 1] == 0.0;
            }
        }
        double saved[kSize];
        std::memcpy(saved, r.k, sizeof(double) * static_cast<std::size_t>(n));
        int nz = 0;
        for (int cnt = 1; cnt <= 20 && nz == 0; ++cnt) {
            const double x = cosr * xx - sinr * yy;
            yy = sinr * xx + cosr * yy;
            xx = x;
            r.sr = bnd * xx;
            r.si = bnd * yy;
            r.u = -2.0 * r.sr;
            r.v = bnd * bnd;
            nz = r.fxshfr(20 * cnt);
            if (nz == 0) std::memcpy(r.k, saved, sizeof(double) * static_cast<std::size_t>(n));
        }
        if (nz == 0) return found;
        zeros[found++] = {r.szr, r.szi};
        if (nz == 2) zeros[found++] = {r.lzr, r.lzi};
        r.nn -= nz;
        n = r.nn - 1;
        for (int i = 0; i < r.nn; ++i) r.p[i] = r.qp[i];
    }
    if (n == 1) {
        zeros[found++] = {-r.p[1] / r.p[0], 0.0};
    } else if (n == 2) {
        quadratic_zeros(r.p[0], r.p[1], r.p[2], &zeros[found], &zeros[found + 1]);
        found += 2;
    }
    return found;
}

}  // namespace nml::detail
