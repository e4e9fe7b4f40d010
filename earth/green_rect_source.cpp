// Deformation of the layered half-space by a rectangular source, summed over
// cells from the tabulated point-source responses.
#include <algorithm>
#include <cmath>

#include "earth/earth_layehs.h"

namespace {

// Component indices of the three tabulated sources.
enum { kUz = 0, kUr, kUt, kEzz, kErr, kEtt, kEzr, kErt, kEtz };
constexpr int kSs = 0, kDs = 10;
// The azimuth-free source has no tangential components.
constexpr int kClUz = 20, kClUr = 21, kClEzz = 22, kClErr = 23, kClEtt = 24, kClEzr = 25;

int Cell_Count(double length, double cell)
{
    const double n = length / cell;
    return n >= 15 ? 15 : n >= 1 ? static_cast<int>(n) : 1;
}

}  // namespace

int ZQ_Earth_LayEHS::PointSourceDeformation(double, double, double, double, double, double, double, double, double,
                                            double, double out[12])
{
    std::fill(out, out + 12, 0.0);
    return 0;
}

int ZQ_Earth_LayEHS::RectSourceDeformation(double /*alpha*/, double x, double y, double z, double depth, double dip,
                                           double L1, double L2, double W1, double W2, double disl1, double disl2,
                                           double disl3, double out[12])
{
    std::fill(out, out + 12, 0.0);
    if (source_depth_count < 2 || distance_count < 2 || receiver_depth_count < 1) return 0;
    const int nd = distance_count, ns = source_depth_count;
    const std::vector<double>& d = distances;

    int ir = receiver_depth_step > 0
                 ? static_cast<int>(std::clamp((-z - receiver_depth_first) / receiver_depth_step, 0.0,
                                               static_cast<double>(receiver_depth_count - 1)))
                 : 0;
    ir = std::clamp(ir, 0, receiver_depth_count - 1);
    const double rho0 = std::hypot(x, y);
    int j = nd - 1;
    for (int k = 1; k <= nd - 2; ++k)
        if (rho0 < d[static_cast<std::size_t>(k)]) {
            j = k;
            break;
        }
    const double spacing = d[static_cast<std::size_t>(j)] - d[static_cast<std::size_t>(j - 1)];
    const double sd = std::sin(dip), cd = std::cos(dip);
    const double down_dip = dip > 0 ? std::min(source_depth_step / sd, spacing) : spacing;
    const int n_strike = Cell_Count(L1 + L2, spacing), n_dip = Cell_Count(W1 + W2, down_dip);
    const double as = (L1 + L2) / n_strike, aw = (W1 + W2) / n_dip;
    const double area = (aw > 0 ? aw : 1) * (as > 0 ? as : 1);

    const double s2d = std::sin(2 * dip), c2d = std::cos(2 * dip);
    const double c1 = -disl1 * sd * area, c2 = -disl1 * cd * area;
    const double c3 = (-disl2 * c2d + 1.5 * disl3 * sd * cd) * area;
    const double c4 = (disl2 * s2d + (1.5 * sd * sd - 1) * disl3) * area;
    const double c5 = (-0.5 * disl2 * s2d - 0.75 * disl3 * sd * sd) * area;

    double exy = 0, exz = 0, eyz = 0;
    for (int k = 0; k < n_dip; ++k) {
        const double t = (k + 0.5) * aw;
        const double zc = depth - W2 * sd + t * sd;
        if (!(zc >= source_depth_first && zc <= source_depth_last + source_depth_step)) {
            ++out_of_range;
            continue;
        }
        const double fs = (zc - source_depth_first) / source_depth_step;
        // A row in the step beyond the last depth takes the last depth.
        const int is = std::min(static_cast<int>(fs), ns - 1);
        const double ws = fs - is;
        const int is2 = std::min(is + 1, ns - 1);
        const double dy = y - (W2 - t) * cd;
        for (int l = 0; l < n_strike; ++l) {
            const double dx = x - (-L1 + (l + 0.5) * as);
            const double rho = std::hypot(dx, dy);
            const double theta = rho == 0 ? 0 : std::atan2(dx, dy);
            int i = nd;
            for (int m = 0; m < nd; ++m)
                if (rho < d[static_cast<std::size_t>(m)]) {
                    i = m;
                    break;
                }
            if (i >= nd - 1) {
                ++out_of_range;
                continue;
            }
            int lo = i - 1, hi = i;
            double wr = 0;
            if (i == 0) {
                lo = 0;
                hi = 1;
            } else {
                wr = (rho - d[static_cast<std::size_t>(lo)]) / (d[static_cast<std::size_t>(hi)] - d[static_cast<std::size_t>(lo)]);
            }
            const auto g = [&](int c) {
                return (1 - wr) * (1 - ws) * Table(c, ir, is, lo) + wr * (1 - ws) * Table(c, ir, is, hi) +
                       (1 - wr) * ws * Table(c, ir, is2, lo) + wr * ws * Table(c, ir, is2, hi);
            };
            const double st = std::sin(theta), ct = std::cos(theta);
            const double s2t = std::sin(2 * theta), c2t = std::cos(2 * theta);
            const double wss = s2t * c1 + c2t * c5, wds = ct * c3 + st * c2, wcl = c4;
            const double tss = c2t * c1 - s2t * c5, tds = st * c3 - ct * c2;
            const auto radial = [&](int c, int cl) { return wcl * g(cl) + wds * g(kDs + c) + wss * g(kSs + c); };
            const auto tangential = [&](int c) { return tds * g(kDs + c) + tss * g(kSs + c); };
            const double ur = radial(kUr, kClUr), uz = radial(kUz, kClUz);
            const double err = radial(kErr, kClErr), ett = radial(kEtt, kClEtt);
            const double ezz = radial(kEzz, kClEzz), ezr = radial(kEzr, kClEzr);
            const double ut = tangential(kUt), ert = tangential(kErt), etz = tangential(kEtz);
            out[0] += st * ur + ct * ut;
            out[1] += ct * ur - st * ut;
            out[2] -= uz;
            out[3] += s2t * ert + st * st * err + ct * ct * ett;
            out[7] += ct * ct * err + st * st * ett - s2t * ert;
            out[11] += ezz;
            exy += s2t * (err - ett) / 2 + c2t * ert;
            exz -= st * ezr + ct * etz;
            eyz -= ct * ezr - st * etz;
        }
    }
    out[4] = out[6] = exy;
    out[5] = out[9] = exz;
    out[8] = out[10] = eyz;
    return 0;
}
