#include "wavedata/calc_distaz.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHalfPi = 1.570796327;
constexpr double kTwoPi = 6.283185307;
constexpr double kDegToRad = 0.01745329;

// Geocentric colatitude of a geographic latitude in degrees.
double Colatitude(float lat)
{
    return kHalfPi - std::atan(0.99330524 * std::tan(lat * kDegToRad));
}

double Longitude(float lon)
{
    double phi = lon * kDegToRad;
    return phi < 0 ? phi + kTwoPi : phi;
}

// Angle of a cosine that rounding may have pushed just past +-1.
double Safe_Acos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

}  // namespace

void Calc_DistAz(float lat1, float lon1, float lat2, float lon2, float* gcarc, float* dist,
                 float* az, float* baz)
{
    double t1 = Colatitude(lat1), t2 = Colatitude(lat2);
    double p1 = Longitude(lon1), p2 = Longitude(lon2);
    double cos_delta = std::sin(t2) * std::cos(p2) * std::sin(t1) * std::cos(p1) +
                       std::sin(t2) * std::sin(p2) * std::sin(t1) * std::sin(p1) +
                       std::cos(t2) * std::cos(t1);
    cos_delta = std::clamp(cos_delta, -1.0, 1.0);
    double degrees = std::acos(cos_delta) * 57.29577951;
    *gcarc = static_cast<float>(degrees);
    *dist = static_cast<float>(degrees * 0.01745329252 * 6371.0);

    double sin_delta = std::sqrt(1.0 - cos_delta * cos_delta);
    if (!(sin_delta > 1e-9)) {
        *az = 0.0f;
        *baz = 0.0f;
        return;
    }
    double a = Safe_Acos((std::sin(t2) * std::cos(t1) - std::cos(t2) * std::sin(t1) * std::cos(p2 - p1)) /
                         sin_delta);
    if (std::sin(p1 - p2) < 0) a = kTwoPi - a;
    double b = Safe_Acos((std::cos(t2) * std::sin(t1) - std::sin(t2) * std::cos(t1) * std::cos(p2 - p1)) /
                         sin_delta);
    if (std::sin(p2 - p1) < 0) b = kTwoPi - b;
    *az = static_cast<float>(a * 57.29577951);
    *baz = static_cast<float>(b * 57.29577951);
}
