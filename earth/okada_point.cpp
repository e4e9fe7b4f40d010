// Okada's (1992) point source in a homogeneous half-space: the medium and dip
// constants, the point geometry, partial solutions A, B and C and their sum
// over the real and the image source.
#include <cmath>

#include "earth/earth_ehs.h"
#include "earth/okada_rect_math.h"

namespace {

constexpr double kEps = 1e-6;

}  // namespace

void ZQ_Earth_EHS::SetDislocationMedium(double alpha, double dip) { okada::Set_Medium(okada_medium, alpha, dip); }

void ZQ_Earth_EHS::SetPointGeometry(double x, double y, double d)
{
    const OkadaMedium& m = okada_medium;
    OkadaPointGeometry& g = okada_point;
    if (std::fabs(x) < kEps) x = 0;
    if (std::fabs(y) < kEps) y = 0;
    if (std::fabs(d) < kEps) d = 0;
    g.x = x;
    g.y = y;
    g.d = d;
    g.p = y * m.cd + d * m.sd;
    g.q = y * m.sd - d * m.cd;
    g.s = g.p * m.sd + g.q * m.cd;
    g.t = g.p * m.cd - g.q * m.sd;
    g.xy = x * y;
    g.x2 = x * x;
    g.y2 = y * y;
    g.d2 = d * d;
    g.r2 = g.x2 + g.y2 + g.d2;
    g.r = std::sqrt(g.r2);
    if (g.r == 0) return;
    g.r3 = g.r * g.r2;
    g.r5 = g.r3 * g.r2;
    g.r7 = g.r5 * g.r2;
    g.a3 = 1 - 3 * g.x2 / g.r2;
    g.a5 = 1 - 5 * g.x2 / g.r2;
    g.b3 = 1 - 3 * g.y2 / g.r2;
    g.c3 = 1 - 3 * g.d2 / g.r2;
    g.qr = 3 * g.q / g.r5;
    g.qrx = 5 * g.qr * x / g.r2;
    g.uy = m.sd - 5 * y * g.q / g.r2;
    g.uz = m.cd + 5 * d * g.q / g.r2;
    g.vy = g.s - 5 * y * g.p * g.q / g.r2;
    g.vz = g.t + 5 * d * g.p * g.q / g.r2;
    g.wy = g.uy + m.sd;
    g.wz = g.uz + m.cd;
}

