#include "signal/iir_design.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "signal/iir_mappings.h"
#include "signal/iir_prototypes.h"

namespace {

enum class Pass { band_pass, band_reject, low_pass, high_pass, unknown };
enum class Shape { butterworth, bessel, cheby1, cheby2, unknown };

bool Starts_With(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

Pass Pass_Of(std::string_view type)
{
    if (Starts_With(type, "BP")) return Pass::band_pass;
    if (Starts_With(type, "BR")) return Pass::band_reject;
    if (Starts_With(type, "LP")) return Pass::low_pass;
    if (Starts_With(type, "HP")) return Pass::high_pass;
    return Pass::unknown;
}

Shape Shape_Of(std::string_view prototype)
{
    if (Starts_With(prototype, "BU")) return Shape::butterworth;
    if (Starts_With(prototype, "BE")) return Shape::bessel;
    if (Starts_With(prototype, "C1")) return Shape::cheby1;
    if (Starts_With(prototype, "C2")) return Shape::cheby2;
    return Shape::unknown;
}

bool Is_Band(Pass pass) { return pass == Pass::band_pass || pass == Pass::band_reject; }

// The first fault of the design's arguments as a message line, or "" when
// the filter can be built. Written so that NaN arguments are faults too.
std::string Fault(int order, Pass pass, Shape shape, double a, double trbndw, double fl,
                  double fh, double dt)
{
    char text[160];
    // A band filter turns every prototype pole into two.
    int max_order = Is_Band(pass) ? IIR_MAX_SECTIONS : IIR_MAX_PROTOTYPE_ORDER;
    if (shape == Shape::bessel && max_order > IIR_MAX_BESSEL_ORDER)
        max_order = IIR_MAX_BESSEL_ORDER;
    if (order < 1 || order > max_order) {
        std::snprintf(text, sizeof text, "filter: Order %d out of range 1 to %d\n", order,
                      max_order);
        return text;
    }
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        std::snprintf(text, sizeof text, "filter: Sample interval %g is not positive\n", dt);
        return text;
    }
    double nyquist = 0.5 / dt;
    bool uses_fl = pass != Pass::low_pass;
    bool uses_fh = pass != Pass::high_pass;
    if ((uses_fl && !(fl > 0.0 && fl < nyquist)) || (uses_fh && !(fh > 0.0 && fh < nyquist))) {
        std::snprintf(text, sizeof text,
                      "filter: Corner frequency outside 0 to %g Hz: fl = %g, fh = %g\n", nyquist,
                      fl, fh);
        return text;
    }
    if (Is_Band(pass) && !(fl < fh)) {
        std::snprintf(text, sizeof text, "filter: Low corner %g Hz not below high corner %g Hz\n",
                      fl, fh);
        return text;
    }
    if ((shape == Shape::cheby1 || shape == Shape::cheby2) &&
        !(a > 1.0 && std::isfinite(a) && trbndw > 0.0 && std::isfinite(trbndw))) {
        std::snprintf(text, sizeof text,
                      "filter: Chebyshev attenuation %g must exceed 1 and transition band %g "
                      "must exceed 0\n",
                      a, trbndw);
        return text;
    }
    return "";
}

}  // namespace

std::string IIR_Design_Fault(int order, std::string_view pass_type, std::string_view prototype, double a,
                             double trbndw, double fl, double fh, double dt)
{
    const Shape shape = Shape_Of(prototype);
    if (shape == Shape::unknown) return "Unknown Analog filter prototype: '" + std::string(prototype) + "'";
    const Pass pass = Pass_Of(pass_type);
    if (pass == Pass::unknown) return "Unknown filter pass type: '" + std::string(pass_type) + "'";
    std::string fault = Fault(order, pass, shape, a, trbndw, fl, fh, dt);
    if (fault.rfind("filter: ", 0) == 0) fault.erase(0, 8);
    while (!fault.empty() && fault.back() == '\n') fault.pop_back();
    return fault;
}

bool IIR_Design(int order, std::string_view pass_type, std::string_view prototype, double a,
                double trbndw, double fl, double fh, double dt, double* sn, double* sd,
                int* nsects)
{
    if (sn == nullptr || sd == nullptr || nsects == nullptr) return false;
    Shape shape = Shape_Of(prototype);
    if (shape == Shape::unknown) {
        std::fprintf(stderr, "filter: Unknown Analog filter prototype: '%.*s'\n",
                     static_cast<int>(prototype.size()), prototype.data());
        std::fputs("        Expected: BU, BESSEL, C1, C2\n", stderr);
        *nsects = 0;
        return false;
    }
    Pass pass = Pass_Of(pass_type);
    if (pass == Pass::unknown) {
        std::fprintf(stderr, "filter: Unknown filter pass type: '%.*s'\n",
                     static_cast<int>(pass_type.size()), pass_type.data());
        std::fputs("        Expected: BP, BR, LP, HP\n", stderr);
        *nsects = 0;
        return false;
    }
    std::string fault = Fault(order, pass, shape, a, trbndw, fl, fh, dt);
    if (!fault.empty()) {
        std::fputs(fault.c_str(), stderr);
        *nsects = 0;
        return false;
    }

    IIR_Prototype proto;
    switch (shape) {
    case Shape::butterworth:
        IIR_Butterworth_Poles(&proto, order);
        break;
    case Shape::bessel:
        IIR_Bessel_Poles(&proto, order);
        break;
    case Shape::cheby1: {
        double eps = 0.0, ripple = 0.0;
        IIR_Chebyshev_Eps(a, trbndw, order, &eps, &ripple);
        IIR_Cheby1_Poles(&proto, order, eps);
        break;
    }
    case Shape::cheby2:
        IIR_Cheby2_Poles(&proto, order, a, 1.0 + trbndw);
        break;
    case Shape::unknown:
        break;
    }

    // Analog corners whose bilinear images (sample interval 2) fall on the
    // digital corners.
    double warped_fl = IIR_Warp(fl * dt / 2.0, 2.0);
    double warped_fh = IIR_Warp(fh * dt / 2.0, 2.0);
    int count = 0;
    switch (pass) {
    case Pass::band_pass:
        count = IIR_To_BandPass(proto, warped_fl, warped_fh, sn, sd);
        break;
    case Pass::band_reject:
        count = IIR_To_BandReject(proto, warped_fl, warped_fh, sn, sd);
        break;
    case Pass::low_pass:
        count = IIR_To_LowPass(proto, sn, sd);
        IIR_Scale_Cutoff(sn, sd, count, warped_fh);
        break;
    case Pass::high_pass:
        count = IIR_To_HighPass(proto, sn, sd);
        IIR_Scale_Cutoff(sn, sd, count, warped_fl);
        break;
    case Pass::unknown:
        break;
    }
    IIR_Bilinear(sn, sd, count);
    *nsects = count;
    return true;
}
