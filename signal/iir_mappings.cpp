#include "signal/iir_mappings.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <utility>

namespace {

using Complex = std::complex<double>;

// Rounded values of 2 pi, kept so the coefficients stay exactly as
// established; only the pre-warping uses full precision.
constexpr double kPi = 3.14159265;
constexpr double kTwoPiCutoff = 6.2831853;
constexpr double kTwoPiWarp = 6.283185307179586;

enum class Kind { none, real_pole, pole_pair, pole_zero_pair };

Kind Kind_Of(const char* label)
{
    if (std::strncmp(label, "CPZ", 3) == 0) return Kind::pole_zero_pair;
    if (std::strncmp(label, "CP", 2) == 0) return Kind::pole_pair;
    if (std::strncmp(label, "SP", 2) == 0) return Kind::real_pole;
    return Kind::none;
}

// |q|^2
double Norm(Complex q) { return q.real() * q.real() + q.imag() * q.imag(); }

void Put(double* c, double c0, double c1, double c2)
{
    c[0] = c0;
    c[1] = c1;
    c[2] = c2;
}

// The quadratic s^2 - 2 Re(q) s + |q|^2 with roots q and conj(q).
void Put_Roots(double* c, Complex q) { Put(c, Norm(q), -2.0 * q.real(), 1.0); }

// Roots 0.5 (b +- sqrt(b^2 - 4A)) of s^2 - b s + A: the two band-filter roots
// of one prototype root.
void Band_Roots(Complex b, double A, Complex* q1, Complex* q2)
{
    Complex r = std::sqrt(b * b - 4.0 * A);
    *q1 = 0.5 * (b + r);
    *q2 = 0.5 * (b - r);
}

Complex Evaluate(const double* c, Complex s) { return (c[2] * s + c[1]) * s + c[0]; }

void Scale_First_Numerator(double* sn, int count, double scale)
{
    if (count < 1) return;
    for (int i = 0; i < 3; ++i) sn[i] *= scale;
}

// Low-pass sections of the prototype (corner 1 rad/s); with `high` the
// high-pass ones, s replaced by 1/s: each polynomial times s^degree, which
// reverses its coefficients. Returns the count written.
int Map_Low_High(const IIR_Prototype& proto, bool high, double* sn, double* sd)
{
    int out = 0;
    for (int j = 0; j < proto.count; ++j) {
        Complex p = proto.poles[j];
        double* n = sn + 3 * out;
        double* d = sd + 3 * out;
        int degree = 2;
        switch (Kind_Of(proto.labels[j])) {
        case Kind::pole_zero_pair: {
            Complex z = proto.zeros[j];
            double k = Norm(p) / Norm(z);  // unit gain at zero frequency
            Put(n, Norm(z) * k, -2.0 * z.real() * k, k);
            Put_Roots(d, p);
            break;
        }
        case Kind::pole_pair:
            Put(n, Norm(p), 0.0, 0.0);
            Put_Roots(d, p);
            break;
        case Kind::real_pole:
            Put(n, -p.real(), 0.0, 0.0);
            Put(d, -p.real(), 1.0, 0.0);
            degree = 1;
            break;
        case Kind::none:
            continue;
        }
        if (high) {
            std::swap(n[0], n[degree]);
            std::swap(d[0], d[degree]);
        }
        ++out;
    }
    Scale_First_Numerator(sn, out, proto.gain);
    return out;
}

struct Band {
    double A;  // squared centre, (rad/s)^2
    double B;  // width, rad/s
};

Band Band_Of(double fl, double fh)
{
    return {(2.0 * kPi) * (2.0 * kPi) * fl * fh, 2.0 * kPi * (fh - fl)};
}

// Band-pass sections of the prototype (s -> (s^2 + A) / (B s)); with
// `reject` band-reject ones (s -> B s / (s^2 + A)), whose band roots come
// from the inverted prototype roots. Gains are left to the caller. Returns
// the count written.
int Map_Band(const IIR_Prototype& proto, Band band, bool reject, double* sn, double* sd)
{
    const double A = band.A, B = band.B;
    auto root = [reject](Complex q) { return reject ? 1.0 / q : q; };
    int out = 0;
    for (int j = 0; j < proto.count; ++j) {
        double* n = sn + 3 * out;
        double* d = sd + 3 * out;
        Complex p1, p2;
        Band_Roots(B * root(proto.poles[j]), A, &p1, &p2);
        switch (Kind_Of(proto.labels[j])) {
        case Kind::pole_zero_pair: {
            Complex z1, z2;
            Band_Roots(B * root(proto.zeros[j]), A, &z1, &z2);
            Put_Roots(n, z1);
            Put_Roots(n + 3, z2);
            Put_Roots(d, p1);
            Put_Roots(d + 3, p2);
            out += 2;
            break;
        }
        case Kind::pole_pair:
            for (double* c : {n, n + 3}) {
                if (reject)
                    Put(c, A, 0.0, 1.0);
                else
                    Put(c, 0.0, B, 0.0);
            }
            Put_Roots(d, p1);
            Put_Roots(d + 3, p2);
            out += 2;
            break;
        case Kind::real_pole: {
            double re = proto.poles[j].real();
            if (reject) {
                Put(n, A, 0.0, 1.0);
                Put(d, -A * re, B, -re);
            } else {
                Put(n, 0.0, B, 0.0);
                Put(d, A, -B * re, 1.0);
            }
            out += 1;
            break;
        }
        case Kind::none:
            break;
        }
    }
    return out;
}

}  // namespace

