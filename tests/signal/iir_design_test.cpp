#include "signal/iir_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/signal/iir_oracle.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Design {
    const char* pass;
    const char* prototype;
    int order;
    double a, trbndw, fl, fh, dt;
};

struct Designed {
    bool ok = false;
    int nsects = -1;
    double sn[IIR_COEFFICIENTS] = {};
    double sd[IIR_COEFFICIENTS] = {};
};

Designed Design_Filter(const Design& d)
{
    Designed r;
    r.ok = IIR_Design(d.order, d.pass, d.prototype, d.a, d.trbndw, d.fl, d.fh, d.dt, r.sn, r.sd,
                      &r.nsects);
    return r;
}

std::string Describe(const Design& d)
{
    return std::string(d.pass) + " " + d.prototype + " order " + std::to_string(d.order) +
           " fl " + std::to_string(d.fl) + " fh " + std::to_string(d.fh) + " dt " +
           std::to_string(d.dt);
}

// Every pole of the digital sections lies inside the unit circle, except
// that a first-order analog section becomes a digital one with an extra pole
// at z = -1 cancelled by a numerator zero there; its other pole is -a2.
bool Stable(const Designed& r)
{
    for (int i = 0; i < r.nsects; ++i) {
        const double* b = r.sn + 3 * i;
        double a1 = r.sd[3 * i + 1], a2 = r.sd[3 * i + 2];
        double scale = std::fabs(b[0]) + std::fabs(b[1]) + std::fabs(b[2]);
        bool cancelled = std::fabs(1.0 - a1 + a2) < 1e-12 &&
                         std::fabs(b[0] - b[1] + b[2]) <= 1e-12 * scale;
        bool inside = std::fabs(a2) < 1.0 && (cancelled || std::fabs(a1) < 1.0 + a2);
        if (!inside) return false;
    }
    return true;
}

// Digital frequencies in Hz spread over the band, log-spaced, plus `extra`.
std::vector<double> Frequencies(double dt, std::vector<double> extra)
{
    double nyquist = 0.5 / dt;
    for (int i = 0; i <= 40; ++i) extra.push_back(nyquist * 1e-4 * std::pow(0.995e4, i / 40.0));
    return extra;
}

// Butterworth designs against the closed-form magnitude of the pre-warped
// analog filter: |H|^2 = 1 / (1 + x^(2N)) with x the prototype frequency the
// pass type maps the warped frequency W = tan(pi f dt) to. Gain 1 in the pass
// band's middle, 1/sqrt(2) (-3 dB) at every corner.
TEST(IirDesign, ButterworthMatchesClosedFormAndHasMinus3dBCorners)
{
    const Design designs[] = {
        {"BP", "BU", 4, 1.0, 1.0, 1.0, 10.0, 0.01},  // the detection band-pass
        {"BP", "BU", 4, 1.0, 1.0, 2.0, 8.0, 0.05},
        {"BP", "BU", 3, 1.0, 1.0, 0.5, 20.0, 0.01},
        {"BP", "BU", 10, 1.0, 1.0, 0.02, 0.2, 1.0},
        {"BP", "BU", 1, 1.0, 1.0, 5.0, 49.0, 0.01},
        {"BR", "BU", 4, 1.0, 1.0, 3.0, 6.0, 0.02},
        {"BR", "BU", 5, 1.0, 1.0, 0.1, 40.0, 0.01},
        {"LP", "BU", 5, 1.0, 1.0, 0.0, 2.0, 0.01},
        {"LP", "BU", 20, 1.0, 1.0, 0.0, 7.0, 0.05},
        {"HP", "BU", 4, 1.0, 1.0, 0.05, 0.0, 0.01},
        {"HP", "BU", 7, 1.0, 1.0, 45.0, 0.0, 0.01},
    };
    for (const Design& d : designs) {
        SCOPED_TRACE(Describe(d));
        Designed r = Design_Filter(d);
        ASSERT_TRUE(r.ok);
        std::string pass = d.pass;
        bool band = pass == "BP" || pass == "BR";
        EXPECT_EQ(r.nsects, band ? d.order : (d.order + 1) / 2);
        EXPECT_TRUE(Stable(r));

        double wl = std::tan(kPi * d.fl * d.dt), wh = std::tan(kPi * d.fh * d.dt);
        double A = wl * wh, B = wh - wl;
        auto x_of = [&](double f) {
            double w = std::tan(kPi * f * d.dt);
            if (pass == "LP") return w / wh;
            if (pass == "HP") return wl / w;
            if (pass == "BP") return (w * w - A) / (B * w);
            return B * w / (w * w - A);
        };
        auto expected = [&](double f) {
            return 1.0 / std::sqrt(1.0 + std::pow(x_of(f), 2.0 * d.order));
        };
        double centre = std::atan(std::sqrt(A)) / (kPi * d.dt);
        std::vector<double> corners;
        if (pass != "LP") corners.push_back(d.fl);
        if (pass != "HP") corners.push_back(d.fh);
        for (double f : corners) {
            EXPECT_NEAR(std::abs(Section_Response(r.sn, r.sd, r.nsects, f, d.dt)),
                        std::sqrt(0.5), 1e-7)
                << "corner " << f;
        }
        if (pass == "BP") {
            EXPECT_NEAR(std::abs(Section_Response(r.sn, r.sd, r.nsects, centre, d.dt)), 1.0, 1e-7);
        }
        for (double f : Frequencies(d.dt, {})) {
            if (pass == "BR" && std::fabs(f - centre) < 1e-9) continue;
            EXPECT_NEAR(std::abs(Section_Response(r.sn, r.sd, r.nsects, f, d.dt)), expected(f),
                        1e-7)
                << "at " << f << " Hz";
        }
    }
}

