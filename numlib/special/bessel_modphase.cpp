// Modulus and phase of the Bessel functions of orders 0 and 1 for x > 4:
// Jn = M cos(theta), Yn = M sin(theta).
#include "numlib/special/bessel_modphase.h"

#include <array>
#include <cmath>

#include "numlib/special/cheb_tables.h"
#include "numlib/special/real_traits.h"

namespace nml::special {
namespace {

struct OrderTables {
    const char* name;
    const double* modulus_near;
    const double* phase_near;
    const double* modulus_far;
    const double* phase_far;
    double shift;  // theta - x + shift is the phase series' function
};

constexpr double kPiOver4 = 0.7853981633974483;

const OrderTables kOrders[2] = {
    {"l_d9b0mp", kModulus0NearCs, kPhase0NearCs, kModulus0FarCs, kPhase0FarCs, kPiOver4},
    {"l_d9b1mp", kModulus1NearCs, kPhase1NearCs, kModulus1FarCs, kPhase1FarCs, 3 * kPiOver4},
};

// The lengths are those of both orders' tables.
constexpr int kModulusNear = 37, kPhaseNear = 39, kModulusFar = 40, kPhaseFar = 44;

}  // namespace

const ModPhaseCounts& Mod_Phase_Counts(int order)
{
    // Found once per order; they never change.
    static const auto counts = [] {
        const double eta = 0.1 * nml_dmach(3);
        std::array<ModPhaseCounts, 2> c{};
        for (int k = 0; k < 2; ++k) {
            const OrderTables& t = kOrders[k];
            c[static_cast<std::size_t>(k)] = {Terms_Needed(t.modulus_near, kModulusNear, eta),
                                              Terms_Needed(t.phase_near, kPhaseNear, eta),
                                              Terms_Needed(t.modulus_far, kModulusFar, eta),
                                              Terms_Needed(t.phase_far, kPhaseFar, eta), 1 / nml_dmach(4)};
        }
        return c;
    }();
    return counts[static_cast<std::size_t>(order)];
}

template <bool Q>
void Modulus_Phase(int order, double x, Mode<Q>& m, double& ampl, double& theta)
{
    const OrderTables& t = kOrders[order];
    const ModPhaseCounts& counts = Mod_Phase_Counts(order);
    m.Push(t.name);
    ampl = theta = Nan<double>();
    if (x <= 8) {
        const double z = (128 / (x * x) - 5) / 3;
        ampl = (0.75 + Real<double>::Csevl(z, t.modulus_near, counts.modulus_near)) / std::sqrt(x);
        theta = x - t.shift + Real<double>::Csevl(z, t.phase_near, counts.phase_near) / x;
    } else if (x <= counts.xmax) {
        const double z = 128 / (x * x) - 1;
        ampl = (0.75 + Real<double>::Csevl(z, t.modulus_far, counts.modulus_far)) / std::sqrt(x);
        theta = x - t.shift + Real<double>::Csevl(z, t.phase_far, counts.phase_far) / x;
    } else if (m.Posting()) {
        nml_err_param_double(1, x);
        nml_err_param_double(2, counts.xmax);
        nml_err_post(NML_FATAL, 9026);
    }
    m.Pop(t.name);
}

template void Modulus_Phase(int, double, Posting&, double&, double&);
template void Modulus_Phase(int, double, Quiet&, double&, double&);

}  // namespace nml::special
