#include "signal/iir_prototypes.h"

#include <cmath>
#include <cstring>

#include "signal/copy_padded_n.h"

namespace {

// The prototypes' angles keep this rounded pi so the coefficients stay
// exactly as established.
constexpr double kPi = 3.14159265;

void Add_Section(IIR_Prototype* proto, std::complex<double> pole, const char* label)
{
    proto->poles[proto->count] = pole;
    Copy_Padded_N(proto->labels[proto->count], IIR_LABEL_CELL - 1, label,
                  static_cast<int>(std::strlen(label)));
    ++proto->count;
}

struct Bessel_Pole {
    double re, im;
};

// Bessel poles normalised to -3 dB at 1 rad/s, one per section: the member
// with positive imaginary part of a pair, or a real pole. Good to 3e-7, the
// order 8 row to 3e-6.
constexpr Bessel_Pole kBessel[IIR_MAX_BESSEL_ORDER][4] = {
    {{-1.0, 0.0}},
    {{-1.1016013, 0.6360098}},
    {{-1.0474091, 0.9992645}, {-1.3226758, 0.0}},
    {{-0.9952088, 1.2571058}, {-1.3700679, 0.4102497}},
    {{-0.9576766, 1.4711244}, {-1.3808774, 0.7179096}, {-1.502316, 0.0}},
    {{-0.9306565, 1.6618633}, {-1.3818581, 0.9714719}, {-1.5714904, 0.3208964}},
    {{-0.9098678, 1.8364514}, {-1.3789032, 1.1915667}, {-1.6120388, 0.5892445},
     {-1.6843682, 0.0}},
    {{-0.892871, 1.9983286}, {-1.3738431, 1.3883585}, {-1.6369417, 0.8227968},
     {-1.7574108, 0.2728679}},
};

// Hyperbolic sine and cosine of asinh(1/eps)/n, from (1 + sqrt(1 + eps^2))/eps.
void Chebyshev_Stretch(double gamma, int order, double* s, double* c)
{
    gamma = std::exp(std::log(gamma) / order);
    *s = 0.5 * (gamma - 1.0 / gamma);
    *c = 0.5 * (gamma + 1.0 / gamma);
}

}  // namespace

bool IIR_Butterworth_Poles(IIR_Prototype* proto, int order)
{
    if (order < 1 || order > IIR_MAX_PROTOTYPE_ORDER) return false;
    *proto = IIR_Prototype{};
    if (order % 2 == 1) Add_Section(proto, {-1.0, 0.0}, "SP");
    for (int k = 1; k <= order / 2; ++k) {
        double theta = kPi * (0.5 + (2.0 * k - 1.0) / (2.0 * order));
        Add_Section(proto, {std::cos(theta), std::sin(theta)}, "CP");
    }
    return true;
}

bool IIR_Bessel_Poles(IIR_Prototype* proto, int order)
{
    if (order < 1 || order > IIR_MAX_BESSEL_ORDER) return false;
    *proto = IIR_Prototype{};
    for (int k = 0; k < order - order / 2; ++k) {
        Bessel_Pole p = kBessel[order - 1][k];
        Add_Section(proto, {p.re, p.im}, p.im == 0.0 ? "SP" : "CP");
    }
    return true;
}

void IIR_Chebyshev_Eps(double a, double trbndw, int order, double* eps, double* ripple)
{
    double omega_r = 1.0 + trbndw;
    double alpha = std::pow(omega_r + std::sqrt(omega_r * omega_r - 1.0), order);
    double g = (alpha * alpha + 1.0) / (2.0 * alpha);  // T_n(omega_r)
    *eps = std::sqrt(a * a - 1.0) / g;
    *ripple = 1.0 / std::sqrt(*eps * *eps + 1.0);
}

bool IIR_Cheby1_Poles(IIR_Prototype* proto, int order, double eps)
{
    if (order < 1 || order > IIR_MAX_PROTOTYPE_ORDER) return false;
    *proto = IIR_Prototype{};
    double s = 0.0, c = 0.0;
    Chebyshev_Stretch((1.0 + std::sqrt(1.0 + eps * eps)) / eps, order, &s, &c);
    for (int k = 1; k <= order / 2; ++k) {
        double theta = (2.0 * k - 1.0) * kPi / (2.0 * order);
        Add_Section(proto, {-s * std::sin(theta), c * std::cos(theta)}, "CP");
    }
    if (order % 2 == 1) {
        Add_Section(proto, {-s, 0.0}, "SP");
    } else {
        // Even orders start the pass band in a ripple trough.
        proto->gain = 1.0 / std::sqrt(1.0 + eps * eps);
    }
    return true;
}

bool IIR_Cheby2_Poles(IIR_Prototype* proto, int order, double a, double omega_r)
{
    if (order < 1 || order > IIR_MAX_PROTOTYPE_ORDER) return false;
    *proto = IIR_Prototype{};
    double s = 0.0, c = 0.0;
    Chebyshev_Stretch(a + std::sqrt(a * a - 1.0), order, &s, &c);
    for (int k = 1; k <= order / 2; ++k) {
        double theta = (2.0 * k - 1.0) * kPi / (2.0 * order);
        // omega_r over the Chebyshev I pole alpha + i beta.
        double alpha = -s * std::sin(theta);
        double beta = c * std::cos(theta);
        double d = alpha * alpha + beta * beta;
        proto->zeros[proto->count] = {0.0, omega_r / std::cos(theta)};
        Add_Section(proto, {omega_r * alpha / d, -omega_r * beta / d}, "CPZ");
    }
    if (order % 2 == 1) Add_Section(proto, {-omega_r / s, 0.0}, "SP");
    return true;
}
