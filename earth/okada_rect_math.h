// Okada's (1992, revised 2002) finite rectangular source in a homogeneous
// half-space, for any floating-point type: the corner geometry, partial
// solutions A, B and C at one corner, and their sum over the four corners of
// the real and the image source.
#pragma once

#include <algorithm>
#include <cmath>

#include "earth/okada_terms.h"

namespace okada {

// Coordinates and the dip's cosine below this are taken as 0.
constexpr double kEps = 1e-6;

template <class Real>
Real Zeroed(Real v)
{
    return std::fabs(v) < kEps ? Real{0} : v;
}

template <class Real>
void Set_Medium(Medium<Real>& m, Real alpha, Real dip)
{
    m.alp1 = (1 - alpha) / 2;
    m.alp2 = alpha / 2;
    m.alp3 = (1 - alpha) / alpha;
    m.alp4 = 1 - alpha;
    m.alp5 = alpha;
    m.sd = std::sin(dip);
    m.cd = std::cos(dip);
    if (std::fabs(m.cd) < kEps) {
        m.cd = 0;
        m.sd = m.sd > 0 ? 1 : -1;
    }
    m.sdsd = m.sd * m.sd;
    m.cdcd = m.cd * m.cd;
    m.sdcd = m.sd * m.cd;
    m.s2d = 2 * m.sdcd;
    m.c2d = m.cdcd - m.sdsd;
}

// R + a at a corner with a along one axis, b along the other and q off the
// plane. Behind the station (a < 0) R and -a nearly cancel near the
// extension of the edge: there R + a = (b² + q²) / (R - a), exactly.
template <class Real>
Real R_Plus(Real r, Real a, Real b, Real q)
{
    return a < 0 ? (b * b + q * q) / (r - a) : r + a;
}

// Below this R + xi (or R + eta) the limiting form is taken. The limiting
// form is off by about the station's distance from the extension line, while
// R + xi computed as above keeps its precision: the regular form is the
// better one down to about here.
constexpr double kLimitingForm = 1e-14;

// Whether the corners at a1 and a2 along one axis (a1 > a2), at b along the
// other and q off the plane, lie so near the extension of their edge behind
// the station that R + a vanishes at the nearer one (Okada 2002: both
// corners then take the limiting form, so that its constant cancels).
template <class Real>
bool Near_Extension(Real a1, Real a2, Real b, Real q)
{
    a1 = Zeroed(a1);
    a2 = Zeroed(a2);
    b = Zeroed(b);
    q = Zeroed(q);
    return a1 < 0 && R_Plus(std::sqrt(a2 * a2 + b * b + q * q), a2, b, q) < Real{kLimitingForm};
}

// The logarithm term and the two factors along one axis (ln(R + xi), X11
// and X32 for xi; those of eta likewise), a at the corner along that axis and
// b along the other. Near the backward extension of an edge R + a vanishes:
// there the caller chose the limiting form.
template <class Real>
void Axis_Terms(Real r, Real a, Real b, Real q, bool limit, Real& log_term, Real& f11, Real& f32)
{
    if (limit) {
        log_term = -std::log(r - a);
        f11 = 0;
        f32 = 0;
        return;
    }
    const Real ra = R_Plus(r, a, b, q);
    log_term = std::log(ra);
    f11 = 1 / (r * ra);
    f32 = (r + ra) * f11 * f11 / r;
}

template <class Real>
void Set_Rect_Geometry(Rect_Geometry<Real>& g, Real xi, Real et, Real q, Real sd, Real cd, bool xi_limit,
                       bool et_limit)
{
    xi = Zeroed(xi);
    et = Zeroed(et);
    q = Zeroed(q);
    g.xi = xi;
    g.et = et;
    g.q = q;
    g.xi2 = xi * xi;
    g.et2 = et * et;
    g.q2 = q * q;
    g.r2 = g.xi2 + g.et2 + g.q2;
    g.r = std::sqrt(g.r2);
    if (g.r == 0) return;
    const Real r = g.r;
    g.r3 = r * g.r2;
    g.r5 = g.r3 * g.r2;
    g.y = et * cd + q * sd;
    g.d = et * sd - q * cd;
    g.tt = q == 0 ? 0 : std::atan(xi * et / (q * r));
    Axis_Terms(r, xi, et, q, xi_limit, g.alx, g.x11, g.x32);
    Axis_Terms(r, et, xi, q, et_limit, g.ale, g.y11, g.y32);
    g.ey = sd / r - g.y * q / g.r3;
    g.ez = cd / r + g.d * q / g.r3;
    g.fy = g.d / g.r3 + g.xi2 * g.y32 * sd;
    g.fz = g.y / g.r3 + g.xi2 * g.y32 * cd;
    g.gy = 2 * g.x11 * sd - g.y * q * g.x32;
    g.gz = 2 * g.x11 * cd + g.d * q * g.x32;
    g.hy = g.d * q * g.x32 + xi * q * g.y32 * sd;
    g.hz = g.y * q * g.x32 + xi * q * g.y32 * cd;
}

template <class Real>
void Rect_Part_A(const Medium<Real>& m, const Rect_Geometry<Real>& g, Real xi, Real et, Real q, Real disl1,
                 Real disl2, Real disl3, Real u[12])
{
    const Real alp1 = m.alp1, alp2 = m.alp2, sd = m.sd, cd = m.cd;
    const Real r = g.r, r3 = g.r3, q2 = g.q2, xi2 = g.xi2, y32 = g.y32, y = g.y, d = g.d;
    const Real xy = xi * g.y11, qx = q * g.x11, qy = q * g.y11;
    Real du[12];
    Okada_Clear(u);
    if (disl1 != 0) {
        du[0] = g.tt / 2 + alp2 * xi * qy;
        du[1] = alp2 * q / r;
        du[2] = alp1 * g.ale - alp2 * q * qy;
        du[3] = -alp1 * qy - alp2 * xi2 * q * y32;
        du[4] = -alp2 * xi * q / r3;
        du[5] = alp1 * xy + alp2 * xi * q2 * y32;
        du[6] = alp1 * xy * sd + alp2 * xi * g.fy + d / 2 * g.x11;
        du[7] = alp2 * g.ey;
        du[8] = alp1 * (cd / r + qy * sd) - alp2 * q * g.fy;
        du[9] = alp1 * xy * cd + alp2 * xi * g.fz + y / 2 * g.x11;
        du[10] = alp2 * g.ez;
        du[11] = -alp1 * (sd / r - qy * cd) - alp2 * q * g.fz;
        Okada_Add(disl1, du, u);
    }
    if (disl2 != 0) {
        du[0] = alp2 * q / r;
        du[1] = g.tt / 2 + alp2 * et * qx;
        du[2] = alp1 * g.alx - alp2 * q * qx;
        du[3] = -alp2 * xi * q / r3;
        du[4] = -qy / 2 - alp2 * et * q / r3;
        du[5] = alp1 / r + alp2 * q2 / r3;
        du[6] = alp2 * g.ey;
        du[7] = alp1 * d * g.x11 + xy / 2 * sd + alp2 * et * g.gy;
        du[8] = alp1 * y * g.x11 - alp2 * q * g.gy;
        du[9] = alp2 * g.ez;
        du[10] = alp1 * y * g.x11 + xy / 2 * cd + alp2 * et * g.gz;
        du[11] = -alp1 * d * g.x11 - alp2 * q * g.gz;
        Okada_Add(disl2, du, u);
    }
    if (disl3 != 0) {
        du[0] = -alp1 * g.ale - alp2 * q * qy;
        du[1] = -alp1 * g.alx - alp2 * q * qx;
        du[2] = g.tt / 2 - alp2 * (et * qx + xi * qy);
        du[3] = -alp1 * xy + alp2 * xi * q2 * y32;
        du[4] = -alp1 / r + alp2 * q2 / r3;
        du[5] = -alp1 * qy - alp2 * q * q2 * y32;
        du[6] = -alp1 * (cd / r + qy * sd) - alp2 * q * g.fy;
        du[7] = -alp1 * y * g.x11 - alp2 * q * g.gy;
        du[8] = alp1 * (d * g.x11 + xy * sd) + alp2 * q * g.hy;
        du[9] = alp1 * (sd / r - qy * cd) - alp2 * q * g.fz;
        du[10] = alp1 * d * g.x11 - alp2 * q * g.gz;
        du[11] = alp1 * (y * g.x11 + xy * cd) + alp2 * q * g.hz;
        Okada_Add(disl3, du, u);
    }
}

template <class Real>
void Rect_Part_B(const Medium<Real>& m, const Rect_Geometry<Real>& g, Real xi, Real et, Real q, Real disl1,
                 Real disl2, Real disl3, Real u[12])
{
    const Real alp3 = m.alp3, sd = m.sd, cd = m.cd, sdcd = m.sdcd, sdsd = m.sdsd, cdcd = m.cdcd;
    const Real r = g.r, r3 = g.r3, q2 = g.q2, xi2 = g.xi2, y32 = g.y32, y = g.y, d = g.d;
    const Real rd = r + d;
    const Real d11 = 1 / (r * rd);
    const Real aj2 = xi * y / rd * d11;
    const Real aj5 = -(d + y * y / rd) * d11;
    Real ai3, ai4, ak1, ak3, aj3, aj6;
    if (cd != 0) {
        if (xi == 0) {
            ai4 = 0;
        } else {
            const Real x = std::sqrt(xi2 + q2);
            ai4 = 1 / cdcd *
                  (xi / rd * sdcd + 2 * std::atan((et * (x + q * cd) + x * (r + x) * sd) / (xi * (r + x) * cd)));
        }
        ai3 = (y * cd / rd - g.ale + sd * std::log(rd)) / cdcd;
        ak1 = xi * (d11 - g.y11 * sd) / cd;
        ak3 = (q * g.y11 - y * d11) / cd;
        aj3 = (ak1 - aj2 * sd) / cd;
        aj6 = (ak3 - aj5 * sd) / cd;
    } else {
        const Real rd2 = rd * rd;
        ai3 = (et / rd + y * q / rd2 - g.ale) / 2;
        ai4 = xi * y / rd2 / 2;
        ak1 = xi * q / rd * d11;
        ak3 = sd / rd * (xi2 * d11 - 1);
        aj3 = -xi / rd2 * (q2 * d11 - 0.5);
        aj6 = -y / rd2 * (xi2 * d11 - 0.5);
    }
    const Real xy = xi * g.y11;
    const Real ai1 = -xi / rd * cd - ai4 * sd;
    const Real ai2 = std::log(rd) + ai3 * sd;
    const Real ak2 = 1 / r + ak3 * sd;
    const Real ak4 = xy * cd - ak1 * sd;
    const Real aj1 = aj5 * cd - aj6 * sd;
    const Real aj4 = -xy - aj2 * cd + aj3 * sd;
    const Real qx = q * g.x11, qy = q * g.y11;
    Real du[12];
    Okada_Clear(u);
    if (disl1 != 0) {
        du[0] = -xi * qy - g.tt - alp3 * ai1 * sd;
        du[1] = -q / r + alp3 * y / rd * sd;
        du[2] = q * qy - alp3 * ai2 * sd;
        du[3] = xi2 * q * y32 - alp3 * aj1 * sd;
        du[4] = xi * q / r3 - alp3 * aj2 * sd;
        du[5] = -xi * q2 * y32 - alp3 * aj3 * sd;
        du[6] = -xi * g.fy - d * g.x11 + alp3 * (xy + aj4) * sd;
        du[7] = -g.ey + alp3 * (1 / r + aj5) * sd;
        du[8] = q * g.fy - alp3 * (qy - aj6) * sd;
        du[9] = -xi * g.fz - y * g.x11 + alp3 * ak1 * sd;
        du[10] = -g.ez + alp3 * y * d11 * sd;
        du[11] = q * g.fz + alp3 * ak2 * sd;
        Okada_Add(disl1, du, u);
    }
    if (disl2 != 0) {
        du[0] = -q / r + alp3 * ai3 * sdcd;
        du[1] = -et * qx - g.tt - alp3 * xi / rd * sdcd;
        du[2] = q * qx + alp3 * ai4 * sdcd;
        du[3] = xi * q / r3 + alp3 * aj4 * sdcd;
        du[4] = et * q / r3 + qy + alp3 * aj5 * sdcd;
        du[5] = -q2 / r3 + alp3 * aj6 * sdcd;
        du[6] = -g.ey + alp3 * aj1 * sdcd;
        du[7] = -et * g.gy - xy * sd + alp3 * aj2 * sdcd;
        du[8] = q * g.gy + alp3 * aj3 * sdcd;
        du[9] = -g.ez - alp3 * ak3 * sdcd;
        du[10] = -et * g.gz - xy * cd - alp3 * xi * d11 * sdcd;
        du[11] = q * g.gz - alp3 * ak4 * sdcd;
        Okada_Add(disl2, du, u);
    }
    if (disl3 != 0) {
        du[0] = q * qy - alp3 * ai3 * sdsd;
        du[1] = q * qx + alp3 * xi / rd * sdsd;
        du[2] = et * qx + xi * qy - g.tt - alp3 * ai4 * sdsd;
        du[3] = -xi * q2 * y32 - alp3 * aj4 * sdsd;
        du[4] = -q2 / r3 - alp3 * aj5 * sdsd;
        du[5] = q * q2 * y32 - alp3 * aj6 * sdsd;
        du[6] = q * g.fy - alp3 * aj1 * sdsd;
        du[7] = q * g.gy - alp3 * aj2 * sdsd;
        du[8] = -q * g.hy - alp3 * aj3 * sdsd;
        du[9] = q * g.fz + alp3 * ak3 * sdsd;
        du[10] = q * g.gz + alp3 * xi * d11 * sdsd;
        du[11] = -q * g.hz + alp3 * ak4 * sdsd;
        Okada_Add(disl3, du, u);
    }
}

template <class Real>
void Rect_Part_C(const Medium<Real>& m, const Rect_Geometry<Real>& g, Real xi, Real et, Real q, Real z, Real disl1,
                 Real disl2, Real disl3, Real u[12])
{
    const Real alp4 = m.alp4, alp5 = m.alp5, sd = m.sd, cd = m.cd, sdsd = m.sdsd, cdcd = m.cdcd, sdcd = m.sdcd;
    const Real r = g.r, r2 = g.r2, r3 = g.r3, r5 = g.r5, q2 = g.q2, xi2 = g.xi2, y = g.y, d = g.d;
    const Real x11 = g.x11, y11 = g.y11, x32 = g.x32, y32 = g.y32;
    const Real c = d + z;
    const Real x53 = (8 * r2 + 9 * r * xi + 3 * xi2) * x11 * x11 * x11 / r2;
    const Real y53 = (8 * r2 + 9 * r * et + 3 * g.et2) * y11 * y11 * y11 / r2;
    const Real h = q * cd - z;
    const Real z32 = sd / r3 - h * y32;
    const Real z53 = 3 * sd / r5 - h * y53;
    const Real y0 = y11 - xi2 * y32;
    const Real z0 = z32 - xi2 * z53;
    const Real ppy = cd / r3 + q * y32 * sd;
    const Real ppz = sd / r3 - q * y32 * cd;
    const Real qq = z * y32 + z32 + z0;
    const Real qqy = 3 * c * d / r5 - qq * sd;
    const Real qqz = 3 * c * y / r5 - qq * cd + q * y32;
    const Real xy = xi * y11;
    const Real qy = q * y11;
    const Real qr = 3 * q / r5;
    const Real cdr = (c + d) / r3;
    const Real yy0 = y / r3 - y0 * cd;
    Real du[12];
    Okada_Clear(u);
    if (disl1 != 0) {
        du[0] = alp4 * xy * cd - alp5 * xi * q * z32;
        du[1] = alp4 * (cd / r + 2 * qy * sd) - alp5 * c * q / r3;
        du[2] = alp4 * qy * cd - alp5 * (c * et / r3 - z * y11 + xi2 * z32);
        du[3] = alp4 * y0 * cd - alp5 * q * z0;
        du[4] = -alp4 * xi * (cd / r3 + 2 * q * y32 * sd) + alp5 * c * xi * qr;
        du[5] = -alp4 * xi * q * y32 * cd + alp5 * xi * (3 * c * et / r5 - qq);
        du[6] = -alp4 * xi * ppy * cd - alp5 * xi * qqy;
        du[7] = alp4 * 2 * (d / r3 - y0 * sd) * sd - y / r3 * cd - alp5 * (cdr * sd - et / r3 - c * y * qr);
        du[8] = -alp4 * q / r3 + yy0 * sd + alp5 * (cdr * cd + c * d * qr - (y0 * cd + q * z0) * sd);
        du[9] = alp4 * xi * ppz * cd - alp5 * xi * qqz;
        du[10] = alp4 * 2 * (y / r3 - y0 * cd) * sd + d / r3 * cd - alp5 * (cdr * cd + c * d * qr);
        du[11] = yy0 * cd - alp5 * (cdr * sd - c * y * qr - y0 * sdsd + q * z0 * cd);
        Okada_Add(disl1, du, u);
    }
    if (disl2 != 0) {
        du[0] = alp4 * cd / r - qy * sd - alp5 * c * q / r3;
        du[1] = alp4 * y * x11 - alp5 * c * et * q * x32;
        du[2] = -d * x11 - xy * sd - alp5 * c * (x11 - q2 * x32);
        du[3] = -alp4 * xi / r3 * cd + alp5 * c * xi * qr + xi * q * y32 * sd;
        du[4] = -alp4 * y / r3 + alp5 * c * et * qr;
        du[5] = d / r3 - y0 * sd + alp5 * c / r3 * (1 - 3 * q2 / r2);
        du[6] = -alp4 * et / r3 + y0 * sdsd - alp5 * (cdr * sd - c * y * qr);
        du[7] = alp4 * (x11 - y * y * x32) - alp5 * c * ((d + 2 * q * cd) * x32 - y * et * q * x53);
        du[8] = xi * ppy * sd + y * d * x32 + alp5 * c * ((y + 2 * q * sd) * x32 - y * q2 * x53);
        du[9] = -q / r3 + y0 * sdcd - alp5 * (cdr * cd + c * d * qr);
        du[10] = alp4 * y * d * x32 - alp5 * c * ((y - 2 * q * sd) * x32 + d * et * q * x53);
        du[11] = -xi * ppz * sd + x11 - d * d * x32 - alp5 * c * ((d - 2 * q * cd) * x32 - d * q2 * x53);
        Okada_Add(disl2, du, u);
    }
    if (disl3 != 0) {
        du[0] = -alp4 * (sd / r + qy * cd) - alp5 * (z * y11 - q2 * z32);
        du[1] = alp4 * 2 * xy * sd + d * x11 - alp5 * c * (x11 - q2 * x32);
        du[2] = alp4 * (y * x11 + xy * cd) + alp5 * q * (c * et * x32 + xi * z32);
        du[3] = alp4 * xi / r3 * sd + xi * q * y32 * cd + alp5 * xi * (3 * c * et / r5 - 2 * z32 - z0);
        du[4] = alp4 * 2 * y0 * sd - d / r3 + alp5 * c / r3 * (1 - 3 * q2 / r2);
        du[5] = -alp4 * yy0 - alp5 * (c * et * qr - q * z0);
        du[6] = alp4 * (q / r3 + y0 * sdcd) + alp5 * (z / r3 * cd + c * d * qr - q * z0 * sd);
        du[7] = -alp4 * 2 * xi * ppy * sd - y * d * x32 + alp5 * c * ((y + 2 * q * sd) * x32 - y * q2 * x53);
        du[8] = -alp4 * (xi * ppy * cd - x11 + y * y * x32) +
                alp5 * (c * ((d + 2 * q * cd) * x32 - y * et * q * x53) + xi * qqy);
        du[9] = -et / r3 + y0 * cdcd - alp5 * (z / r3 * sd - c * y * qr - y0 * sdsd + q * z0 * cd);
        du[10] = alp4 * 2 * xi * ppz * sd - x11 + d * d * x32 - alp5 * c * ((d - 2 * q * cd) * x32 - d * q2 * x53);
        du[11] = alp4 * (xi * ppz * cd + y * d * x32) +
                 alp5 * (c * ((y - 2 * q * sd) * x32 + d * et * q * x53) + xi * qqz);
        Okada_Add(disl3, du, u);
    }
}

template <class Real>
int Rect_Source(Medium<Real>& m, Rect_Geometry<Real>& g, Real alpha, Real x, Real y, Real z, Real depth, Real dip,
                Real L1, Real L2, Real W1, Real W2, Real disl1, Real disl2, Real disl3, Real out[12])
{
    if (z > 0) z = -0.001;
    Okada_Clear(out);
    int on_edge = 0;
    Set_Medium(m, alpha, dip);
    const Real sd = m.sd, cd = m.cd;
    const Real xis[2] = {x + L1, x - L2};
    Real a[12], b[12], c[12], du[12];

    // Corners alternate in sign: (1,1) and (2,2) add, (1,2) and (2,1) subtract.
    for (int image = 0; image < 2; ++image) {
        const Real d = image ? depth - z : depth + z;
        const Real p = y * cd + d * sd;
        const Real q = y * sd - d * cd;
        const Real ets[2] = {p + W1, p - W2};
        // Okada (2002): both corners of a row take the limiting form of the
        // along-strike terms when R + xi nearly vanishes at either, both of a
        // column that of the down-dip terms when R + eta does.
        bool xi_limit[2], et_limit[2];
        for (int i = 0; i < 2; ++i) {
            xi_limit[i] = Near_Extension(xis[0], xis[1], ets[i], q);
            et_limit[i] = Near_Extension(ets[0], ets[1], xis[i], q);
        }
        for (int k = 0; k < 2; ++k) {
            for (int j = 0; j < 2; ++j) {
                if (!image && std::fabs(q) <= 1e-12 &&
                    ((xis[0] * xis[1] <= 0 && std::fabs(ets[k]) <= 1e-12) ||
                     (ets[0] * ets[1] <= 0 && std::fabs(xis[j]) <= 1e-12)))
                    ++on_edge;
                Set_Rect_Geometry(g, xis[j], ets[k], q, sd, cd, xi_limit[k], et_limit[j]);
                // The station is on a corner: no deformation is defined there.
                if (g.r == 0) {
                    Okada_Clear(out);
                    return std::max(on_edge, 1);
                }
                Rect_Part_A(m, g, g.xi, g.et, g.q, disl1, disl2, disl3, a);
                if (!image) {
                    for (int i = 0; i < 12; i += 3) {
                        const Real s = i < 9 ? 1 : -1;
                        du[i] = -s * a[i];
                        du[i + 1] = s * (-a[i + 1] * cd + a[i + 2] * sd);
                        du[i + 2] = s * (-a[i + 1] * sd - a[i + 2] * cd);
                    }
                } else {
                    Rect_Part_B(m, g, g.xi, g.et, g.q, disl1, disl2, disl3, b);
                    Rect_Part_C(m, g, g.xi, g.et, g.q, z, disl1, disl2, disl3, c);
                    for (int i = 0; i < 12; i += 3) {
                        du[i] = a[i] + b[i] + z * c[i];
                        du[i + 1] = (a[i + 1] + b[i + 1] + z * c[i + 1]) * cd - (a[i + 2] + b[i + 2] + z * c[i + 2]) * sd;
                        du[i + 2] = (a[i + 1] + b[i + 1] - z * c[i + 1]) * sd + (a[i + 2] + b[i + 2] - z * c[i + 2]) * cd;
                    }
                    du[9] += c[0];
                    du[10] += c[1] * cd - c[2] * sd;
                    du[11] -= c[1] * sd + c[2] * cd;
                }
                const Real sign = j + k == 1 ? -1 : 1;
                for (int i = 0; i < 12; ++i) out[i] += sign * du[i];
            }
        }
    }
    // A station on a corner or on the line where R + d vanishes has no
    // defined deformation: report it as on an edge with zeros, not NaN.
    for (int i = 0; i < 12; ++i)
        if (!std::isfinite(out[i])) {
            Okada_Clear(out);
            return on_edge > 0 ? on_edge : 1;
        }
    return on_edge;
}

}  // namespace okada
