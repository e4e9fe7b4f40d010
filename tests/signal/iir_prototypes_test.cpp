#include "signal/iir_prototypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "signal/copy_padded_n.h"
#include "tests/signal/iir_oracle.h"

namespace {

using Complex = std::complex<double>;

// Each stored root stands for itself and, in a pair, its conjugate.
void Expand(const IIR_Prototype& p, std::vector<Complex>* poles, std::vector<Complex>* zeros)
{
    for (int j = 0; j < p.count; ++j) {
        std::string label = p.labels[j];
        poles->push_back(p.poles[j]);
        if (label != "SP ") poles->push_back(std::conj(p.poles[j]));
        if (label == "CPZ") {
            zeros->push_back(p.zeros[j]);
            zeros->push_back(std::conj(p.zeros[j]));
        }
    }
}

// Largest distance from a root of `got` to its own nearest partner in `want`.
double Root_Distance(std::vector<Complex> got, std::vector<Complex> want)
{
    if (got.size() != want.size()) return INFINITY;
    double worst = 0.0;
    for (Complex g : got) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < want.size(); ++i)
            if (std::abs(want[i] - g) < std::abs(want[best] - g)) best = i;
        worst = std::max(worst, std::abs(want[best] - g));
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(best));
    }
    return worst;
}

// The prototypes of every order against SciPy's analog prototypes (buttap,
// besselap with norm='mag', cheb1ap, cheb2ap): poles, zeros and the gain at
// zero frequency, and where the real pole of an odd order sits.
TEST(IirPrototypes, MatchScipyPrototypesAtEveryOrder)
{
    struct Case {
        char shape;  // 'U' Butterworth, 'E' Bessel, '1' and '2' Chebyshev
        int order;
        double eps;        // Chebyshev I
        double a, omega_r;  // Chebyshev II
    };
    std::vector<Case> cases;
    for (int n = 1; n <= IIR_MAX_PROTOTYPE_ORDER; ++n) {
        cases.push_back({'U', n, 0, 0, 0});
        cases.push_back({'1', n, 0.35, 0, 0});
        cases.push_back({'2', n, 0, 40.0, 1.3});
    }
    for (int n = 1; n <= IIR_MAX_BESSEL_ORDER; ++n) cases.push_back({'E', n, 0, 0, 0});

    std::string program = "import numpy as np, scipy.signal as sg\nCASES = [\n";
    char line[160];
    for (const Case& c : cases) {
        std::snprintf(line, sizeof line, "('%c', %d, %.17g, %.17g),\n", c.shape, c.order, c.eps,
                      c.a);
        program += line;
    }
    program += R"(]
for shape, n, eps, a in CASES:
    if shape == 'U': z, p, k = sg.buttap(n)
    if shape == 'E': z, p, k = sg.besselap(n, norm='mag')
    if shape == '1': z, p, k = sg.cheb1ap(n, 10 * np.log10(1 + eps * eps))
    if shape == '2': z, p, k = sg.cheb2ap(n, 20 * np.log10(a))  # stop band from 1 rad/s
    print(len(p), ' '.join('%.17g %.17g' % (v.real, v.imag) for v in p))
    print(len(z), ' '.join('%.17g %.17g' % (v.real, v.imag) for v in z))
    print('%.17g' % (k * np.prod(-z) / np.prod(-p)).real)
)";
    std::vector<double> numbers;
    std::string error;
    ASSERT_TRUE(Run_Python(program, &numbers, &error)) << error;

    std::size_t next = 0;
    auto read_roots = [&](double scale) {
        std::vector<Complex> roots(static_cast<std::size_t>(numbers.at(next++)));
        for (Complex& r : roots) {
            r = scale * Complex(numbers.at(next), numbers.at(next + 1));
            next += 2;
        }
        return roots;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("shape ") + c.shape + " order " + std::to_string(c.order));
        IIR_Prototype proto;
        bool ok = c.shape == 'U'   ? IIR_Butterworth_Poles(&proto, c.order)
                  : c.shape == 'E' ? IIR_Bessel_Poles(&proto, c.order)
                  : c.shape == '1' ? IIR_Cheby1_Poles(&proto, c.order, c.eps)
                                   : IIR_Cheby2_Poles(&proto, c.order, c.a, c.omega_r);
        ASSERT_TRUE(ok);
        // SciPy's Chebyshev II stop band starts at 1, this one's at omega_r.
        double scale = c.shape == '2' ? c.omega_r : 1.0;
        std::vector<Complex> want_poles = read_roots(scale), want_zeros = read_roots(scale);
        double want_gain = numbers.at(next++);

        std::vector<Complex> poles, zeros;
        Expand(proto, &poles, &zeros);
        // The Bessel table is good to 3e-7, its order 8 row to 3e-6.
        double tolerance = c.shape != 'E' ? 1e-7 : c.order == 8 ? 5e-6 : 5e-7;
        EXPECT_LE(Root_Distance(poles, want_poles), tolerance * scale);
        EXPECT_LE(Root_Distance(zeros, want_zeros), 1e-7 * scale * (c.order + 1));
        EXPECT_NEAR(proto.gain, want_gain, 1e-12);

        EXPECT_EQ(proto.count, (c.order + 1) / 2);
        for (int j = 0; j < proto.count; ++j) {
            // An odd order's real pole: first for Butterworth, last otherwise.
            bool real = c.order % 2 == 1 && j == (c.shape == 'U' ? 0 : proto.count - 1);
            EXPECT_STREQ(proto.labels[j], real ? "SP " : c.shape == '2' ? "CPZ" : "CP ")
                << "section " << j;
        }
    }
    EXPECT_EQ(next, numbers.size());
}