void ZQ_Earth_EHS::PointPartA(double x, double y, double d, double pot1, double pot2, double pot3, double pot4,
                              double u[12]) const
{
    const OkadaMedium& m = okada_medium;
    const OkadaPointGeometry& g = okada_point;
    const double alp1 = m.alp1, alp2 = m.alp2, sd = m.sd, cd = m.cd;
    const double r3 = g.r3, r5 = g.r5, q = g.q, qr = g.qr, qrx = g.qrx, a3 = g.a3, a5 = g.a5;
    double du[12];
    Okada_Clear(u);
    if (pot1 != 0) {
        du[0] = alp1 * q / r3 + alp2 * g.x2 * qr;
        du[1] = alp1 * x / r3 * sd + alp2 * g.xy * qr;
        du[2] = -alp1 * x / r3 * cd + alp2 * x * d * qr;
        du[3] = x * qr * (-alp1 + alp2 * (1 + a5));
        du[4] = alp1 * a3 / r3 * sd + alp2 * y * qr * a5;
        du[5] = -alp1 * a3 / r3 * cd + alp2 * d * qr * a5;
        du[6] = alp1 * (sd / r3 - y * qr) + alp2 * 3 * g.x2 / r5 * g.uy;
        du[7] = 3 * x / r5 * (-alp1 * y * sd + alp2 * (y * g.uy + q));
        du[8] = 3 * x / r5 * (alp1 * y * cd + alp2 * d * g.uy);
        du[9] = alp1 * (cd / r3 + d * qr) + alp2 * 3 * g.x2 / r5 * g.uz;
        du[10] = 3 * x / r5 * (alp1 * d * sd + alp2 * y * g.uz);
        du[11] = 3 * x / r5 * (-alp1 * d * cd + alp2 * (d * g.uz - q));
        Okada_Add(pot1, du, u);
    }
    if (pot2 != 0) {
        const double p = g.p, s = g.s, t = g.t;
        du[0] = alp2 * x * p * qr;
        du[1] = alp1 * s / r3 + alp2 * y * p * qr;
        du[2] = -alp1 * t / r3 + alp2 * d * p * qr;
        du[3] = alp2 * p * qr * a5;
        du[4] = -alp1 * 3 * x * s / r5 - alp2 * y * p * qrx;
        du[5] = alp1 * 3 * x * t / r5 - alp2 * d * p * qrx;
        du[6] = alp2 * 3 * x / r5 * g.vy;
        du[7] = alp1 * (m.s2d / r3 - 3 * y * s / r5) + alp2 * (3 * y / r5 * g.vy + p * qr);
        du[8] = -alp1 * (m.c2d / r3 - 3 * y * t / r5) + alp2 * 3 * d / r5 * g.vy;
        du[9] = alp2 * 3 * x / r5 * g.vz;
        du[10] = alp1 * (m.c2d / r3 + 3 * d * s / r5) + alp2 * 3 * y / r5 * g.vz;
        du[11] = alp1 * (m.s2d / r3 - 3 * d * t / r5) + alp2 * (3 * d / r5 * g.vz - p * qr);
        Okada_Add(pot2, du, u);
    }
    if (pot3 != 0) {
        const double s = g.s, t = g.t;
        du[0] = alp1 * x / r3 - alp2 * x * q * qr;
        du[1] = alp1 * t / r3 - alp2 * y * q * qr;
        du[2] = alp1 * s / r3 - alp2 * d * q * qr;
        du[3] = alp1 * a3 / r3 - alp2 * q * qr * a5;
        du[4] = -alp1 * 3 * x * t / r5 + alp2 * y * q * qrx;
        du[5] = -alp1 * 3 * x * s / r5 + alp2 * d * q * qrx;
        du[6] = -alp1 * 3 * g.xy / r5 - alp2 * x * qr * g.wy;
        du[7] = alp1 * (m.c2d / r3 - 3 * y * t / r5) - alp2 * (y * g.wy + q) * qr;
        du[8] = alp1 * (m.s2d / r3 - 3 * y * s / r5) - alp2 * d * qr * g.wy;
        du[9] = alp1 * 3 * x * d / r5 - alp2 * x * qr * g.wz;
        du[10] = -alp1 * (m.s2d / r3 - 3 * d * t / r5) - alp2 * y * qr * g.wz;
        du[11] = alp1 * (m.c2d / r3 + 3 * d * s / r5) - alp2 * (d * g.wz - q) * qr;
        Okada_Add(pot3, du, u);
    }
    if (pot4 != 0) {
        du[0] = -alp1 * x / r3;
        du[1] = -alp1 * y / r3;
        du[2] = -alp1 * d / r3;
        du[3] = -alp1 * a3 / r3;
        du[4] = alp1 * 3 * g.xy / r5;
        du[5] = alp1 * 3 * x * d / r5;
        du[6] = du[4];
        du[7] = -alp1 * g.b3 / r3;
        du[8] = alp1 * 3 * y * d / r5;
        du[9] = -du[5];
        du[10] = -du[8];
        du[11] = alp1 * g.c3 / r3;
        Okada_Add(pot4, du, u);
    }
}

