// Chebyshev evaluation, term counts, and the generated tables against the
// values the tables are known to start and end with.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numlib/special/cheb_tables.h"
#include "numlib/special/chebyshev.h"
#include "tests/numlib/special/special_test_util.h"

namespace {

using namespace nml::special;

struct KnownTable {
    const char* name;
    const double* cs;
    int length;
    double first, second, last;
    int double_terms, float_terms;  // 0: the count is not known
    double eta_scale;               // eta = eta_scale * 2^-p
};

// Published leading and last coefficients and the term counts the
// functions use.
const KnownTable kKnown[] = {
    {"erf", kErfCs, 21, -0.049046121234691806, -0.14226120510371365, 1.2811883993017003e-32, 12, 7, 0.1},
    {"erfc middle", kErfcMiddleCs, 49, -0.0696013466023095, -0.04110133936262089, 2.666491705195388e-32, 24, 10, 0.1},
    {"erfc tail", kErfcTailCs, 59, 0.07151793102029248, -0.026532434337606717, 1.5258772641103575e-31, 25, 9, 0.1},
    {"gamma", kGammaCs, 42, 0.00857119559098933, 0.004415381324841007, -5.793070335782136e-32, 23, 12, 0.1},
    {"stirling", kStirlingCs, 15, 0.16663894804518634, -1.384948176067564e-05, 1.276642195630063e-31, 6, 2, 1.0},
    {"alnrel", kAlnrelCs, 43, 1.037869356274377, -0.13364301504908918, 6.353393618023618e-32, 23, 0, 0.1},
    {"J0", kJ0Cs, 19, 0.10025416196893913, -0.6652230077644051, 4.391090549669888e-32, 12, 0, 0.1},
    {"Y0", kY0Cs, 19, -0.011277839392865573, -0.12834523756042035, -8.141268814163695e-32, 13, 0, 0.1},
    {"J1", kJ1Cs, 19, -0.11726141513332787, -0.2536152183079064, 1.1616780822664534e-33, 12, 0, 0.1},
    {"Y1", kY1Cs, 20, 0.032080471006119084, 1.2627078974335004, -8.647541138937173e-33, 13, 0, 0.1},
    {"M0 near", kModulus0NearCs, 37, 0.09211656246827743, -0.0010505909972719051, 4.395880138594311e-32, 15, 0, 0.1},
    {"theta0 near", kPhase0NearCs, 39, -0.24548295213424598, 0.0012544121039084616, -2.986005626703991e-32, 16, 0, 0.1},
    {"M0 far", kModulus0FarCs, 40, 0.09500415145228382, -0.0003801864682365671, -4.7158527497544386e-32, 13, 0, 0.1},
    {"theta0 far", kPhase0FarCs, 44, -0.24901780862128936, 0.0004855029960962375, 2.6611111369199356e-32, 14, 0, 0.1},
    {"M1 near", kModulus1NearCs, 37, 0.1069845452618063, 0.003274915039715965, -4.9052257611162255e-32, 15, 0, 0.1},
    {"theta1 near", kPhase1NearCs, 39, 0.7382386012874298, -0.0033361113174483906, 3.3263109233894654e-32, 16, 0, 0.1},
    {"M1 far", kModulus1FarCs, 40, 0.0980797915623305, 0.0011509611895046852, 5.008634462958811e-32, 13, 0, 0.1},
    {"theta1 far", kPhase1FarCs, 44, 0.7474995720358728, -0.001240077714465171, -2.817224786123364e-32, 14, 0, 0.1},
};

TEST(ChebyshevTables, StartEndAndTermCountsMatchThePublishedOnes)
{
    for (const KnownTable& t : kKnown) {
        SCOPED_TRACE(t.name);
        EXPECT_NEAR(t.cs[0], t.first, 2e-16 * std::fabs(t.first));
        EXPECT_NEAR(t.cs[1], t.second, 2e-16 * std::fabs(t.second));
        // The last coefficient sits at the 1e-32 noise floor of any
        // expansion: agreement in sign and magnitude is what it can show.
        // The erfc tail's published last value differs by 25 %.
        EXPECT_GT(t.cs[t.length - 1] / t.last, 0.75);
        EXPECT_LT(t.cs[t.length - 1] / t.last, 1.3);
        EXPECT_EQ(nml_initds(t.cs, t.length, t.eta_scale * 0x1p-53), t.double_terms);
        if (t.float_terms != 0) {
            std::vector<float> f(t.cs, t.cs + t.length);
            EXPECT_EQ(nml_inits(f.data(), t.length, static_cast<float>(t.eta_scale * 0x1p-24)),
                      t.float_terms);
        }
    }
    // The float relative-logarithm table is the leading 23 coefficients.
    std::vector<float> alnrel(kAlnrelCs, kAlnrelCs + 23);
    EXPECT_FLOAT_EQ(alnrel[22], 1.925024e-17f);
    EXPECT_EQ(nml_inits(alnrel.data(), 23, 0.1f * 0x1p-24f), 11);
}

TEST(Chebyshev, EvaluatesTheSeriesWithHalfWeightFirstCoefficient)
{
    // 3/2 T0 + 2 T1 - T2 + 0.5 T3 at x, by the explicit polynomials.
    const double cs[] = {3, 2, -1, 0.5};
    for (double x : {-1.0, -0.3, 0.0, 0.7, 1.0}) {
        const double expect = 1.5 + 2 * x - (2 * x * x - 1) + 0.5 * (4 * x * x * x - 3 * x);
        EXPECT_NEAR(nml_csevl_d(x, cs, 4), expect, 1e-15);
        const float fcs[] = {3, 2, -1, 0.5f};
        EXPECT_NEAR(nml_csevl_f(static_cast<float>(x), fcs, 4), expect, 1e-6);
        EXPECT_EQ(nml_csevl_d(x, cs, 1), 1.5);
    }
}

TEST(Chebyshev, LongSeriesOfEitherParityMatchTheTrigonometricSum)
{
    // T_k(x) = cos(k acos x): every coefficient lands on its own term,
    // whether the last one is even or odd. The smallest coefficient,
    // 0.7^29 / 30, is far above the rounding of the sum.
    for (int n = 1; n <= 30; ++n) {
        std::vector<double> cs(static_cast<std::size_t>(n));
        std::vector<float> fcs(cs.size());
        for (int k = 0; k < n; ++k) {
            cs[static_cast<std::size_t>(k)] = std::pow(-0.7, k) / (1 + k);
            fcs[static_cast<std::size_t>(k)] = static_cast<float>(cs[static_cast<std::size_t>(k)]);
        }
        for (double x : {-1.0, -0.93, -0.41, 0.0, 0.12, 0.5, 0.999, 1.0}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " x " << x);
            long double sum = -0.5L * cs[0];
            for (int k = 0; k < n; ++k) {
                sum += cs[static_cast<std::size_t>(k)] * std::cos(k * std::acos(static_cast<long double>(x)));
            }
            const auto expect = static_cast<double>(sum);
            EXPECT_NEAR(nml_csevl_d(x, cs.data(), n), expect, 1e-14);
            EXPECT_NEAR(Clenshaw(x, cs.data(), n), expect, 1e-14);
            EXPECT_NEAR(nml_csevl_f(static_cast<float>(x), fcs.data(), n), expect, 2e-5);
        }
    }
}