TEST(IirPrototypes, RejectOrdersTheyCannotHold)
{
    IIR_Prototype proto;
    proto.count = 77;
    EXPECT_FALSE(IIR_Butterworth_Poles(&proto, 0));
    EXPECT_FALSE(IIR_Butterworth_Poles(&proto, IIR_MAX_PROTOTYPE_ORDER + 1));
    EXPECT_FALSE(IIR_Bessel_Poles(&proto, IIR_MAX_BESSEL_ORDER + 1));
    EXPECT_FALSE(IIR_Cheby1_Poles(&proto, -3, 0.5));
    EXPECT_FALSE(IIR_Cheby2_Poles(&proto, IIR_MAX_PROTOTYPE_ORDER + 1, 10.0, 1.5));
    EXPECT_EQ(proto.count, 77);
}

// The ripple parameter puts the Chebyshev I amplitude
// 1/sqrt(1 + eps^2 T_n(w)^2), T_n(w) = cosh(n acosh w), at 1/a for w = 1 + trbndw.
TEST(IirPrototypes, ChebyshevEpsGivesTheStopBandAttenuation)
{
    struct Case {
        double a, trbndw;
        int order;
    };
    const Case cases[] = {{10.0, 0.5, 4}, {100.0, 0.2, 5}, {1.5, 2.0, 1}, {1e4, 0.05, 10}};
    for (Case c : cases) {
        double eps = 0.0, ripple = 0.0;
        IIR_Chebyshev_Eps(c.a, c.trbndw, c.order, &eps, &ripple);
        double t = std::cosh(c.order * std::acosh(1.0 + c.trbndw));
        EXPECT_NEAR(1.0 / std::sqrt(1.0 + eps * eps * t * t), 1.0 / c.a, 1e-12 / c.a) << c.a;
        EXPECT_NEAR(ripple, 1.0 / std::sqrt(1.0 + eps * eps), 1e-15);
    }
}

TEST(CopyPaddedN, CutsPadsAndTerminates)
{
    struct Case {
        int len;
        const char* text;
        int n;
        const char* want;  // null: refused
    };
    const Case cases[] = {
        {3, "SP", 2, "SP "},      {3, "CPZ", 3, "CPZ"},  {3, "CPZX", 4, "CPZ"},
        {5, "ABCDEF", 2, "AB   "}, {3, "CP", 9, "CP "},   // stops at the text's end
        {1, "", 1, " "},           {3, nullptr, 2, nullptr}, {0, "SP", 2, nullptr},
        {3, "SP", 0, nullptr},
    };
    for (const Case& c : cases) {
        char field[8];
        std::memset(field, '#', sizeof field);
        char* got = Copy_Padded_N(field, c.len, c.text, c.n);
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(field[0], '#');
        } else {
            EXPECT_EQ(got, field);
            EXPECT_STREQ(field, c.want);
            EXPECT_EQ(field[c.len + 1], '#');
        }
    }
    EXPECT_EQ(Copy_Padded_N(nullptr, 3, "SP", 2), nullptr);
}

}  // namespace
