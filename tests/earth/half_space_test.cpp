// Closed-form deformation of the homogeneous half-space, checked against
// textbook solutions and against the equations every elastic field obeys.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "deformation_field.h"
#include "earth/earth_ehs.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Landau & Lifshitz, Theory of Elasticity, section 8: displacement by a force
// (fx, fy, fz) on the surface of a half-space, z' measured into the solid and
// fz pointing into it. Returned in our frame (z up).
std::array<double, 3> Surface_Force_Field(double mu, double nu, double fx, double fy, double fz, double x, double y,
                                          double z_up)
{
    const double z = -z_up;
    const double r = std::sqrt(x * x + y * y + z * z);
    const double k = 1 / (4 * kPi * mu);
    const double dot = x * fx + y * fy;
    const double shared = (2 * r * (nu * r + z) + z * z) / (r * r * r * (r + z) * (r + z)) * dot;
    const double lateral = (2 * (1 - nu) * r + z) / (r * (r + z));
    const double vertical = z / (r * r * r) - (1 - 2 * nu) / (r * (r + z));
    const double ux = k * (lateral * fx + shared * x + vertical * x * fz);
    const double uy = k * (lateral * fy + shared * y + vertical * y * fz);
    const double uz = k * ((2 * (1 - nu) / r + z * z / (r * r * r)) * fz +
                           ((1 - 2 * nu) / (r * (r + z)) + z / (r * r * r)) * dot);
    return {ux, uy, -uz};
}

struct Point {
    double x, y, z;
};

const Point kStations[] = {{3, 0, 0}, {1.5, -2, 0}, {0, 2, -1}, {-2, 1, -3}, {0.5, 0.25, -4}, {4, 3, -0.5}};

TEST(HalfSpace, StrainToStressIsHookesLaw)
{
    ZQ_Earth_EHS unit(1, 1, 1);
    double e[6] = {1, 0, 0, 0, 0, 0}, s[6];
    unit.StrainToStress(e, s);
    EXPECT_EQ(std::vector<double>(s, s + 6), (std::vector<double>{3, 1, 1, 0, 0, 0}));
    ZQ_Earth_EHS rock(2, 3, 1);
    double same[6] = {1, 2, 3, 0.5, -1, 2};
    rock.StrainToStress(same, same);  // in place
    EXPECT_EQ(std::vector<double>(same, same + 6), (std::vector<double>{18, 24, 30, 3, -6, 12}));
}

TEST(HalfSpace, PointLoadsAgreeWithBoussinesqAndCerruti)
{
    ZQ_Earth_EHS model(30e9, 20e9, 2700);
    const double nu = model.poisson;
    for (const Point& p : kStations) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        double v[12], h[12];
        model.VerticalPointLoad(5e12, p.x, p.y, p.z, v);
        model.HorizontalPointLoad(5e12, p.x, p.y, p.z, h);
        const std::array<double, 3> ev = Surface_Force_Field(model.mu, nu, 0, 0, 5e12, p.x, p.y, p.z);
        const std::array<double, 3> eh = Surface_Force_Field(model.mu, nu, 5e12, 0, 0, p.x, p.y, p.z);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v[i], ev[static_cast<std::size_t>(i)], 1e-12 * std::fabs(ev[2]));
            EXPECT_NEAR(h[i], eh[static_cast<std::size_t>(i)], 1e-12 * std::fabs(eh[0]));
        }
        if (p.z == 0) {
            const double r = std::hypot(p.x, p.y);
            EXPECT_NEAR(v[2], -5e12 * model.lambda_2mu / (4 * kPi * (model.lambda + model.mu) * model.mu * r),
                        1e-12 * std::fabs(v[2]));
        }
    }
    // A load pressing down pulls the surface toward it; a push along +x
    // raises the surface behind the force.
    double v[12], h[12];
    model.VerticalPointLoad(1, 2, 0, 0, v);
    model.HorizontalPointLoad(1, -2, 0, 0, h);
    EXPECT_LT(v[0], 0);
    EXPECT_LT(v[2], 0);
    EXPECT_GT(h[2], 0);

    double origin[12];
    model.VerticalPointLoad(1, 0, 0, 0, origin);
    for (double value : origin) EXPECT_EQ(value, 0);
}

TEST(HalfSpace, BoxLoadIsItsWeightAsAPointForce)
{
    ZQ_Earth_EHS model(30e9, 30e9, 2700);
    double box[12], point[12];
    EXPECT_EQ(model.BoxLoad(3, -1, -2, 0, 2, 0, 1, 5, box), 1);
    model.VerticalPointLoad(0.98, 3, -1, -2, point);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(box[i], point[i], 1e-15 * std::fabs(point[2]));
}

// Fields of every source the half-space offers, for the generic checks.
struct Source {
    const char* name;
    std::function<Result12(ZQ_Earth_EHS&, double, double, double)> at;
};

const double kDip = 70 * kPi / 180;