void ZQ_Earth_EHS::PointPartB(double x, double y, double d, double z, double pot1, double pot2, double pot3,
                              double pot4, double u[12]) const
{
    const OkadaMedium& m = okada_medium;
    const OkadaPointGeometry& g = okada_point;
    const double alp3 = m.alp3, sd = m.sd;
    const double r = g.r, r2 = g.r2, r3 = g.r3, r5 = g.r5, q = g.q, qr = g.qr, qrx = g.qrx, a3 = g.a3, a5 = g.a5;
    const double x2 = g.x2, y2 = g.y2, xy = g.xy;
    const double c = d + z;
    const double rd = r + d;
    const double d12 = 1 / (r * rd * rd);
    const double d32 = d12 * (2 * r + d) / r2;
    const double d33 = d12 * (3 * r + d) / (r2 * rd);
    const double d53 = d12 * (8 * r2 + 9 * r * d + 3 * g.d2) / (r2 * r2 * rd);
    const double d54 = d12 * (5 * r2 + 4 * r * d + g.d2) / r3 * d12;
    const double fi1 = y * (d12 - x2 * d33);
    const double fi2 = x * (d12 - y2 * d33);
    const double fi3 = x / r3 - fi2;
    const double fi4 = -xy * d32;
    const double fi5 = 1 / (r * rd) - x2 * d32;
    const double fj1 = -3 * xy * (d33 - x2 * d54);
    const double fj2 = 1 / r3 - 3 * d12 + 3 * x2 * y2 * d54;
    const double fj3 = a3 / r3 - fj2;
    const double fj4 = -3 * xy / r5 - fj1;
    const double fk1 = -y * (d32 - x2 * d53);
    const double fk2 = -x * (d32 - y2 * d53);
    const double fk3 = -3 * x * d / r5 - fk2;
    double du[12];
    Okada_Clear(u);
    if (pot1 != 0) {
        du[0] = -x2 * qr - alp3 * fi1 * sd;
        du[1] = -xy * qr - alp3 * fi2 * sd;
        du[2] = -c * x * qr - alp3 * fi4 * sd;
        du[3] = -x * qr * (1 + a5) - alp3 * fj1 * sd;
        du[4] = -y * qr * a5 - alp3 * fj2 * sd;
        du[5] = -c * qr * a5 - alp3 * fk1 * sd;
        du[6] = -3 * x2 / r5 * g.uy - alp3 * fj2 * sd;
        du[7] = -3 * xy / r5 * g.uy - x * qr - alp3 * fj4 * sd;
        du[8] = -3 * c * x / r5 * g.uy - alp3 * fk2 * sd;
        du[9] = -3 * x2 / r5 * g.uz + alp3 * fk1 * sd;
        du[10] = -3 * xy / r5 * g.uz + alp3 * fk2 * sd;
        du[11] = 3 * x / r5 * (-c * g.uz + alp3 * y * sd);
        Okada_Add(pot1, du, u);
    }
    // Dip-slip and tensile share their last terms, weighted by sin cos and
    // -sin^2.
    const double shared[12] = {fi3, fi1, fi5, fj3, fj1, fk3, fj1, fj2, fk1, -fk3, -fk1, a3 / r3};
    if (pot2 != 0) {
        const double p = g.p;
        du[0] = -x * p * qr;
        du[1] = -y * p * qr;
        du[2] = -c * p * qr;
        du[3] = -p * qr * a5;
        du[4] = y * p * qrx;
        du[5] = c * p * qrx;
        du[6] = -3 * x / r5 * g.vy;
        du[7] = -3 * y / r5 * g.vy - p * qr;
        du[8] = -3 * c / r5 * g.vy;
        du[9] = -3 * x / r5 * g.vz;
        du[10] = -3 * y / r5 * g.vz;
        du[11] = -3 * c / r5 * g.vz;
        for (int i = 0; i < 12; ++i) du[i] += alp3 * shared[i] * m.sdcd;
        Okada_Add(pot2, du, u);
    }
    if (pot3 != 0) {
        du[0] = x * q * qr;
        du[1] = y * q * qr;
        du[2] = c * q * qr;
        du[3] = q * qr * a5;
        du[4] = -y * q * qrx;
        du[5] = -c * q * qrx;
        du[6] = x * qr * g.wy;
        du[7] = qr * (y * g.wy + q);
        du[8] = c * qr * g.wy;
        du[9] = x * qr * g.wz;
        du[10] = y * qr * g.wz;
        du[11] = c * qr * g.wz;
        for (int i = 0; i < 12; ++i) du[i] -= alp3 * shared[i] * m.sdsd;
        Okada_Add(pot3, du, u);
    }
    if (pot4 != 0) {
        du[0] = alp3 * x / r3;
        du[1] = alp3 * y / r3;
        du[2] = alp3 * d / r3;
        du[3] = alp3 * a3 / r3;
        du[4] = -alp3 * 3 * xy / r5;
        du[5] = -alp3 * 3 * x * d / r5;
        du[6] = du[4];
        du[7] = alp3 * g.b3 / r3;
        du[8] = -alp3 * 3 * y * d / r5;
        du[9] = -du[5];
        du[10] = -du[8];
        du[11] = -alp3 * g.c3 / r3;
        Okada_Add(pot4, du, u);
    }
}

