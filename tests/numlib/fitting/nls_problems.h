// Published nonlinear least-squares test problems (Moré, Garbow and
// Hillstrom 1981) with analytic Jacobians, and counters of their calls.
#pragma once

#include <cmath>

namespace nls_test {

struct Counts {
    int fcn = 0;
    int jac = 0;
};
inline Counts g_counts;

template <class T>
void rosenbrock(int, int, T x[], T f[])
{
    ++g_counts.fcn;
    f[0] = T(10) * (x[1] - x[0] * x[0]);
    f[1] = T(1) - x[0];
}
template <class T>
void rosenbrock_jac(int, int, T x[], T j[], int ld)
{
    ++g_counts.jac;
    j[0] = T(-20) * x[0];
    j[1] = T(10);
    j[ld] = T(-1);
    j[ld + 1] = T(0);
}

inline void freudenstein_roth(int, int, double x[], double f[])
{
    ++g_counts.fcn;
    f[0] = -13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1];
    f[1] = -29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1];
}
inline void freudenstein_roth_jac(int, int, double x[], double j[], int ld)
{
    ++g_counts.jac;
    j[0] = 1;
    j[1] = 10 * x[1] - 3 * x[1] * x[1] - 2;
    j[ld] = 1;
    j[ld + 1] = 3 * x[1] * x[1] + 2 * x[1] - 14;
}

inline constexpr double kBardY[15] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                                      0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
inline void bard(int, int, double x[], double f[])
{
    ++g_counts.fcn;
    for (int i = 0; i < 15; ++i) {
        const double u = i + 1;
        const double v = 15 - i;
        const double w = std::fmin(u, v);
        f[i] = kBardY[i] - (x[0] + u / (x[1] * v + x[2] * w));
    }
}
inline void bard_jac(int, int, double x[], double j[], int ld)
{
    ++g_counts.jac;
    for (int i = 0; i < 15; ++i) {
        const double u = i + 1;
        const double v = 15 - i;
        const double w = std::fmin(u, v);
        const double d = (x[1] * v + x[2] * w) * (x[1] * v + x[2] * w);
        j[i * ld] = -1;
        j[i * ld + 1] = u * v / d;
        j[i * ld + 2] = u * w / d;
    }
}

inline void powell_singular(int, int, double x[], double f[])
{
    ++g_counts.fcn;
    f[0] = x[0] + 10 * x[1];
    f[1] = std::sqrt(5.0) * (x[2] - x[3]);
    f[2] = (x[1] - 2 * x[2]) * (x[1] - 2 * x[2]);
    f[3] = std::sqrt(10.0) * (x[0] - x[3]) * (x[0] - x[3]);
}
inline void powell_singular_jac(int, int, double x[], double j[], int ld)
{
    ++g_counts.jac;
    const double s5 = std::sqrt(5.0);
    const double s10 = std::sqrt(10.0);
    const double a = x[1] - 2 * x[2];
    const double b = x[0] - x[3];
    const double rows[4][4] = {{1, 10, 0, 0}, {0, 0, s5, -s5}, {0, 2 * a, -4 * a, 0}, {2 * s10 * b, 0, 0, -2 * s10 * b}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) j[i * ld + k] = rows[i][k];
}

}  // namespace nls_test