std::vector<Source> Sources()
{
    std::vector<Source> s;
    s.push_back({"vertical load", [](ZQ_Earth_EHS& m, double x, double y, double z) {
                     Result12 r;
                     m.VerticalPointLoad(1e10, x, y, z, r.data());
                     return r;
                 }});
    s.push_back({"horizontal load", [](ZQ_Earth_EHS& m, double x, double y, double z) {
                     Result12 r;
                     m.HorizontalPointLoad(1e10, x, y, z, r.data());
                     return r;
                 }});
    for (int which = 0; which < 4; ++which) {
        static const char* names[] = {"point strike-slip", "point dip-slip", "point tensile", "point inflation"};
        s.push_back({names[which], [which](ZQ_Earth_EHS& m, double x, double y, double z) {
                         double pot[4] = {0, 0, 0, 0};
                         pot[which] = 1;
                         Result12 r;
                         m.PointSourceDeformation(m.medium_const, x, y, z, 6, kDip, pot[0], pot[1], pot[2], pot[3],
                                                  r.data());
                         return r;
                     }});
    }
    for (int which = 0; which < 3; ++which) {
        static const char* names[] = {"finite strike-slip", "finite dip-slip", "finite tensile"};
        s.push_back({names[which], [which](ZQ_Earth_EHS& m, double x, double y, double z) {
                         double disl[3] = {0, 0, 0};
                         disl[which] = 1;
                         Result12 r;
                         m.RectSourceDeformation(m.medium_const, x, y, z, 6, kDip, 1, 3, 1, 2, disl[0], disl[1],
                                                 disl[2], r.data());
                         return r;
                     }});
    }
    return s;
}

TEST(HalfSpace, EverySourceIsAnElasticFieldWithAFreeSurface)
{
    ZQ_Earth_EHS model(30e9, 20e9, 2700);
    const Point inside[] = {{3, 1, -2}, {-2, 4, -5}, {5, -3, -1}, {1, -6, -9}, {0.7, 0.2, -0.3}};
    const Point surface[] = {{3, 1, 0}, {-2, 4, 0}, {5, -3, 0}, {0.5, -7, 0}};
    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.name);
        const Field f = [&](double x, double y, double z) { return source.at(model, x, y, z); };
        for (const Point& p : inside) {
            SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
            EXPECT_LT(Derivative_Mismatch(f, p.x, p.y, p.z, 1e-4), 1e-6);
            EXPECT_LT(Equilibrium_Mismatch(model, f, p.x, p.y, p.z, 1e-4), 1e-5);
        }
        for (const Point& p : surface) {
            SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
            EXPECT_LT(Surface_Traction(model, f, p.x, p.y), 1e-9);
        }
    }
}

// Gauss-Legendre nodes and weights on -1 .. 1.
void Gauss_Legendre(int n, std::vector<double>& node, std::vector<double>& weight)
{
    node.assign(static_cast<std::size_t>(n), 0);
    weight.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        double x = std::cos(kPi * (i + 0.75) / (n + 0.5)), dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1);
            const double step = p1 / dp;
            x -= step;
            if (std::fabs(step) < 1e-16) break;
        }
        node[static_cast<std::size_t>(i)] = x;
        weight[static_cast<std::size_t>(i)] = 2 / ((1 - x * x) * dp * dp);
    }
}

TEST(HalfSpace, FiniteSourceIsThePointSourceSummedOverItsPlane)
{
    ZQ_Earth_EHS model(30e9, 30e9, 2700);
    const double alpha = model.medium_const, depth = 4, dip = kDip;
    const double L1 = 1, L2 = 3, W1 = 0.5, W2 = 1.5;
    std::vector<double> node, weight;
    Gauss_Legendre(24, node, weight);
    const Point stations[] = {{10, -6, -2}, {-7, 9, 0}, {2, 12, -5}};
    for (int which = 0; which < 3; ++which) {
        double disl[3] = {0, 0, 0};
        disl[which] = 1;
        for (const Point& p : stations) {
            SCOPED_TRACE(testing::Message() << which << ": " << p.x << " " << p.y << " " << p.z);
            double finite[12], sum[12] = {}, one[12];
            model.RectSourceDeformation(alpha, p.x, p.y, p.z, depth, dip, L1, L2, W1, W2, disl[0], disl[1], disl[2],
                                        finite);
            for (std::size_t i = 0; i < node.size(); ++i)
                for (std::size_t j = 0; j < node.size(); ++j) {
                    const double xi = (L2 - L1) / 2 + (L1 + L2) / 2 * node[i];
                    const double eta = (W2 - W1) / 2 + (W1 + W2) / 2 * node[j];
                    const double area = weight[i] * weight[j] * (L1 + L2) / 2 * (W1 + W2) / 2;
                    model.PointSourceDeformation(alpha, p.x - xi, p.y - eta * std::cos(dip), p.z,
                                                 depth - eta * std::sin(dip), dip, disl[0] * area, disl[1] * area,
                                                 disl[2] * area, 0, one);
                    for (int k = 0; k < 12; ++k) sum[k] += one[k];
                }
            double scale = 0;
            for (int k = 0; k < 12; ++k) scale = std::max(scale, std::fabs(sum[k]));
            for (int k = 0; k < 12; ++k) EXPECT_NEAR(finite[k], sum[k], 1e-9 * scale) << k;
        }
    }
}