void ZQ_Earth_EHS::PointPartC(double x, double y, double d, double z, double pot1, double pot2, double pot3,
                              double pot4, double u[12]) const
{
    const OkadaMedium& m = okada_medium;
    const OkadaPointGeometry& g = okada_point;
    const double alp4 = m.alp4, alp5 = m.alp5, sd = m.sd, cd = m.cd, sdcd = m.sdcd, sdsd = m.sdsd;
    const double s2d = m.s2d, c2d = m.c2d;
    const double r2 = g.r2, r3 = g.r3, r5 = g.r5, r7 = g.r7, q = g.q, qr = g.qr, qrx = g.qrx, a3 = g.a3, a5 = g.a5;
    const double c = d + z;
    const double q2 = q * q;
    const double a7 = 1 - 7 * g.x2 / r2;
    const double b5 = 1 - 5 * g.y2 / r2;
    const double b7 = 1 - 7 * g.y2 / r2;
    const double c5 = 1 - 5 * g.d2 / r2;
    const double c7 = 1 - 7 * g.d2 / r2;
    const double d7 = 2 - 7 * q2 / r2;
    const double qr5 = 5 * q / r2;
    const double qr7 = 7 * q / r2;
    const double dr5 = 5 * d / r2;
    double du[12];
    Okada_Clear(u);
    if (pot1 != 0) {
        du[0] = -alp4 * a3 / r3 * cd + alp5 * c * qr * a5;
        du[1] = 3 * x / r5 * (alp4 * y * cd + alp5 * c * (sd - y * qr5));
        du[2] = 3 * x / r5 * (-alp4 * y * sd + alp5 * c * (cd + d * qr5));
        du[3] = alp4 * 3 * x / r5 * (2 + a5) * cd - alp5 * c * qrx * (2 + a7);
        du[4] = 3 / r5 * (alp4 * y * a5 * cd + alp5 * c * (a5 * sd - y * qr5 * a7));
        du[5] = 3 / r5 * (-alp4 * y * a5 * sd + alp5 * c * (a5 * cd + d * qr5 * a7));
        du[6] = du[4];
        du[7] = 3 * x / r5 * (alp4 * b5 * cd - alp5 * 5 * c / r2 * (2 * y * sd + q * b7));
        du[8] = 3 * x / r5 * (-alp4 * b5 * sd + alp5 * 5 * c / r2 * (d * b7 * sd - y * c7 * cd));
        du[9] = 3 / r5 * (-alp4 * d * a5 * cd + alp5 * c * (a5 * cd + d * qr5 * a7));
        du[10] = 15 * x / r7 * (alp4 * y * d * cd + alp5 * c * (d * b7 * sd - y * c7 * cd));
        du[11] = 15 * x / r7 * (-alp4 * y * d * sd + alp5 * c * (2 * d * cd - q * c7));
        Okada_Add(pot1, du, u);
    }
    if (pot2 != 0) {
        const double p = g.p, s = g.s, t = g.t;
        du[0] = alp4 * 3 * x * t / r5 - alp5 * c * p * qrx;
        du[1] = -alp4 * (c2d / r3 - 3 * y * t / r5) + alp5 * 3 * c / r5 * (s - y * p * qr5);
        du[2] = -alp4 * a3 / r3 * sdcd + alp5 * 3 * c / r5 * (t + d * p * qr5);
        du[3] = alp4 * 3 * t / r5 * a5 - alp5 * 5 * c * p * qr / r2 * a7;
        du[4] = 3 * x / r5 * (alp4 * (c2d - 5 * y * t / r2) - alp5 * 5 * c / r2 * (s - y * p * qr7));
        du[5] = 3 * x / r5 * (alp4 * (2 + a5) * sdcd - alp5 * 5 * c / r2 * (t + d * p * qr7));
        du[6] = du[4];
        du[7] = 3 / r5 * (alp4 * (2 * y * c2d + t * b5) + alp5 * c * (s2d - 10 * y * s / r2 - p * qr5 * b7));
        du[8] = 3 / r5 * (alp4 * y * a5 * sdcd - alp5 * c * ((3 + a5) * c2d + y * p * dr5 * qr7));
        du[9] = 3 * x / r5 * (-alp4 * (s2d - t * dr5) - alp5 * 5 * c / r2 * (t + d * p * qr7));
        du[10] = 3 / r5 * (-alp4 * (d * b5 * c2d + y * c5 * s2d) - alp5 * c * ((3 + a5) * c2d + y * p * dr5 * qr7));
        du[11] = 3 / r5 * (-alp4 * d * a5 * sdcd - alp5 * c * (s2d - 10 * d * t / r2 + p * qr5 * c7));
        Okada_Add(pot2, du, u);
    }
    if (pot3 != 0) {
        const double s = g.s, t = g.t;
        du[0] = 3 * x / r5 * (-alp4 * s + alp5 * (c * q * qr5 - z));
        du[1] = alp4 / r3 * (s2d - 3 * y * s / r2) + alp5 * 3 / r5 * (c * (t - y + y * q * qr5) - y * z);
        du[2] = -alp4 / r3 * (1 - a3 * sdsd) - alp5 * 3 / r5 * (c * (s - d + d * q * qr5) - d * z);
        du[3] = -alp4 * 3 * s / r5 * a5 + alp5 * (c * qr * qr5 * a7 - 3 * z / r5 * a5);
        du[4] = 3 * x / r5 * (-alp4 * (s2d - 5 * y * s / r2) - alp5 * 5 / r2 * (c * (t - y + y * q * qr7) - y * z));
        du[5] = 3 * x / r5 * (alp4 * (1 - (2 + a5) * sdsd) + alp5 * 5 / r2 * (c * (s - d + d * q * qr7) - d * z));
        du[6] = du[4];
        du[7] = 3 / r5 *
                (-alp4 * (2 * y * s2d + s * b5) - alp5 * (c * (2 * sdsd + 10 * y * (t - y) / r2 - q * qr5 * b7) + z * b5));
        du[8] = 3 / r5 * (alp4 * y * (1 - a5 * sdsd) + alp5 * (c * (3 + a5) * s2d - y * dr5 * (c * d7 + z)));
        du[9] = 3 * x / r5 * (-alp4 * (c2d + s * dr5) + alp5 * (5 * c / r2 * (s - d + d * q * qr7) - 1 - z * dr5));
        du[10] = 3 / r5 * (alp4 * (d * b5 * s2d - y * c5 * c2d) +
                           alp5 * (c * ((3 + a5) * s2d - y * dr5 * d7) - y * (1 + z * dr5)));
        du[11] = 3 / r5 * (-alp4 * d * (1 - a5 * sdsd) -
                           alp5 * (c * (c2d + 10 * d * (s - d) / r2 - q * qr5 * c7) + z * (1 + c5)));
        Okada_Add(pot3, du, u);
    }
    if (pot4 != 0) {
        du[0] = alp4 * 3 * x * d / r5;
        du[1] = alp4 * 3 * y * d / r5;
        du[2] = alp4 * g.c3 / r3;
        du[3] = alp4 * 3 * d / r5 * a5;
        du[4] = -alp4 * 15 * g.xy * d / r7;
        du[5] = -alp4 * 3 * x / r5 * c5;
        du[6] = du[4];
        du[7] = alp4 * 3 * d / r5 * b5;
        du[8] = -alp4 * 3 * y / r5 * c5;
        du[9] = du[5];
        du[10] = du[8];
        du[11] = alp4 * 3 * d / r5 * (2 + c5);
        Okada_Add(pot4, du, u);
    }
}

int ZQ_Earth_EHS::PointSourceDeformation(double alpha, double x, double y, double z, double depth, double dip,
                                         double pot1, double pot2, double pot3, double pot4, double out[12])
{
    if (z > 0) z = -0.001;
    Okada_Clear(out);
    SetDislocationMedium(alpha, dip);
    double a[12], b[12], c[12];

    // Real source.
    const OkadaPointGeometry& g = okada_point;
    SetPointGeometry(x, y, depth + z);
    if (g.r == 0) return 1;
    PointPartA(g.x, g.y, g.d, pot1, pot2, pot3, pot4, a);
    for (int i = 0; i < 12; ++i) out[i] += i < 9 ? -a[i] : a[i];

    // Image source.
    SetPointGeometry(x, y, depth - z);
    PointPartA(g.x, g.y, g.d, pot1, pot2, pot3, pot4, a);
    PointPartB(g.x, g.y, g.d, z, pot1, pot2, pot3, pot4, b);
    PointPartC(g.x, g.y, g.d, z, pot1, pot2, pot3, pot4, c);
    for (int i = 0; i < 12; ++i) {
        double du = a[i] + b[i] + z * c[i];
        if (i >= 9) du += c[i - 9];
        out[i] += du;
    }
    return 0;
}