double IIR_Warp(double f, double T)
{
    return std::tan(kTwoPiWarp * f * T / 2.0) * 2.0 / T / kTwoPiWarp;
}

int IIR_To_LowPass(const IIR_Prototype& proto, double* sn, double* sd)
{
    return Map_Low_High(proto, false, sn, sd);
}

int IIR_To_HighPass(const IIR_Prototype& proto, double* sn, double* sd)
{
    return Map_Low_High(proto, true, sn, sd);
}

int IIR_To_BandPass(const IIR_Prototype& proto, double fl, double fh, double* sn, double* sd)
{
    Band band = Band_Of(fl, fh);
    int out = Map_Band(proto, band, false, sn, sd);
    // The centre maps to the prototype's zero frequency, where the response
    // is real: scale its magnitude to the prototype's gain.
    Complex s0(0.0, std::sqrt(band.A));
    Complex h = 1.0;
    for (int i = 0; i < out; ++i) h *= Evaluate(sn + 3 * i, s0) / Evaluate(sd + 3 * i, s0);
    Scale_First_Numerator(sn, out, proto.gain / std::abs(h));
    return out;
}

int IIR_To_BandReject(const IIR_Prototype& proto, double fl, double fh, double* sn, double* sd)
{
    int out = Map_Band(proto, Band_Of(fl, fh), true, sn, sd);
    double h = 1.0;  // gain at zero frequency
    for (int i = 0; i < out; ++i) h *= sn[3 * i] / sd[3 * i];
    Scale_First_Numerator(sn, out, proto.gain / std::fabs(h));
    return out;
}

void IIR_Scale_Cutoff(double* sn, double* sd, int count, double f)
{
    double w = kTwoPiCutoff * f;
    for (int i = 0; i < count; ++i) {
        sn[3 * i + 1] /= w;
        sn[3 * i + 2] /= w * w;
        sd[3 * i + 1] /= w;
        sd[3 * i + 2] /= w * w;
    }
}

void IIR_Bilinear(double* sn, double* sd, int count)
{
    for (int i = 0; i < count; ++i) {
        double* b = sn + 3 * i;
        double* a = sd + 3 * i;
        double d = a[0] + a[1] + a[2];
        Put(b, (b[0] + b[1] + b[2]) / d, 2.0 * (b[0] - b[2]) / d, (b[0] - b[1] + b[2]) / d);
        Put(a, 1.0, 2.0 * (a[0] - a[2]) / d, (a[0] - a[1] + a[2]) / d);
    }
}