TEST(Chebyshev, ErrorRows)
{
    std::vector<double> cs(1001, 0.0);
    cs[0] = 2;
    nml_test::ErrorCapture capture;
    nml_err_push_name("test");
    EXPECT_TRUE(std::isnan(nml_csevl_d(0.5, cs.data(), 0)));
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9001, "nml_csevl", 0));
    EXPECT_EQ(capture.posted().back().ints[1], 0);
    EXPECT_EQ(nml_csevl_d(0.5, cs.data(), 1000), 1.0);
    EXPECT_TRUE(std::isnan(nml_csevl_d(0.5, cs.data(), 1001)));
    EXPECT_EQ(capture.posted().back().code, 9002);
    EXPECT_EQ(capture.posted().back().ints[1], 1001);
    capture.clear();

    // The bound is the double 1.1 in both builds.
    EXPECT_EQ(nml_csevl_d(1.1, cs.data(), 2), 1.0);
    EXPECT_TRUE(capture.posted().empty());
    nml_csevl_d(std::nextafter(1.1, 2.0), cs.data(), 2);
    EXPECT_TRUE(Posted(capture, NML_WARNING, 9003, "nml_csevl", std::nextafter(1.1, 2.0)));
    const float fcs[] = {2, 0};
    EXPECT_EQ(nml_csevl_f(1.1f, fcs, 2), 1.0f);
    EXPECT_TRUE(Posted(capture, NML_WARNING, 9003, "nml_csevl", static_cast<double>(1.1f)));
    nml_csevl_f(-1.2f, fcs, 2);
    EXPECT_EQ(capture.posted().size(), 3u);
    capture.clear();

    EXPECT_EQ(nml_initds(cs.data(), 0, 1e-17), 0);
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9004, "nml_initds", 0));
    const double big_tail[] = {1, 0.5, 1e-3};
    EXPECT_EQ(nml_initds(big_tail, 3, 1e-4), 0);
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9005, "nml_initds", 0));
    const float fbig_tail[] = {1, 0.5f, 1e-3f};
    EXPECT_EQ(nml_inits(fbig_tail, 3, 1e-4f), 0);
    EXPECT_TRUE(Posted(capture, NML_TERMINAL, 9005, "nml_inits", 0));
    capture.clear();
    const double tiny[] = {1e-30, 1e-31, 1e-32};
    EXPECT_EQ(nml_initds(tiny, 3, 1e-17), 1);
    const double one_tiny[] = {1e-30};
    EXPECT_EQ(nml_initds(one_tiny, 1, 1e-17), 1);
    EXPECT_TRUE(capture.posted().empty());
    nml_e1mes(0, 0, " ");
    nml_err_pop_name("test");
}

}  // namespace