// Every prototype and pass type against SciPy's design of the same filter,
// compared as complex frequency responses (section order and gain placement
// may differ). SciPy uses the same transforms (pre-warped bilinear, lp2bp
// with centre sqrt(wl wh) and width wh - wl). What differs is stated with
// each prototype in the program below.
TEST(IirDesign, MatchesScipyDesigns)
{
    struct Case {
        Design d;
        int sections;
        double tolerance;  // on |H - H_scipy|; the pass-band gain is 1
    };
    const Case cases[] = {
        {{"BP", "BU", 4, 1.0, 1.0, 1.0, 10.0, 0.01}, 4, 1e-7},
        {{"BP", "BU", 3, 1.0, 1.0, 0.5, 20.0, 0.01}, 3, 1e-7},
        {{"LP", "BU", 3, 1.0, 1.0, 0.0, 5.0, 0.01}, 2, 1e-7},
        {{"HP", "BU", 6, 1.0, 1.0, 2.0, 0.0, 0.01}, 3, 1e-7},
        {{"BR", "BU", 3, 1.0, 1.0, 3.0, 6.0, 0.02}, 3, 1e-7},
        {{"LP", "BE", 1, 1.0, 1.0, 0.0, 5.0, 0.01}, 1, 1e-7},
        {{"LP", "BE", 5, 1.0, 1.0, 0.0, 5.0, 0.01}, 3, 1e-6},
        {{"HP", "BE", 8, 1.0, 1.0, 0.3, 0.0, 0.01}, 4, 1e-5},  // order 8 table: 3e-6
        {{"BP", "BESSEL", 4, 1.0, 1.0, 1.0, 10.0, 0.01}, 4, 1e-6},
        {{"BR", "BE", 7, 1.0, 1.0, 1.0, 4.0, 0.02}, 7, 1e-6},
        {{"LP", "C1", 4, 10.0, 0.5, 0.0, 5.0, 0.01}, 2, 1e-7},
        {{"LP", "C1", 5, 100.0, 0.2, 0.0, 5.0, 0.01}, 3, 1e-7},
        {{"HP", "C1", 3, 30.0, 0.3, 1.0, 0.0, 0.01}, 2, 1e-7},
        {{"BP", "C1", 4, 30.0, 0.3, 1.0, 10.0, 0.01}, 4, 1e-7},
        {{"BR", "C1", 3, 30.0, 0.3, 2.0, 6.0, 0.01}, 3, 1e-7},
        {{"LP", "C2", 4, 100.0, 0.3, 0.0, 5.0, 0.01}, 2, 1e-7},
        {{"LP", "C2", 5, 100.0, 0.3, 0.0, 5.0, 0.01}, 3, 1e-7},
        {{"HP", "C2", 3, 50.0, 0.5, 1.0, 0.0, 0.01}, 2, 1e-7},
        {{"BP", "C2", 4, 100.0, 0.5, 1.0, 10.0, 0.01}, 4, 1e-7},
        {{"BR", "C2", 5, 100.0, 0.5, 2.0, 6.0, 0.01}, 5, 1e-7},
    };

    std::string program = R"(
import numpy as np, scipy.signal as sg

def design(kind, proto, n, a, trbndw, fl, fh, dt):
    fs = 1.0 / dt
    btype = {'LP': 'lowpass', 'HP': 'highpass', 'BP': 'bandpass', 'BR': 'bandstop'}[kind]
    wn = {'LP': fh, 'HP': fl}.get(kind, [fl, fh])
    wr = 1.0 + trbndw
    if proto == 'BU':
        return sg.butter(n, wn, btype, fs=fs, output='sos')
    if proto == 'BE':
        # The pole table is normalised to -3 dB at 1 rad/s: SciPy's norm='mag'.
        return sg.bessel(n, wn, btype, norm='mag', fs=fs, output='sos')
    if proto == 'C1':
        # Ripple chosen so that the amplitude at wr is 1/a; SciPy takes the
        # pass-band ripple in dB, the corner being the edge of the ripple band.
        eps = np.sqrt(a * a - 1.0) / np.cosh(n * np.arccosh(wr))
        return sg.cheby1(n, 10.0 * np.log10(1.0 + eps * eps), wn, btype, fs=fs, output='sos')
    # C2: the design's corner is the prototype's 1 rad/s and its stop band
    # starts at wr; SciPy's Wn is the stop-band edge. Map wr through the same
    # transform to digital stop-band edges (W = warped rad/s, s = (z-1)/(z+1)).
    W = lambda f: np.tan(np.pi * f * dt)
    F = lambda w: np.arctan(w) / (np.pi * dt)
    if kind == 'LP':
        edges = F(wr * W(fh))
    elif kind == 'HP':
        edges = F(W(fl) / wr)
    else:
        A, B = W(fl) * W(fh), W(fh) - W(fl)
        d = wr * B if kind == 'BP' else B / wr  # edges: product A, difference d
        r = np.sqrt(d * d + 4.0 * A)
        edges = [F(0.5 * (r - d)), F(0.5 * (r + d))]
    return sg.cheby2(n, 20.0 * np.log10(a), edges, btype, fs=fs, output='sos')

for kind, proto, n, a, trbndw, fl, fh, dt, freqs in CASES:
    sos = design(kind, proto[:2], n, a, trbndw, fl, fh, dt)
    _, h = sg.sosfreqz(sos, worN=np.array(freqs), fs=1.0 / dt)
    for v in h:
        print('%.17g %.17g' % (v.real, v.imag))
)";
    std::vector<std::vector<double>> freqs;
    std::string list = "CASES = [\n";
    char line[200];
    for (const Case& c : cases) {
        const Design& d = c.d;
        std::vector<double> extra;
        if (std::string(d.pass) != "LP") extra.push_back(d.fl);
        if (std::string(d.pass) != "HP") extra.push_back(d.fh);
        freqs.push_back(Frequencies(d.dt, extra));
        std::snprintf(line, sizeof line, "('%s', '%s', %d, %.17g, %.17g, %.17g, %.17g, %.17g, [",
                      d.pass, d.prototype, d.order, d.a, d.trbndw, d.fl, d.fh, d.dt);
        list += line;
        for (double f : freqs.back()) {
            std::snprintf(line, sizeof line, "%.17g, ", f);
            list += line;
        }
        list += "]),\n";
    }
    list += "]\n";

    std::vector<double> numbers;
    std::string error;
    ASSERT_TRUE(Run_Python(list + program, &numbers, &error)) << error;
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(Describe(c.d));
        Designed r = Design_Filter(c.d);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.nsects, c.sections);
        EXPECT_TRUE(Stable(r));
        for (double f : freqs[i]) {
            ASSERT_LE(next + 2, numbers.size());
            std::complex<double> want(numbers[next], numbers[next + 1]);
            next += 2;
            std::complex<double> got = Section_Response(r.sn, r.sd, r.nsects, f, c.d.dt);
            EXPECT_LE(std::abs(got - want), c.tolerance)
                << "at " << f << " Hz: " << got << " vs scipy " << want;
        }
    }
    EXPECT_EQ(next, numbers.size());
}

