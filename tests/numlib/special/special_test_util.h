// Shared checks of the special-function tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

// The last posting has this type, code and routine, and (unless real1 is
// 0) real parameter 1.
inline bool Posted(const nml_test::ErrorCapture& capture, int type, int code,
                   const std::string& routine, double real1)
{
    if (capture.posted().empty()) return false;
    const nml_test::PostedError& e = capture.posted().back();
    return e.type == type && e.code == code && e.routine == routine &&
           (real1 == 0 || e.reals[1] == real1);
}

// Distance in units in the last place of the reference, measured at the
// reference's binade (0 when both are equal, including both infinite).
template <class T>
double Ulps(T got, double ref)
{
    if (static_cast<double>(got) == ref) return 0;
    if (ref == 0) return std::fabs(static_cast<double>(got)) / std::numeric_limits<T>::denorm_min();
    int e;
    std::frexp(ref, &e);
    const double ulp = std::ldexp(1.0, e - std::numeric_limits<T>::digits);
    return std::fabs(static_cast<double>(got) - ref) / std::max(ulp, static_cast<double>(std::numeric_limits<T>::denorm_min()));
}
