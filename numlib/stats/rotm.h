// Modified (square-root-free) Givens rotations. The parameter record is
// {flag, h11, h21, h12, h22}: flag -2 identity, 0 unit diagonal, 1 unit
// off-diagonal (h21 = -1, h12 = 1), -1 all four stored.
#pragma once

namespace nml::regress {

// H with H (x1, y1)^T = (x1', 0)^T and d1 x1^2 + d2 y1^2 = d1' x1'^2; d1, d2
// and x1 are replaced.
void drotmg(double* d1, double* d2, double* x1, double y1, double* param);
void srotmg(float* d1, float* d2, float* x1, float y1, float* param);

// Applies H to the n pairs (x_i, y_i) taken with the strides.
void drotm(int n, double* x, int incx, double* y, int incy, const double* param);
void srotm(int n, float* x, int incx, float* y, int incy, const float* param);

template <class T>
inline void rotmg(T* d1, T* d2, T* x1, T y1, T* param);
template <>
inline void rotmg<double>(double* d1, double* d2, double* x1, double y1, double* param)
{
    drotmg(d1, d2, x1, y1, param);
}
template <>
inline void rotmg<float>(float* d1, float* d2, float* x1, float y1, float* param)
{
    srotmg(d1, d2, x1, y1, param);
}

template <class T>
inline void rotm(int n, T* x, int incx, T* y, int incy, const T* param);
template <>
inline void rotm<double>(int n, double* x, int incx, double* y, int incy, const double* param)
{
    drotm(n, x, incx, y, incy, param);
}
template <>
inline void rotm<float>(int n, float* x, int incx, float* y, int incy, const float* param)
{
    srotm(n, x, incx, y, incy, param);
}

}  // namespace nml::regress
