// Surface loads on the homogeneous half-space (z up, the solid at z <= 0) and
// Hooke's law.
#include <cmath>
#include <numbers>

#include "earth/dual3.h"
#include "earth/earth_ehs.h"

namespace {

// Displacements with their gradients into the twelve results.
void Store(const Dual3& ux, const Dual3& uy, const Dual3& uz, double out[12])
{
    const Dual3* u[3] = {&ux, &uy, &uz};
    for (int i = 0; i < 3; ++i) {
        out[i] = u[i]->v;
        for (int axis = 0; axis < 3; ++axis) out[3 + 3 * axis + i] = u[i]->d[axis];
    }
}

void Clear(double out[12])
{
    for (int i = 0; i < 12; ++i) out[i] = 0;
}

}  // namespace

void ZQ_Earth_EHS::StrainToStress(const double strain[6], double stress[6]) const
{
    const double t = lambda * (strain[0] + strain[1] + strain[2]);
    for (int i = 0; i < 6; ++i) stress[i] = 2 * mu * strain[i] + (i < 3 ? t : 0);
}

void ZQ_Earth_EHS::VerticalPointLoad(double F, double x, double y, double z, double out[12]) const
{
    if (x == 0 && y == 0 && z == 0) return Clear(out);
    const Dual3 X = Dual3::Var(x, 0), Y = Dual3::Var(y, 1), Z = Dual3::Var(z, 2);
    const Dual3 R = Sqrt(X * X + Y * Y + Z * Z);
    const Dual3 R3 = R * R * R;
    const double c = F / (4 * std::numbers::pi * mu);
    // The horizontal part points toward the load, as the downward motion does.
    const Dual3 a = Z / R3 + mu_by_lambda_mu / (R * (R - Z));
    Store(-c * (X * a), -c * (Y * a), -c * (Z * Z / R3 + lambda_2mu_by_lambda_mu / R), out);
}

void ZQ_Earth_EHS::HorizontalPointLoad(double F, double x, double y, double z, double out[12]) const
{
    if (x == 0 && y == 0 && z == 0) return Clear(out);
    const Dual3 X = Dual3::Var(x, 0), Y = Dual3::Var(y, 1), Z = Dual3::Var(z, 2);
    const Dual3 R = Sqrt(X * X + Y * Y + Z * Z);
    const Dual3 R2 = R * R, H = R - Z;
    const double c = F / (4 * std::numbers::pi * mu);
    const double k = mu_by_lambda_mu;  // 1 - 2 nu
    const Dual3 ux = (1 + X * X / R2 + k * (R / H - X * X / (H * H))) / R;
    const Dual3 uy = (X * Y / R2 - k * (X * Y / (H * H))) / R;
    // Upward motion: the material ahead of the force sinks, behind it rises.
    const Dual3 uz = (X * Z / R2 - k * (X / H)) / R;
    Store(c * ux, c * uy, c * uz, out);
}

int ZQ_Earth_EHS::BoxLoad(double x, double y, double z, double x1, double x2, double y1, double y2, double height,
                          double out[12])
{
    VerticalPointLoad((x2 - x1) * height * (y2 - y1) * 0.098, x, y, z, out);
    return 1;
}

int ZQ_Earth_EHS::LoadGreenFunctions(const std::string& /*path*/, std::string* /*error*/) { return 0; }
