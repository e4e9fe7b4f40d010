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

// Velocities (km/s) of the layers whose tops (km) are given, as the ray
// functions take them.
Model Velocity_Model(const std::vector<double>& top, const std::vector<double>& vp,
                     const std::vector<double>& vs)
{
    Model m;
    m.top = top;
    for (double v : vp) m.slow_p.push_back(1 / v);
    for (double v : vs) m.slow_s.push_back(1 / v);
    return m;
}

// A layer of no thickness is a mere boundary: no ray runs in it, so it must
// give the times of the model without it. The first pair once sent the S
// shooting into an endless bisection (its fastest layer above the source is
// the empty one, slower than 2 km/s) and froze every P time beyond 10 km.
TEST(TravelTime, ZeroThicknessLayerChangesNothing)
{
    struct Pair {
        const char* what;
        Model with, without;
    };
    const Pair pairs[] = {
        {"fast empty layer in the crust",
         Velocity_Model({0, 5, 5, 40}, {1.8, 3.3, 2.6, 8.0}, {1.0, 1.9, 1.5, 4.5}),
         Velocity_Model({0, 5, 40}, {1.8, 2.6, 8.0}, {1.0, 1.5, 4.5})},
        {"fast empty layer at the surface and on the half-space",
         Velocity_Model({0, 0, 20, 35, 35}, {9.0, 5.8, 6.5, 9.5, 8.0}, {5.2, 3.36, 3.75, 5.5, 4.5}),
         Velocity_Model({0, 20, 35}, {5.8, 6.5, 8.0}, {3.36, 3.75, 4.5})},
        {"two empty layers on one boundary",
         Velocity_Model({0, 10, 10, 10, 30}, {5.0, 7.0, 6.9, 5.5, 7.5}, {2.9, 1.8, 1.9, 3.2, 4.3}),
         Velocity_Model({0, 10, 30}, {5.0, 5.5, 7.5}, {2.9, 3.2, 4.3})},
        {"fast empty layer where the velocity only decreases",
         Velocity_Model({0, 5, 5, 10}, {6, 7, 5, 4}, {3.5, 4, 3, 2.5}),
         Velocity_Model({0, 5, 10}, {6, 5, 4}, {3.5, 3, 2.5})},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        Model with = pair.with, without = pair.without;
        for (double zs : {0.0, 2.0, 5.0, 10.0, 20.0, 33.0, 45.0}) {
            for (double zr : {0.0, 3.0, 7.0}) {
                for (double dist : {0.0, 5.0, 10.0, 20.0, 50.0, 100.0, 300.0}) {
                    for (int phase : {1, 2}) {
                        SCOPED_TRACE(testing::Message() << "zs " << zs << " zr " << zr << " dist " << dist
                                                        << " phase " << phase);
                        Ray a = with.Time(dist, zs, zr, phase, true);
                        Ray b = without.Time(dist, zs, zr, phase, true);
                        ASSERT_EQ(b.err, 0);
                        EXPECT_EQ(a.err, 0);
                        EXPECT_NEAR(a.time, b.time, 1e-9);
                        EXPECT_NEAR(a.p, b.p, 1e-9);
                        EXPECT_NEAR(a.angle, b.angle, 1e-6);
                        EXPECT_NEAR(a.eta, b.eta, 1e-9);
                    }
                }
            }
        }
        EXPECT_EQ(with.top, pair.with.top);
        EXPECT_EQ(with.slow_p, pair.with.slow_p);
        EXPECT_EQ(with.slow_s, pair.with.slow_s);
    }
}

// Degenerate layouts with times in closed form: each search ends, and either
// finds the ray or says that there is none.
TEST(TravelTime, DegenerateModelsEndWithTheRayOrNone)
{
    struct Case {
        const char* what;
        Model model;
        double dist, zs, zr;
        double time;  // kNoRayTime: no ray
    };
    const double vertical = 5 / 1.8 + 5 / 2.6;
    const Case cases[] = {
        // On the boundary the upper point belongs to the fast layer above it,
        // through which the ray does not run: a straight line below.
        {"shallower point on a boundary under a fast layer",
         Velocity_Model({0, 5, 10}, {10, 5, 6.5}, {5, 2, 3}), 10, 5, 8, std::hypot(10.0, 3.0) / 5},
        {"zero distance through an empty layer", Velocity_Model({0, 5, 5, 40}, {1.8, 3.3, 2.6, 8.0}, {1, 2, 1, 4}),
         0, 10, 0, vertical},
        {"points on an empty layer at the surface", Velocity_Model({0, 0, 10}, {9, 5, 6}, {5, 3, 3.5}), 10, 0, 0,
         10.0 / 5},
        {"equal velocities", Velocity_Model({0, 5, 10}, {6, 6, 6}, {3, 3, 3}), 40, 30, 0, 50.0 / 6},
        {"points at one depth on a boundary", Velocity_Model({0, 5, 10}, {4, 5, 6}, {2, 3, 3.5}), 10, 5, 5,
         10.0 / 5},
        // A direct time beyond any head wave's is still a time.
        {"far in one layer", Velocity_Model({0}, {1}, {0.5}), 2e10, 1, 1, 2e10},
        // Sliver of 1e-12 km as the fastest layer crossed: the grazing ray
        // runs out long before 100 km, and no head wave replaces it.
        {"fast sliver", Velocity_Model({0, 1, 1 + 1e-12, 3}, {2, 6, 3, 2.5}, {1, 3, 1.5, 1.2}), 100, 2, 0,
         kNoRayTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m = c.model;
        Ray r = m.Time(c.dist, c.zs, c.zr, 1);
        EXPECT_EQ(r.err, c.time == kNoRayTime ? 1 : 0);
        // The shooting stops within 1e-4 km of the distance.
        EXPECT_NEAR(r.time, c.time, 1e-4 + 1e-9 * c.time);
        EXPECT_TRUE(std::isfinite(r.angle) && std::isfinite(r.p) && std::isfinite(r.eta));
        EXPECT_EQ(m.top, c.model.top);
    }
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
