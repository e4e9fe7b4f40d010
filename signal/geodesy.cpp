#include "signal/geodesy.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kEarthRadius = 6367445.0;
constexpr double kToRad = 0.017453292519943295;
constexpr double kToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// A whole number as int, saturated at the int range; NaN gives 0.
int To_Int(double whole)
{
    if (!(whole == whole)) return 0;
    if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(whole);
}

}  // namespace

float Geo_Distance(double lon1, double lat1, double lon2, double lat2)
{
    // The cosine of a zero angle comes out as 1 - 1e-16 for some points,
    // which the arc cosine turns into 0.1 m.
    if (lon1 == lon2 && lat1 == lat2) return 0.0f;
    double p1 = lat1 * kToRad, p2 = lat2 * kToRad;
    double dl = (lon2 - lon1) * kToRad;
    double c = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
    // Rounding can push c just past 1 for (nearly) identical points.
    c = std::clamp(c, -1.0, 1.0);
    return static_cast<float>(kEarthRadius * std::acos(c));
}

float Geo_Azimuth(double lon1, double lat1, double lon2, double lat2)
{
    double p1 = lat1 * kToRad, p2 = lat2 * kToRad;
    double dl = (lon2 - lon1) * kToRad;
    // Longitudes far outside +-360 would take the loops below very long.
    if (std::fabs(dl) > 4 * kPi) dl = std::fmod(dl, 2 * kPi);
    while (dl < -kPi) dl += 2 * kPi;
    while (dl >= kPi) dl -= 2 * kPi;
    double y = std::sin(dl) * std::cos(p2);
    double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    double a = std::atan2(y, x) * kToDeg;
    float az = static_cast<float>(std::fmod(a + 360, 360));
    return az < 360.0f ? az : 0.0f;  // 359.99999999 rounds up to 360 in float
}

float Geo_Azimuth_From_End(double lon1, double lat1, double lon2, double lat2)
{
    return std::fmod(Geo_Azimuth(lon2, lat2, lon1, lat1) + 180.0f, 360.0f);
}

int Floor_Int(double x) { return To_Int(std::floor(x)); }

int Ceil_Int(double x) { return To_Int(std::ceil(x)); }

int Round_Int(double x) { return To_Int(std::floor(x + 0.5)); }

int Round_Int_F(float x) { return To_Int(std::floor(static_cast<double>(x) + 0.5)); }