// Prototype and pass type are told by their first two characters, case
// sensitive; the rest of the text does not matter.
TEST(IirDesign, NamesMatchByFirstTwoCharacters)
{
    const Design reference = {"BP", "BU", 4, 1.0, 1.0, 1.0, 10.0, 0.01};
    Designed want = Design_Filter(reference);
    ASSERT_TRUE(want.ok);
    for (const char* prototype : {"BUTTERWORTH", "BU "}) {
        Design d = reference;
        d.prototype = prototype;
        Designed r = Design_Filter(d);
        EXPECT_TRUE(r.ok) << prototype;
        EXPECT_EQ(r.nsects, want.nsects);
        EXPECT_EQ(0, std::memcmp(r.sn, want.sn, sizeof r.sn)) << prototype;
    }
    Design bessel = {"BPASS", "BESSEL", 4, 1.0, 1.0, 1.0, 10.0, 0.01};
    EXPECT_TRUE(Design_Filter(bessel).ok);
}

// Faults are reported on stderr and leave no filter: the section count is 0
// (so a caller that applies anyway leaves its data unchanged) and the
// coefficient arrays are untouched.
TEST(IirDesign, RejectsBadArgumentsWithAMessage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Design d;
        const char* message;  // the whole stderr text, or a part of it after '~'
    };
    const Case cases[] = {
        {{"BP", "bu", 4, 1, 1, 1, 10, 0.01},
         "filter: Unknown Analog filter prototype: 'bu'\n        Expected: BU, BESSEL, C1, C2\n"},
        {{"BP", "B", 4, 1, 1, 1, 10, 0.01}, "~prototype: 'B'"},
        {{"bp", "BU", 4, 1, 1, 1, 10, 0.01},
         "filter: Unknown filter pass type: 'bp'\n        Expected: BP, BR, LP, HP\n"},
        {{"BP", "BU", 0, 1, 1, 1, 10, 0.01}, "~Order 0 out of range 1 to 10"},
        {{"BR", "C1", 11, 10, 1, 1, 10, 0.01}, "~Order 11 out of range 1 to 10"},
        {{"LP", "BU", 21, 1, 1, 0, 10, 0.01}, "~Order 21 out of range 1 to 20"},
        {{"HP", "BE", 9, 1, 1, 1, 0, 0.01}, "~Order 9 out of range 1 to 8"},
        {{"BP", "BU", 4, 1, 1, 1, 10, 0.0}, "~Sample interval"},
        {{"BP", "BU", 4, 1, 1, 1, 10, nan}, "~Sample interval"},
        {{"BP", "BU", 4, 1, 1, 1, 50, 0.01}, "~Corner frequency outside 0 to 50 Hz"},
        {{"LP", "BU", 4, 1, 1, 0, 80, 0.01}, "~Corner frequency"},
        {{"HP", "BU", 4, 1, 1, 0, 0, 0.01}, "~Corner frequency"},
        {{"BR", "BU", 4, 1, 1, nan, 10, 0.01}, "~Corner frequency"},
        {{"BP", "BU", 4, 1, 1, 10, 10, 0.01}, "~Low corner 10 Hz not below high corner 10 Hz"},
        {{"BR", "BU", 4, 1, 1, 12, 10, 0.01}, "~not below"},
        {{"LP", "C1", 4, 1.0, 0.5, 0, 10, 0.01}, "~Chebyshev attenuation 1 must exceed 1"},
        {{"LP", "C2", 4, 10.0, 0.0, 0, 10, 0.01}, "~Chebyshev"},
        {{"LP", "C2", 4, nan, 0.5, 0, 10, 0.01}, "~Chebyshev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.d) + " " + c.d.prototype);
        Designed r;
        r.nsects = 99;
        for (double& v : r.sn) v = 7.0;
        testing::internal::CaptureStderr();
        r.ok = IIR_Design(c.d.order, c.d.pass, c.d.prototype, c.d.a, c.d.trbndw, c.d.fl, c.d.fh,
                          c.d.dt, r.sn, r.sd, &r.nsects);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.nsects, 0);
        EXPECT_EQ(r.sn[0], 7.0);
        EXPECT_EQ(r.sn[IIR_COEFFICIENTS - 1], 7.0);
        if (c.message[0] == '~') {
            EXPECT_NE(err.find(c.message + 1), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, c.message);
        }
    }
    double sn[IIR_COEFFICIENTS], sd[IIR_COEFFICIENTS];
    EXPECT_FALSE(IIR_Design(4, "BP", "BU", 1, 1, 1, 10, 0.01, sn, sd, nullptr));
}

}  // namespace
