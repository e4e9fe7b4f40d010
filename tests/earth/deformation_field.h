// Checks shared by the half-space deformation tests: any field that returns
// the displacement and its nine derivatives at a point.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "earth/earth_ehs.h"

using Result12 = std::array<double, 12>;
using Field = std::function<Result12(double x, double y, double z)>;

// du_i/dx_axis from the twelve results.
inline double Gradient(const Result12& r, int i, int axis) { return r[static_cast<std::size_t>(3 + 3 * axis + i)]; }

// Largest |difference| between the nine derivative results and central
// differences of the displacements, relative to the largest derivative.
inline double Derivative_Mismatch(const Field& f, double x, double y, double z, double h)
{
    const Result12 at = f(x, y, z);
    double worst = 0, scale = 0;
    for (int axis = 0; axis < 3; ++axis) {
        double p[3] = {x, y, z}, m[3] = {x, y, z};
        p[axis] += h;
        m[axis] -= h;
        const Result12 up = f(p[0], p[1], p[2]), down = f(m[0], m[1], m[2]);
        for (int i = 0; i < 3; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            worst = std::max(worst, std::fabs((up[k] - down[k]) / (2 * h) - Gradient(at, i, axis)));
            scale = std::max(scale, std::fabs(Gradient(at, i, axis)));
        }
    }
    return worst / scale;
}

// Stress (xx, yy, zz, xy, xz, yz) from the derivative results.
inline std::array<double, 6> Stress(const ZQ_Earth_EHS& model, const Result12& r)
{
    const double strain[6] = {Gradient(r, 0, 0), Gradient(r, 1, 1), Gradient(r, 2, 2),
                              (Gradient(r, 0, 1) + Gradient(r, 1, 0)) / 2, (Gradient(r, 0, 2) + Gradient(r, 2, 0)) / 2,
                              (Gradient(r, 1, 2) + Gradient(r, 2, 1)) / 2};
    std::array<double, 6> s{};
    model.StrainToStress(strain, s.data());
    return s;
}

// Traction on the plane z = 0 (xz, yz, zz) relative to the largest stress.
inline double Surface_Traction(const ZQ_Earth_EHS& model, const Field& f, double x, double y)
{
    const std::array<double, 6> s = Stress(model, f(x, y, 0));
    double scale = 0;
    for (double v : s) scale = std::max(scale, std::fabs(v));
    return std::max({std::fabs(s[4]), std::fabs(s[5]), std::fabs(s[2])}) / scale;
}

// Body force left by the field (div sigma, by central differences of the
// stresses) relative to the stress gradients' size.
inline double Equilibrium_Mismatch(const ZQ_Earth_EHS& model, const Field& f, double x, double y, double z, double h)
{
    // Index of sigma_ij in the six stresses.
    constexpr int kAt[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}};
    double div[3] = {0, 0, 0}, scale = 0;
    for (int j = 0; j < 3; ++j) {
        double p[3] = {x, y, z}, m[3] = {x, y, z};
        p[j] += h;
        m[j] -= h;
        const std::array<double, 6> up = Stress(model, f(p[0], p[1], p[2])), down = Stress(model, f(m[0], m[1], m[2]));
        for (int i = 0; i < 3; ++i) {
            const std::size_t k = static_cast<std::size_t>(kAt[i][j]);
            const double term = (up[k] - down[k]) / (2 * h);
            div[i] += term;
            scale = std::max(scale, std::fabs(term));
        }
    }
    return std::max({std::fabs(div[0]), std::fabs(div[1]), std::fabs(div[2])}) / scale;
}
