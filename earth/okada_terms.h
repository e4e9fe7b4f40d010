// Intermediate quantities of the analytical dislocation solutions (Okada
// 1992), shared by their partial solutions within one call.
#pragma once

#include <numbers>

namespace okada {

// Medium constants and the trigonometry of the dip.
template <class Real>
struct Medium {
    Real alp1 = 0, alp2 = 0, alp3 = 0, alp4 = 0, alp5 = 0;
    Real sd = 0, cd = 0, sdsd = 0, cdcd = 0, sdcd = 0, s2d = 0, c2d = 0;
};

// Station relative to one corner of a rectangular source.
template <class Real>
struct Rect_Geometry {
    Real xi = 0, et = 0, q = 0;  // as used: magnitudes below 1e-6 made 0
    Real xi2 = 0, et2 = 0, q2 = 0, r = 0, r2 = 0, r3 = 0, r5 = 0, y = 0, d = 0, tt = 0;
    Real alx = 0, ale = 0, x11 = 0, y11 = 0, x32 = 0, y32 = 0;
    Real ey = 0, ez = 0, fy = 0, fz = 0, gy = 0, gz = 0, hy = 0, hz = 0;
};

}  // namespace okada

using OkadaMedium = okada::Medium<double>;
using OkadaRectGeometry = okada::Rect_Geometry<double>;

// Station relative to a point source, in the fault system.
struct OkadaPointGeometry {
    double x = 0, y = 0, d = 0;  // as used: magnitudes below 1e-6 made 0
    double p = 0, q = 0, s = 0, t = 0, xy = 0, x2 = 0, y2 = 0, d2 = 0;
    double r = 0, r2 = 0, r3 = 0, r5 = 0, r7 = 0;
    double a3 = 0, a5 = 0, b3 = 0, c3 = 0, qr = 0, qrx = 0;
    double uy = 0, uz = 0, vy = 0, vz = 0, wy = 0, wz = 0;
};

// Adds weight / 2 pi times du to u: how every partial solution scales its
// potency or dislocation.
template <class Real>
inline void Okada_Add(Real weight, const Real du[12], Real u[12])
{
    for (int i = 0; i < 12; ++i) u[i] += weight / (2 * std::numbers::pi_v<Real>) * du[i];
}

template <class Real>
inline void Okada_Clear(Real u[12])
{
    for (int i = 0; i < 12; ++i) u[i] = 0;
}
