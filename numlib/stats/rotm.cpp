#include "numlib/stats/rotm.h"

#include <cmath>

#include "numlib/core/kernels.h"

namespace nml::regress {
namespace {

using nml::detail::Index;

template <class T>
void make(T* d1, T* d2, T* x1, T y1, T* param)
{
    const T gam = T(4096);
    const T gamsq = T(1.678e7);
    const T rgamsq = T(5.96e-8);
    T flag = T(-1), h11 = T(0), h21 = T(0), h12 = T(0), h22 = T(0);
    auto zero = [&] {
        flag = T(-1);
        h11 = h21 = h12 = h22 = T(0);
        *d1 = *d2 = *x1 = T(0);
    };
    if (!(*d1 >= T(0))) {
        zero();
    } else {
        const T p2 = *d2 * y1;
        if (p2 == T(0)) {
            param[0] = T(-2);
            return;
        }
        const T p1 = *d1 * *x1;
        const T q2 = p2 * y1;
        const T q1 = p1 * *x1;
        if (std::fabs(q1) > std::fabs(q2)) {
            h21 = -y1 / *x1;
            h12 = p2 / p1;
            const T u = T(1) - h12 * h21;
            if (u > T(0)) {
                flag = T(0);
                *d1 /= u;
                *d2 /= u;
                *x1 *= u;
            } else {
                zero();
            }
        } else if (q2 < T(0)) {
            zero();
        } else {
            flag = T(1);
            h11 = p1 / p2;
            h22 = *x1 / y1;
            const T u = T(1) + h11 * h22;
            const T t = *d2 / u;
            *d2 = *d1 / u;
            *d1 = t;
            *x1 = y1 * u;
        }
        // Before rescaling, the implied unit entries become explicit.
        auto full = [&] {
            if (flag == T(0)) {
                h11 = h22 = T(1);
            } else if (flag == T(1)) {
                h21 = T(-1);
                h12 = T(1);
            }
            flag = T(-1);
        };
        const T gam2 = std::pow(gam, T(2));
        // An infinite weight stays infinite whatever it is divided by: it
        // is left as it is rather than rescaled for ever.
        if (*d1 != T(0)) {
            while (std::isfinite(*d1) && (*d1 <= rgamsq || *d1 >= gamsq)) {
                full();
                if (*d1 <= rgamsq) {
                    *d1 *= gam2;
                    *x1 /= gam;
                    h11 /= gam;
                    h12 /= gam;
                } else {
                    *d1 /= gam2;
                    *x1 *= gam;
                    h11 *= gam;
                    h12 *= gam;
                }
            }
        }
        if (*d2 != T(0)) {
            while (std::isfinite(*d2) && (std::fabs(*d2) <= rgamsq || std::fabs(*d2) >= gamsq)) {
                full();
                if (std::fabs(*d2) <= rgamsq) {
                    *d2 *= gam2;
                    h21 /= gam;
                    h22 /= gam;
                } else {
                    *d2 /= gam2;
                    h21 *= gam;
                    h22 *= gam;
                }
            }
        }
    }
    param[0] = flag;
    if (flag < T(0)) {
        param[1] = h11;
        param[2] = h21;
        param[3] = h12;
        param[4] = h22;
    } else if (flag == T(0)) {
        param[2] = h21;
        param[3] = h12;
    } else {
        param[1] = h11;
        param[4] = h22;
    }
}

template <class T>
void apply(int n, T* x, int incx, T* y, int incy, const T* param)
{
    const T flag = param[0];
    if (n < 1 || flag == T(-2)) return;
    Index ix = nml::detail::first_index(n, incx);
    Index iy = nml::detail::first_index(n, incy);
    for (int i = 0; i < n; ++i, ix += incx, iy += incy) {
        const T w = x[ix], z = y[iy];
        if (flag == T(0)) {
            x[ix] = w + z * param[3];
            y[iy] = w * param[2] + z;
        } else if (flag == T(1)) {
            x[ix] = w * param[1] + z;
            y[iy] = -w + param[4] * z;
        } else {
            x[ix] = w * param[1] + z * param[3];
            y[iy] = w * param[2] + z * param[4];
        }
    }
}

}  // namespace

void drotmg(double* d1, double* d2, double* x1, double y1, double* param)
{
    make(d1, d2, x1, y1, param);
}
void srotmg(float* d1, float* d2, float* x1, float y1, float* param)
{
    make(d1, d2, x1, y1, param);
}
void drotm(int n, double* x, int incx, double* y, int incy, const double* param)
{
    apply(n, x, incx, y, incy, param);
}
void srotm(int n, float* x, int incx, float* y, int incy, const float* param)
{
    apply(n, x, incx, y, incy, param);
}

}  // namespace nml::regress
