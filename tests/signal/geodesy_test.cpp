#include "signal/geodesy.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kR = 6367445.0;
constexpr double kRad = M_PI / 180;

// Haversine distance on the same sphere: an independent formula that stays
// accurate for short distances.
double Haversine(double lon1, double lat1, double lon2, double lat2)
{
    double s1 = std::sin((lat2 - lat1) * kRad / 2), s2 = std::sin((lon2 - lon1) * kRad / 2);
    double h = s1 * s1 + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * s2 * s2;
    return 2 * kR * std::asin(std::sqrt(h));
}

struct Vec {
    double x, y, z;
};
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(double lon, double lat)
{
    return {std::cos(lat * kRad) * std::cos(lon * kRad), std::cos(lat * kRad) * std::sin(lon * kRad),
            std::sin(lat * kRad)};
}

// Azimuth at (lon, lat) of the tangent direction t, from the local north and
// east vectors.
double Azimuth_Of(Vec t, double lon, double lat)
{
    Vec north{-std::sin(lat * kRad) * std::cos(lon * kRad), -std::sin(lat * kRad) * std::sin(lon * kRad),
              std::cos(lat * kRad)};
    Vec east{-std::sin(lon * kRad), std::cos(lon * kRad), 0};
    double a = std::atan2(Dot(t, east), Dot(t, north)) / kRad;
    return a < 0 ? a + 360 : a;
}

double Angle_Diff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

TEST(Geodesy, PublishedDistancesAndBearings)
{
    EXPECT_NEAR(Geo_Distance(0, 0, 1, 0), kR * M_PI / 180, 0.01);   // 111132.88 m
    EXPECT_NEAR(Geo_Distance(0, 0, 0, 90), kR * M_PI / 2, 1.0);     // 10001959.2 m
    struct Case {
        double lon1, lat1, lon2, lat2;
        float azimuth, from_end;
    } cases[] = {
        {0, 0, 1, 0, 90, 90},
        {0, 0, 0, 1, 0, 0},
        {0, 0, -1, 0, 270, 270},
        {179.5, 0, -179.5, 0, 90, 90},    // across the date line
        {-179.5, 0, 179.5, 0, 270, 270},
        {10, 45, 10, 45, 0, 180},         // identical points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon1 << "," << c.lat1 << " -> " << c.lon2 << "," << c.lat2);
        EXPECT_NEAR(Geo_Azimuth(c.lon1, c.lat1, c.lon2, c.lat2), c.azimuth, 1e-4);
        EXPECT_NEAR(Geo_Azimuth_From_End(c.lon1, c.lat1, c.lon2, c.lat2), c.from_end, 1e-4);
    }
    // Longitudes given past +-180 still wrap.
    EXPECT_NEAR(Geo_Azimuth(-540, 0, 1e6 * 360 - 179, 0), 90, 1e-3);  // 180 -> -179
}

TEST(Geodesy, AgreesWithIndependentSphericalFormulas)
{
    std::uint64_t s = 99;
    auto next = [&s](double lo, double hi) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + (hi - lo) * static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    for (int k = 0; k < 2000; ++k) {
        double lon1 = next(-180, 180), lat1 = next(-85, 85);
        // Half the pairs are near neighbours (within about 2 km).
        bool near = k % 2 == 0;
        double lon2 = near ? lon1 + next(-0.02, 0.02) : next(-180, 180);
        double lat2 = near ? lat1 + next(-0.02, 0.02) : next(-85, 85);
        double d = Haversine(lon1, lat1, lon2, lat2);
        if (d > 19.9e6) continue;  // nearly antipodal: no defined bearing
        SCOPED_TRACE(testing::Message() << lon1 << "," << lat1 << " -> " << lon2 << "," << lat2);
        // The law of cosines loses about 0.1 m near zero; float keeps 7 digits.
        EXPECT_NEAR(Geo_Distance(lon1, lat1, lon2, lat2), d, 0.3 + 2e-7 * d);

        Vec p1 = Unit(lon1, lat1), p2 = Unit(lon2, lat2);
        Vec start = Cross(Cross(p1, p2), p1);  // tangent at point 1 towards point 2
        Vec arrive = Cross(Cross(p1, p2), p2);  // tangent at point 2, moving on
        EXPECT_LT(Angle_Diff(Geo_Azimuth(lon1, lat1, lon2, lat2), Azimuth_Of(start, lon1, lat1)), 1e-3);
        EXPECT_LT(Angle_Diff(Geo_Azimuth_From_End(lon1, lat1, lon2, lat2), Azimuth_Of(arrive, lon2, lat2)),
                  1e-3);
    }
}

TEST(Geodesy, IdenticalPointsGiveZeroNotNaN)
{
    // At these latitudes sin^2 + cos^2 rounds above 1 in double.
    for (double lat : {7.051905824060626, -14.921337227825461, 61.789988317066275, 10.0, 90.0, -90.0}) {
        EXPECT_EQ(Geo_Distance(12.5, lat, 12.5, lat), 0.0f) << lat;
        float az = Geo_Azimuth(12.5, lat, 12.5, lat);
        EXPECT_GE(az, 0.0f);
        EXPECT_LT(az, 360.0f);
    }
    // A different longitude of the same pole: a point, not NaN.
    EXPECT_FALSE(std::isnan(Geo_Distance(0, 90, 45, 90)));
    EXPECT_LT(Geo_Distance(0, 90, 45, 90), 1.0f);
}

TEST(Rounding, Table)
{
    struct Case {
        double x;
        int floor_int, ceil_int, round_int;
    } cases[] = {
        {2.5, 2, 3, 3},     {-2.5, -3, -2, -2}, {-2.6, -3, -2, -3}, {-0.5, -1, 0, 0},
        {0.49, 0, 1, 0},    {7.0, 7, 7, 7},     {-7.0, -7, -7, -7},
        {1e12, INT_MAX, INT_MAX, INT_MAX},      {-1e12, INT_MIN, INT_MIN, INT_MIN},
        {NAN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Floor_Int(c.x), c.floor_int);
        EXPECT_EQ(Ceil_Int(c.x), c.ceil_int);
        EXPECT_EQ(Round_Int(c.x), c.round_int);
        EXPECT_EQ(Round_Int_F(static_cast<float>(c.x)), c.round_int);
    }
    // Widened to double first: 0.49999997f + 0.5 stays below 1.
    EXPECT_EQ(Round_Int_F(0.49999997f), 0);
}

}  // namespace
