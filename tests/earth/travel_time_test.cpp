#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "earth/travel_time.h"

namespace {

constexpr double kDeg = 180 / M_PI;

struct Ray {
    double time = 0, angle = 0, p = 0, eta = 0;
    int layer = 0, err = 0;
};

// A flat model as the ray functions take it.
struct Model {
    std::vector<double> top, slow_p, slow_s;

    Ray Time(double dist, double zs, double zr, int phase, bool with_min = false)
    {
        Ray r;
        auto f = with_min ? Travel_Time_Min : Travel_Time;
        r.time = f(dist, zs, zr, phase, top.data(), slow_p.data(), slow_s.data(),
                   static_cast<int>(top.size()), &r.err, &r.layer, &r.angle, &r.p, &r.eta, nullptr);
        return r;
    }
};

// 5 km/s over 6 km/s at 10 km, both points at the surface: the head wave
// along the half-space has the intercept 2·10·sqrt(1/25 - 1/36) and overtakes
// the direct wave at 66.33 km.
TEST(TravelTime, TwoLayerHeadWave)
{
    Model m{{0, 10}, {0.2, 1.0 / 6}, {0.35, 0.3}};
    const double intercept = 20 * std::sqrt(1.0 / 25 - 1.0 / 36);
    ASSERT_NEAR(intercept, 2.211, 0.0005);
    const double sin_c = 5.0 / 6, cos_c = std::sqrt(1 - sin_c * sin_c);
    for (double dist : {0.0, 20.0, 31.0, 66.0, 66.5, 67.0, 100.0, 300.0}) {
        SCOPED_TRACE(dist);
        Ray r = m.Time(dist, 0, 0, 1);
        EXPECT_EQ(r.err, 0);
        if (dist < 66.33) {
            EXPECT_NEAR(r.time, dist / 5, 1e-9);
            EXPECT_NEAR(r.p, dist > 0 ? 0.2 : 0, 1e-12);
            EXPECT_EQ(r.layer, 1);
        } else {
            EXPECT_NEAR(r.time, dist / 6 + intercept, 1e-9);
            EXPECT_NEAR(r.p, 1.0 / 6, 1e-12);
            EXPECT_EQ(r.layer, 2);
            EXPECT_NEAR(r.eta, -cos_c * 0.2, 1e-12);
            EXPECT_NEAR(r.angle, std::asin(sin_c) * kDeg, 1e-9);  // leaves downward
        }
    }
    // The crossover, where the ray parameter changes branch.
    double lo = 60, hi = 70;
    while (hi - lo > 1e-4) {
        double mid = (lo + hi) / 2;
        (m.Time(mid, 0, 0, 1).p > 0.19 ? lo : hi) = mid;
    }
    EXPECT_NEAR(lo, 66.33, 0.005);
    EXPECT_NEAR(lo, 30 * intercept, 1e-3);
    EXPECT_EQ(m.top, (std::vector<double>{0, 10}));
}

TEST(TravelTime, SPhaseUsesSAndRestoresTheArrays)
{
    Model m{{0, 10}, {0.2, 1.0 / 6}, {0.35, 0.3}};
    const Model before = m;
    Ray r = m.Time(100, 0, 0, 2);
    EXPECT_NEAR(r.time, 100 * 0.3 + 20 * std::sqrt(0.35 * 0.35 - 0.3 * 0.3), 1e-9);
    EXPECT_NEAR(r.p, 0.3, 1e-12);
    r = m.Time(100, 3, 0, 2, true);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(m.top, before.top);
    EXPECT_EQ(m.slow_p, before.slow_p);
    EXPECT_EQ(m.slow_s, before.slow_s);
}

TEST(TravelTime, OneLayerIsAStraightLine)
{
    Model m{{0, 10}, {0.2, 0.1}, {0.3, 0.2}};
    Ray r = m.Time(0, 4, 4, 1);
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(r.p, 0);
    // 3-4-5 triangle: the source deeper leaves upward, the receiver deeper
    // makes the ray leave downward and the vertical slowness negative.
    r = m.Time(3, 4, 0, 1);
    EXPECT_NEAR(r.time, 1.0, 1e-12);
    EXPECT_NEAR(r.p, 0.12, 1e-12);
    EXPECT_NEAR(r.eta, 0.16, 1e-12);
    EXPECT_NEAR(r.angle, 180 - std::asin(0.6) * kDeg, 1e-9);
    r = m.Time(3, 0, 4, 1);
    EXPECT_NEAR(r.time, 1.0, 1e-12);
    EXPECT_NEAR(r.eta, -0.16, 1e-12);
    EXPECT_NEAR(r.angle, std::asin(0.6) * kDeg, 1e-9);
    // A source on a boundary belongs to the layer above.
    r = m.Time(0, 10, 0, 1);
    EXPECT_NEAR(r.time, 10 * 0.2, 1e-12);
}

// Rays through three layers chosen by their ray parameter: the distance and
// time they reach follow in closed form, so the shooting must find them back.
TEST(TravelTime, DirectRayThroughLayers)
{
    // No faster layer below the points, so no head wave competes.
    Model m{{0, 5, 15, 40}, {1 / 4.0, 1 / 5.5, 1 / 6.2, 1 / 5.0}, {1 / 2.3, 1 / 3.2, 1 / 3.6, 1 / 2.9}};
    const double h[] = {5, 10, 10};
    for (double p : {0.02, 0.08, 0.12, 0.155, 0.161}) {
        SCOPED_TRACE(p);
        double dist = 0, time = 0;
        for (int k = 0; k < 3; ++k) {
            double u = m.slow_p[k], q = std::sqrt(u * u - p * p);
            dist += h[k] * p / q;
            time += h[k] * u * u / q;
        }
        Ray r = m.Time(dist, 25, 0, 1);
        EXPECT_EQ(r.err, 0);
        EXPECT_NEAR(r.time, time, 1e-4 * p + 1e-9);
        EXPECT_NEAR(r.p, p, 1e-6);
        EXPECT_EQ(r.layer, 3);
        EXPECT_NEAR(r.angle, 180 - std::asin(p / m.slow_p[2]) * kDeg, 1e-3);
        EXPECT_NEAR(r.eta, std::sqrt(m.slow_p[2] * m.slow_p[2] - p * p), 1e-5);
        Ray back = m.Time(dist, 0, 25, 1);
        EXPECT_NEAR(back.time, r.time, 1e-9);
        EXPECT_NEAR(back.angle, std::asin(p / m.slow_p[0]) * kDeg, 1e-3);
        EXPECT_LT(back.eta, 0);
    }
}

// A fast layer above both points: the earliest wave runs along its underside,
// which only the turned-over model finds.
TEST(TravelTime, UndersideHeadWave)
{
    Model m{{0, 5, 10}, {0.2, 1.0 / 8, 0.25}, {0.3, 0.2, 0.4}};
    const double expected = 100.0 / 8 + 15 * std::sqrt(0.25 * 0.25 - 1.0 / 64);
    Ray down_only = m.Time(100, 20, 15, 1);
    EXPECT_NEAR(down_only.time, std::sqrt(100.0 * 100 + 25) * 0.25, 1e-6);
    Ray r = m.Time(100, 20, 15, 1, true);
    EXPECT_EQ(r.err, 0);
    EXPECT_NEAR(r.time, expected, 1e-9);
    EXPECT_NEAR(r.p, 1.0 / 8, 1e-12);
    EXPECT_NEAR(r.angle, 150, 1e-9);  // up towards the fast layer
    EXPECT_EQ(m.top, (std::vector<double>{0, 5, 10}));
}

TEST(TravelTime, FailureIsFlagged)
{
    Model none{{}, {}, {}};
    Ray r = none.Time(10, 0, 0, 1, true);
    EXPECT_EQ(r.err, 1);
    EXPECT_EQ(r.time, kNoRayTime);

    // A very slow model and an enormous distance: the shooting runs into the
    // grazing ray of the fastest layer before it reaches the distance.
    Model slow{{0, 1}, {10, 20}, {20, 40}};
    r = slow.Time(1e9, 1.5, 0, 1, true);
    EXPECT_EQ(r.err, 1);
    EXPECT_EQ(r.time, kNoRayTime);
    EXPECT_EQ(slow.top, (std::vector<double>{0, 1}));

    // With a fast half-space below, the head wave stands in for the lost direct ray.
    Model fast_below{{0, 1, 2}, {10, 20, 0.1}, {20, 40, 0.2}};
    r = fast_below.Time(1e9, 1.5, 0, 1, true);
    EXPECT_EQ(r.err, 0);
    EXPECT_EQ(r.p, 0.1);
    EXPECT_NEAR(r.time, 1e8, 1e3);
}

TEST(TravelTime, ArrayHelpers)
{
    std::vector<double> a{1, 2, 3, 4, 5}, b{6, 7, 8, 9, 10};
    Reverse_Array(5, a.data());
    EXPECT_EQ(a, (std::vector<double>{5, 4, 3, 2, 1}));
    Swap_Arrays(a.data(), b.data(), 2);
    EXPECT_EQ(a, (std::vector<double>{6, 7, 3, 2, 1}));
    EXPECT_EQ(b, (std::vector<double>{5, 4, 8, 9, 10}));
    EXPECT_EQ(Dot_From(a.data(), b.data(), 3, 5), 2 * 9 + 1 * 10);
    EXPECT_EQ(Dot_From(a.data(), b.data(), 5, 5), 0);
}

}  // namespace