TEST(HalfSpace, InflationSourceGivesMogisSurfaceField)
{
    // Mogi: at the surface u = (1 - nu) dV / pi (x, y, d) / R^3, for a source
    // whose unbounded-medium field is dV / (4 pi) (x, y, d) / R^3.
    ZQ_Earth_EHS model(40e9, 25e9, 2700);
    const double depth = 3, nu = model.poisson;
    const double dv = 4 * kPi * (1 - model.medium_const) / 2 / (2 * kPi);  // of a unit inflation potency
    for (const Point& p : {Point{2, 1, 0}, Point{-4, 3, 0}, Point{0.5, -0.5, 0}}) {
        double u[12];
        EXPECT_EQ(model.PointSourceDeformation(model.medium_const, p.x, p.y, 0, depth, 0.3, 0, 0, 0, 1, u), 0);
        const double r3 = std::pow(p.x * p.x + p.y * p.y + depth * depth, 1.5);
        const double k = (1 - nu) * dv / kPi / r3;
        EXPECT_NEAR(u[0], k * p.x, 1e-12 * k * depth);
        EXPECT_NEAR(u[1], k * p.y, 1e-12 * k * depth);
        EXPECT_NEAR(u[2], k * depth, 1e-12 * k * depth);
    }
}

TEST(HalfSpace, FaultSidesMoveApartByTheDislocation)
{
    // Hanging wall minus foot wall, just off the middle of the fault plane:
    // strike-slip along x, dip-slip up-dip, opening along the normal.
    ZQ_Earth_EHS model(30e9, 30e9, 2700);
    for (double dip_deg : {90.0, 60.0, 25.0}) {
        const double dip = dip_deg * kPi / 180, sd = std::sin(dip), cd = std::cos(dip), eps = 1e-5;
        const double updip[3] = {0, cd, sd}, normal[3] = {0, -sd, cd};
        const double on[3] = {0.5, 0.4 * cd, -(8 - 0.4 * sd)};
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(testing::Message() << dip_deg << " degrees, dislocation " << which);
            double disl[3] = {0, 0, 0};
            disl[which] = 0.7;
            double hang[12], foot[12];
            model.RectSourceDeformation(model.medium_const, on[0], on[1] + eps * normal[1], on[2] + eps * normal[2], 8,
                                        dip, 3, 2, 2, 1, disl[0], disl[1], disl[2], hang);
            model.RectSourceDeformation(model.medium_const, on[0], on[1] - eps * normal[1], on[2] - eps * normal[2], 8,
                                        dip, 3, 2, 2, 1, disl[0], disl[1], disl[2], foot);
            for (int i = 0; i < 3; ++i) {
                const double expected = disl[0] * (i == 0) + disl[1] * updip[i] + disl[2] * normal[i];
                EXPECT_NEAR(hang[i] - foot[i], expected, 1e-4);
            }
        }
    }
}

TEST(HalfSpace, SingularStations)
{
    ZQ_Earth_EHS model(30e9, 30e9, 2700);
    double u[12];
    // The point source seen from itself.
    EXPECT_EQ(model.PointSourceDeformation(model.medium_const, 0, 0, -5, 5, 0.5, 1, 1, 1, 1, u), 1);
    for (double v : u) EXPECT_EQ(v, 0);

    model.SetDislocationMedium(model.medium_const, kPi / 2 + 5e-7);
    EXPECT_EQ(model.okada_medium.cd, 0);
    EXPECT_EQ(model.okada_medium.sd, 1);

    // A vertical fault reaching the surface, seen on its top edge: two corners
    // on the edge, every value finite.
    EXPECT_EQ(model.RectSourceDeformation(model.medium_const, 1, 0, 0, 0, kPi / 2, 2, 3, 0, 4, 1, 1, 1, u), 2);
    for (double v : u) EXPECT_TRUE(std::isfinite(v));
    // A station exactly on a fault corner: no defined value, zeros.
    EXPECT_GE(model.RectSourceDeformation(model.medium_const, -2, 0, 0, 0, kPi / 2, 2, 3, 0, 4, 1, 1, 1, u), 1);
    for (double v : u) EXPECT_EQ(v, 0);
    // Above the surface counts as just below it.
    double above[12], below[12];
    model.RectSourceDeformation(model.medium_const, 4, 2, 1, 5, 1, 2, 3, 1, 1, 1, 1, 1, above);
    model.RectSourceDeformation(model.medium_const, 4, 2, -0.001, 5, 1, 2, 3, 1, 1, 1, 1, 1, below);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(above[i], below[i]);
}

}  // namespace
