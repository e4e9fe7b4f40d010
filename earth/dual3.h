// A value with its gradient by x, y and z: the closed-form loads are written
// once and their exact partial derivatives follow by the chain rule.
#pragma once

#include <cmath>

struct Dual3 {
    double v = 0;
    double d[3] = {0, 0, 0};

    static Dual3 Var(double value, int axis)
    {
        Dual3 r{value, {0, 0, 0}};
        r.d[axis] = 1;
        return r;
    }
};

inline Dual3 operator+(Dual3 a, const Dual3& b)
{
    a.v += b.v;
    for (int i = 0; i < 3; ++i) a.d[i] += b.d[i];
    return a;
}

inline Dual3 operator-(Dual3 a, const Dual3& b)
{
    a.v -= b.v;
    for (int i = 0; i < 3; ++i) a.d[i] -= b.d[i];
    return a;
}

inline Dual3 operator*(const Dual3& a, const Dual3& b)
{
    Dual3 r{a.v * b.v, {}};
    for (int i = 0; i < 3; ++i) r.d[i] = a.d[i] * b.v + a.v * b.d[i];
    return r;
}

inline Dual3 operator/(const Dual3& a, const Dual3& b)
{
    Dual3 r{a.v / b.v, {}};
    for (int i = 0; i < 3; ++i) r.d[i] = (a.d[i] * b.v - a.v * b.d[i]) / (b.v * b.v);
    return r;
}

inline Dual3 operator*(double s, Dual3 a)
{
    a.v *= s;
    for (double& g : a.d) g *= s;
    return a;
}

inline Dual3 operator+(double s, Dual3 a)
{
    a.v += s;
    return a;
}

inline Dual3 Sqrt(const Dual3& a)
{
    Dual3 r{std::sqrt(a.v), {}};
    for (int i = 0; i < 3; ++i) r.d[i] = a.d[i] / (2 * r.v);
    return r;
}

inline Dual3 operator/(double s, const Dual3& a) { return Dual3{s, {0, 0, 0}} / a; }
