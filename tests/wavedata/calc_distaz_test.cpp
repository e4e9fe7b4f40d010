#include "tests/support/reference_data.h"
#include "wavedata/calc_distaz.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/flat_json.h"

namespace {

constexpr double kRad = M_PI / 180;

struct Vec {
    double x, y, z;
};
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }

// Geocentric latitude on the WGS84 ellipsoid, in radians.
double Geocentric(double lat)
{
    constexpr double f = 1 / 298.257223563;
    return std::atan((1 - f) * (1 - f) * std::tan(lat * kRad));
}

Vec Unit(double lat, double lon)
{
    double g = Geocentric(lat);
    return {std::cos(g) * std::cos(lon * kRad), std::cos(g) * std::sin(lon * kRad), std::sin(g)};
}

// Direction, clockwise from north, in which one leaves `from` towards `to`:
// an independent vector form of the sphere's azimuth.
double Bearing(double lat_from, double lon_from, double lat_to, double lon_to)
{
    Vec a = Unit(lat_from, lon_from), b = Unit(lat_to, lon_to);
    Vec east{-std::sin(lon_from * kRad), std::cos(lon_from * kRad), 0};
    Vec north = Cross(a, east);
    Vec t = Cross(Cross(a, b), a);  // tangent at a towards b
    double deg = std::atan2(Dot(t, east), Dot(t, north)) / kRad;
    return deg < 0 ? deg + 360 : deg;
}

double Angle_Difference(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(CalcDistAz, MatchesAnIndependentSphereComputation)
{
    struct Points {
        float lat1, lon1, lat2, lon2;
    };
    for (Points p : {Points{0, 0, 0, 10}, Points{35.5f, 139.2f, -33.9f, 151.2f}, Points{60, -150, 61, -149},
                     Points{-45, 170, 45, -170}, Points{10, 5, -20, 100}, Points{89, 0, -30, 180}}) {
        SCOPED_TRACE(testing::Message() << p.lat1 << "," << p.lon1 << " -> " << p.lat2 << "," << p.lon2);
        float gcarc, dist, az, baz;
        Calc_DistAz(p.lat1, p.lon1, p.lat2, p.lon2, &gcarc, &dist, &az, &baz);
        Vec a = Unit(p.lat1, p.lon1), b = Unit(p.lat2, p.lon2);
        double degrees = std::atan2(Norm(Cross(a, b)), Dot(a, b)) / kRad;
        EXPECT_NEAR(gcarc, degrees, 1e-3);
        EXPECT_NEAR(dist, degrees * kRad * 6371.0, 0.1);
        EXPECT_NEAR(Angle_Difference(az, Bearing(p.lat2, p.lon2, p.lat1, p.lon1)), 0.0, 1e-3);
        EXPECT_NEAR(Angle_Difference(baz, Bearing(p.lat1, p.lon1, p.lat2, p.lon2)), 0.0, 1e-3);
    }
}

TEST(CalcDistAz, WorkedExampleAndTheSampleSeismogram)
{
    float gcarc, dist, az, baz;
    Calc_DistAz(0, 0, 0, 10, &gcarc, &dist, &az, &baz);
    EXPECT_NEAR(gcarc, 10.0, 1e-4);
    EXPECT_NEAR(dist, 1111.9493, 1e-2);
    EXPECT_NEAR(az, 270.0, 1e-4);
    EXPECT_NEAR(baz, 90.0, 1e-4);

    // seism.sac holds gcarc, az and baz as SAC computed them, with the station
    // as point 1 as the readers pass it (its dist is on the ellipsoid).
    Flat_Json json(Reference_File("sac/seism.sac.json"));
    auto word = [&](const char* name) { return static_cast<float>(json.Number(std::string("header_all.") + name)); };
    Calc_DistAz(word("stla"), word("stlo"), word("evla"), word("evlo"), &gcarc, &dist, &az, &baz);
    EXPECT_NEAR(gcarc, word("gcarc"), 1e-4);
    EXPECT_NEAR(az, word("az"), 1e-4);
    EXPECT_NEAR(baz, word("baz"), 1e-4);
}

TEST(CalcDistAz, SameAndOppositePointsGiveNoNaN)
{
    struct Case {
        float lat1, lon1, lat2, lon2;
        double gcarc;
    };
    for (Case c : {Case{12.5f, -40, 12.5f, -40, 0}, Case{0, 0, 0, 180, 180}, Case{90, 0, -90, 0, 180},
                   Case{90, 0, 90, 120, 0}}) {
        float gcarc, dist, az, baz;
        Calc_DistAz(c.lat1, c.lon1, c.lat2, c.lon2, &gcarc, &dist, &az, &baz);
        EXPECT_NEAR(gcarc, c.gcarc, 1e-2);
        EXPECT_FALSE(std::isnan(dist) || std::isnan(az) || std::isnan(baz));
    }
}

}  // namespace
