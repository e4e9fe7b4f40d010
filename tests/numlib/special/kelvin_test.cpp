// Kelvin functions against a table from mpmath (gen_kelvin_table.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/numlib/special/special_test_util.h"

namespace {

struct KelvinRow {
    double x, ber, bei, ker, kei;
};

const KelvinRow kTable[] = {
    {0.10000000000000001, 0.99999843750006782, 0.0024999995659722293, 2.4204739810381714, -0.77685064653666107},
    {0.5, 0.99902346399083826, 0.062493218382199459, 0.85590587211863421, -0.6715816950943676},
    {1.0, 0.98438178121308688, 0.24956604003665972, 0.28670620872831605, -0.4949946365187199},
    {2.0, 0.75173418271380823, 0.97229162730666121, -0.041664513991509532, -0.20240006776470429},
    {3.5, -1.1935981795899281, 2.2832499668539146, -0.052639277242241187, -0.016002568518271244},
    {5.0, -6.2300824786663577, 0.11603438155020038, -0.011511727199490662, 0.01118758650986964},
    {7.5, 5.4549621843843604, -29.115711867167969, 0.0018598880551383599, 0.0012668678638891657},
    {9.9000000000000004, 133.43446026231682, 43.459152932583928, 0.00016275070448831826, -0.00032098321482156529},
    {10.0, 138.84046594163265, 56.370458553906638, 0.00012946633021480612, -0.0003075245690881442},
    {10.1, 143.63062381213658, 70.534332108527427, 9.9572046067384714e-5, -0.00029290906000457803},
    {12.0, -128.51162615653871, 546.94855245424663, -6.3077137052054556e-5, -3.8999594971788219e-5},
    {20.0, 47489.37026506176, 114775.19736006622, -7.7152331098609615e-8, -1.8589415111194372e-7},
    {35.0, 2693630831.116727, -2660873055.3930861, 3.7729507247581211e-12, -2.3467159619969637e-14},
    {60.0, -50877960857843482.0, -1.2764727074061377e+17, 2.3959040835414951e-20, 5.5710857835177049e-20},
    {90.0, 1.6757191888384017e+26, 7.3643936515237484e+25, 1.1012768321661329e-29, -2.8283111273471748e-29},
    {119.0, -6.1410202479143405e+34, 1.1239583242116419e+35, -3.1479172282891189e-38, -9.2340463251243692e-39},
};

// The approximations' own accuracy, relative to the modulus of each pair:
// the polynomials hold about nine digits (ker/kei eight), the asymptotic
// form about six just above 10 and better further out.
struct Accuracy {
    double ber_bei, ker_kei;
};
Accuracy Tolerance(double x) { return x <= 10 ? Accuracy{5e-10, 2e-8} : Accuracy{7e-7, 3e-10}; }

TEST(Kelvin, AgreesWithMpmath)
{
    nml_test::ErrorCapture capture;
    double worst_b = 0, worst_k = 0;
    for (const KelvinRow& r : kTable) {
        SCOPED_TRACE(r.x);
        const double mb = std::hypot(r.ber, r.bei), mk = std::hypot(r.ker, r.kei);
        const Accuracy tol = Tolerance(r.x);
        const double eb = std::max(std::fabs(nml_d_kelvin_ber0(r.x) - r.ber),
                                   std::fabs(nml_d_kelvin_bei0(r.x) - r.bei)) / mb;
        const double ek = std::max(std::fabs(nml_d_kelvin_ker0(r.x) - r.ker),
                                   std::fabs(nml_d_kelvin_kei0(r.x) - r.kei)) / mk;
        EXPECT_LE(eb, tol.ber_bei);
        EXPECT_LE(ek, tol.ker_kei);
        EXPECT_EQ(nml_d_kelvin_ber0(-r.x), nml_d_kelvin_ber0(r.x));
        EXPECT_EQ(nml_d_kelvin_bei0(-r.x), nml_d_kelvin_bei0(r.x));
        worst_b = std::max(worst_b, eb);
        worst_k = std::max(worst_k, ek);
    }
    EXPECT_TRUE(capture.posted().empty());
    std::printf("worst modulus-relative error: ber/bei %.2g ker/kei %.2g\n", worst_b, worst_k);
}

TEST(Kelvin, ValuesAtZeroAndTheSeamAtTen)
{
    nml_test::ErrorCapture capture;
    EXPECT_EQ(nml_d_kelvin_ber0(0), 1.0);
    EXPECT_EQ(nml_d_kelvin_bei0(0), 0.0);
    EXPECT_EQ(nml_d_kelvin_ker0(0), INFINITY);
    EXPECT_EQ(nml_d_kelvin_kei0(0), -M_PI / 4);
    // The polynomial holds at 10, the asymptotic form just above.
    EXPECT_NEAR(nml_d_kelvin_ber0(10), 138.84047, 1e-5);
    EXPECT_NEAR(nml_d_kelvin_ber0(std::nextafter(10.0, 11.0)), 138.84037, 1e-5);
    EXPECT_EQ(nml_d_kelvin_ker0(1000), 0.0);
    EXPECT_TRUE(capture.posted().empty());
}

TEST(Kelvin, ErrorRowsAndNan)
{
    struct Row {
        double (*f)(double);
        double x;
        int code;
        const char* routine;
        double bound;
    };
    const Row rows[] = {
        {nml_d_kelvin_ber0, 119.0000001, 13501, "l_kelvin_ber0", 119},
        {nml_d_kelvin_bei0, -120, 13501, "l_kelvin_bei0", 119},
        {nml_d_kelvin_ker0, -1, 13500, "l_kelvin_ker0", 0},
        {nml_d_kelvin_kei0, -1, 13500, "l_kelvin_kei0", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.routine);
        nml_test::ErrorCapture capture;
        EXPECT_TRUE(std::isnan(row.f(row.x)));
        ASSERT_TRUE(Posted(capture, NML_TERMINAL, row.code, row.routine, row.x));
        EXPECT_EQ(capture.posted().back().reals[2], row.bound);
        EXPECT_EQ(capture.posted().back().strings[1], "x");
        capture.clear();
        EXPECT_TRUE(std::isnan(row.f(std::nan(""))));
        EXPECT_TRUE(capture.posted().empty());
    }
    nml_test::ErrorCapture capture;
    EXPECT_TRUE(std::isfinite(nml_d_kelvin_ber0(119)));
    EXPECT_TRUE(capture.posted().empty());
}

}  // namespace
