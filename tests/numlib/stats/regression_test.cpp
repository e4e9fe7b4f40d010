// The regression publics: worked examples, LAPACK least squares and LU
// covariances on random, offset and rank-deficient problems, Longley's
// data against the certified values of NIST's StRD, and the options.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/stats/reg_test_util.h"

namespace {

using reg_test::Has;

const double kNan = std::nan("");

TEST(Regression, WorkedLineWithAndWithoutIntercept)
{
    nml_test::ErrorCapture capture;
    double x[] = {1, 2, 3}, y[] = {2, 4, 6};
    double* table = nullptr;
    double* resid = nullptr;
    int rank = -1;
    double* coef = nml_d_regression(3, 1, x, y, NML_RANK, &rank, NML_ANOVA_TABLE, &table, NML_RESIDUAL, &resid, 0);
    ASSERT_NE(coef, nullptr);
    EXPECT_NEAR(coef[0], 0, 1e-14);
    EXPECT_NEAR(coef[1], 2, 1e-14);
    EXPECT_EQ(rank, 2);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(resid[i], 0, 1e-14);
    EXPECT_EQ(table[NML_ANOVA_DF_REGRESSION], 1);
    EXPECT_EQ(table[NML_ANOVA_DF_ERROR], 1);
    EXPECT_NEAR(table[NML_ANOVA_SS_REGRESSION], 8, 1e-13);
    EXPECT_NEAR(table[NML_ANOVA_SS_ERROR], 0, 1e-24);
    EXPECT_NEAR(table[NML_ANOVA_R_SQUARED], 100, 1e-12);
    EXPECT_EQ(table[NML_ANOVA_Y_MEAN], 4);
    std::free(coef);
    std::free(table);
    std::free(resid);

    double own[1];
    coef = nml_d_regression(3, 1, x, y, NML_NO_INTERCEPT, NML_RETURN_USER, own, NML_ANOVA_TABLE, &table, 0);
    EXPECT_EQ(coef, own);
    EXPECT_NEAR(own[0], 2, 1e-15);
    EXPECT_NEAR(table[NML_ANOVA_SS_REGRESSION], 56, 1e-12);  // uncorrected sum of y^2
    EXPECT_EQ(table[NML_ANOVA_DF_REGRESSION], 1);
    EXPECT_EQ(table[NML_ANOVA_DF_ERROR], 2);
    std::free(table);
    EXPECT_TRUE(capture.posted().empty());
}

// The design with a column of ones first, column-major.
std::vector<double> Design(const std::vector<double>& rows, int n, int nind, int stride)
{
    std::vector<double> a(static_cast<std::size_t>(n), 1.0);
    for (int j = 0; j < nind; ++j)
        for (int i = 0; i < n; ++i) a.push_back(rows[static_cast<std::size_t>(i * stride + j)]);
    return a;
}

// Coefficients against LAPACK, covariances against s2 times the LU inverse
// of X^T X (over the independent columns), residuals and means directly.
TEST(Regression, AgreesWithLapackAndLu)
{
    nml_test::ErrorCapture capture;
    std::mt19937 gen(17);
    std::normal_distribution<double> g(0, 1);
    const int n = 30, nind = 3, stride = 4;
    struct Case {
        double offset;
        bool dependent;  // third regressor = first - second
    };
    for (const Case& c : {Case{0, false}, Case{1e4, false}, Case{1e6, false}, Case{0, true}, Case{1e3, true}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " dependent " << c.dependent);
        capture.clear();
        std::vector<double> x(static_cast<std::size_t>(n * stride)), y(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            double* row = &x[static_cast<std::size_t>(i * stride)];
            row[0] = c.offset + g(gen);
            row[1] = -2 * c.offset + g(gen);
            if (c.dependent) {
                // Eighths, so that the difference is exact at any offset.
                row[0] = std::round(8 * row[0]) / 8;
                row[1] = std::round(8 * row[1]) / 8;
            }
            row[2] = c.dependent ? row[0] - row[1] : 0.5 * c.offset + g(gen);
            row[3] = 99;  // beyond the regressors
            y[static_cast<std::size_t>(i)] = 3 + row[0] - 2 * row[1] + 0.5 * row[2] + g(gen);
        }
        const std::vector<double> x_before = x;
        const int nb = nind + 1;
        std::vector<double> cov(static_cast<std::size_t>(nb * nb)), resid(static_cast<std::size_t>(n)), mean(3);
        int rank = 0;
        // Dependence is judged against each column's spread while rounding
        // grows with its size: with an offset the default 100 eps cannot see
        // an exact dependence through the rounding of the running means.
        const double tol = c.dependent && c.offset > 0 ? 1e-8 : 100 * 0x1p-52;
        double* coef = nml_d_regression(n, nind, x.data(), y.data(), NML_TOLERANCE, tol, NML_X_COL_DIM, stride, NML_COEF_COV_USER,
                                        cov.data(), NML_RANK, &rank, NML_RESIDUAL_USER, resid.data(),
                                        NML_X_MEAN_USER, mean.data(), 0);
        ASSERT_NE(coef, nullptr);
        EXPECT_EQ(x, x_before);
        EXPECT_EQ(rank, c.dependent ? 3 : 4);
        EXPECT_EQ(Has(capture, NML_WARNING, 11047, {3}), c.dependent);

        const auto a = Design(x, n, nind, stride);
        const std::vector<int> use = c.dependent ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1, 2, 3};
        const auto want = reg_test::Lapack_Fit(n, nb, a, y, use);
        double spread = 0;  // the intercept is known as well as slope times mean
        for (int j = 1; j < nb; ++j) spread += std::fabs(want[static_cast<std::size_t>(j)]) * (std::fabs(c.offset) * 2 + 3);
        // LAPACK factors the uncentred design, whose condition grows with the
        // offset; its own answer carries about eps times that (which BLAS
        // backs it changes the last digits).
        const double oracle = 1e-15 * c.offset;
        for (int j = 0; j < nb; ++j) {
            const double w = want[static_cast<std::size_t>(j)];
            EXPECT_NEAR(coef[j], w, (1e-10 + oracle) * (1 + std::fabs(w) + (j == 0 ? spread : 0))) << j;
        }

        double sse = 0;
        for (int i = 0; i < n; ++i) {
            double e = y[static_cast<std::size_t>(i)];
            for (int j = 0; j < nb; ++j) e -= coef[j] * a[static_cast<std::size_t>(j * n + i)];
            EXPECT_NEAR(resid[static_cast<std::size_t>(i)], e, 1e-9 * (1 + std::fabs(c.offset)));
            sse += e * e;
        }
        const double s2 = sse / (n - rank);
        const int m = static_cast<int>(use.size());
        std::vector<double> xtx(static_cast<std::size_t>(m * m), 0.0);
        for (int p = 0; p < m; ++p)
            for (int q = 0; q < m; ++q)
                for (int i = 0; i < n; ++i)
                    xtx[static_cast<std::size_t>(q * m + p)] += a[static_cast<std::size_t>(use[p] * n + i)] * a[static_cast<std::size_t>(use[q] * n + i)];
        const auto inv = reg_test::Lu_Inverse(m, xtx);
        std::vector<double> want_cov(static_cast<std::size_t>(nb * nb), 0.0);
        for (int p = 0; p < m; ++p)
            for (int q = 0; q < m; ++q)
                want_cov[static_cast<std::size_t>(use[p] * nb + use[q])] = s2 * inv[static_cast<std::size_t>(q * m + p)];
        // The normal equations square the condition: with large offsets the
        // LU oracle itself has too few digits left.
        for (int p = 0; p < nb && c.offset <= 1e3; ++p)
            for (int q = 0; q < nb; ++q) {
                const double w = want_cov[static_cast<std::size_t>(p * nb + q)];
                const double scale = std::sqrt(std::fabs(want_cov[static_cast<std::size_t>(p * nb + p)] * want_cov[static_cast<std::size_t>(q * nb + q)]));
                EXPECT_NEAR(cov[static_cast<std::size_t>(p * nb + q)], w, 1e-8 * scale + 1e-300) << p << "," << q;
            }
        for (int j = 0; j < nind; ++j) {
            double s = 0;
            for (int i = 0; i < n; ++i) s += x[static_cast<std::size_t>(i * stride + j)];
            EXPECT_NEAR(mean[static_cast<std::size_t>(j)], s / n, 1e-15 * (1 + std::fabs(s / n)));
        }

        std::vector<float> xf(x.begin(), x.end()), yf(y.begin(), y.end());
        if (c.offset <= 1e3 && !(c.dependent && c.offset > 0)) {
            float* cf = nml_f_regression(n, nind, xf.data(), yf.data(), NML_X_COL_DIM, stride, 0);
            ASSERT_NE(cf, nullptr);
            for (int j = 0; j < nb; ++j) {
                const double w = want[static_cast<std::size_t>(j)];
                EXPECT_NEAR(cf[j], w, 2e-3 * (1 + std::fabs(w) + (j == 0 ? spread : 0))) << j;
            }
            std::free(cf);
        }
        std::free(coef);
    }
}

// Longley's employment data (NIST StRD, higher difficulty) against the
// certified coefficients, standard errors and analysis of variance.
TEST(Regression, LongleyCertifiedValues)
{
    nml_test::ErrorCapture capture;
    // Rows: employment, GNP deflator, GNP, unemployed, armed forces,
    // population, year.
    const double data[16][7] = {
        {60323, 83.0, 234289, 2356, 1590, 107608, 1947},  {61122, 88.5, 259426, 2325, 1456, 108632, 1948},
        {60171, 88.2, 258054, 3682, 1616, 109773, 1949},  {61187, 89.5, 284599, 3351, 1650, 110929, 1950},
        {63221, 96.2, 328975, 2099, 3099, 112075, 1951},  {63639, 98.1, 346999, 1932, 3594, 113270, 1952},
        {64989, 99.0, 365385, 1870, 3547, 115094, 1953},  {63761, 100.0, 363112, 3578, 3350, 116219, 1954},
        {66019, 101.2, 397469, 2904, 3048, 117388, 1955}, {67857, 104.6, 419180, 2822, 2857, 118734, 1956},
        {68169, 108.4, 442769, 2936, 2798, 120445, 1957}, {66513, 110.8, 444546, 4681, 2637, 121950, 1958},
        {68655, 112.6, 482704, 3813, 2552, 123366, 1959}, {69564, 114.2, 502601, 3931, 2514, 125368, 1960},
        {69331, 115.7, 518173, 4806, 2572, 127852, 1961}, {70551, 116.9, 554894, 4007, 2827, 130081, 1962},
    };
    const double certified[7] = {-3482258.63459582, 15.0618722713733,  -0.358191792925910e-01,
                                 -2.02022980381683, -1.03322686717359, -0.511041056535807e-01,
                                 1829.15146461355};
    const double std_error[7] = {890420.383607373,  84.9149257747669,  0.334910077722432e-01,
                                 0.488399681651699, 0.214274163161675, 0.226073200069370,
                                 455.478499142212};
    std::vector<double> x, y;
    for (const auto& row : data) {
        y.push_back(row[0]);
        x.insert(x.end(), row + 1, row + 7);
    }
    double* cov = nullptr;
    double table[15];
    double* coef = nml_d_regression(16, 6, x.data(), y.data(), NML_COEF_COV, &cov, NML_ANOVA_TABLE_USER, table, 0);
    ASSERT_NE(coef, nullptr);
    for (int j = 0; j < 7; ++j) {
        EXPECT_NEAR(coef[j], certified[j], 1e-8 * std::fabs(certified[j])) << j;
        EXPECT_NEAR(std::sqrt(cov[j * 7 + j]), std_error[j], 1e-8 * std_error[j]) << j;
    }
    EXPECT_EQ(table[NML_ANOVA_DF_REGRESSION], 6);
    EXPECT_EQ(table[NML_ANOVA_DF_ERROR], 9);
    EXPECT_NEAR(table[NML_ANOVA_SS_REGRESSION], 184172401.944494, 1e-8 * 184172401.944494);
    EXPECT_NEAR(table[NML_ANOVA_SS_ERROR], 836424.055505915, 1e-7 * 836424.055505915);
    EXPECT_NEAR(table[NML_ANOVA_F], 330.285339234588, 1e-7 * 330.285339234588);
    EXPECT_NEAR(table[NML_ANOVA_ERROR_STD_DEV], 304.854073561965, 1e-8 * 304.854073561965);
    EXPECT_NEAR(table[NML_ANOVA_R_SQUARED], 99.5479004577296, 1e-10 * 100);
    EXPECT_TRUE(capture.posted().empty());
    std::free(coef);
    std::free(cov);
}

// Degenerate fits still deliver their coefficients with warnings; missing
// values are left out; a variable with no values has no mean.
TEST(Regression, DegenerateAndMissing)
{
    {
        nml_test::ErrorCapture capture;
        double x[] = {1, 1, 2, 2, 3, 3}, y[] = {1, 2, 2};
        double cov[9];
        double* coef = nml_d_regression(3, 2, x, y, NML_COEF_COV_USER, cov, 0);
        ASSERT_NE(coef, nullptr);
        EXPECT_TRUE(Has(capture, NML_WARNING, 11047, {2}));
        EXPECT_EQ(coef[2], 0.0);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(cov[2 * 3 + k] + cov[k * 3 + 2], 0.0);
        std::free(coef);
    }
    {
        nml_test::ErrorCapture capture;
        double x[] = {4}, y[] = {7};
        double* coef = nml_d_regression(1, 1, x, y, 0);
        ASSERT_NE(coef, nullptr);
        EXPECT_TRUE(Has(capture, NML_WARNING, 11047, {1}));
        EXPECT_TRUE(Has(capture, NML_WARNING_IMMEDIATE, 11049));
        EXPECT_EQ(coef[0], 7.0);
        EXPECT_EQ(coef[1], 0.0);
        std::free(coef);
    }
    {
        // No error degrees of freedom: the variance is NaN, so is the
        // intercept's, while the dependent slope keeps zero covariances.
        nml_test::ErrorCapture capture;
        double x[] = {2}, y[] = {5};
        double cov[4] = {9, 9, 9, 9};
        double* coef = nml_d_regression(1, 1, x, y, NML_COEF_COV_USER, cov, 0);
        ASSERT_NE(coef, nullptr);
        EXPECT_EQ(coef[0], 5.0);
        EXPECT_EQ(coef[1], 0.0);
        EXPECT_TRUE(std::isnan(cov[0]));
        EXPECT_EQ(cov[1], 0.0);
        EXPECT_EQ(cov[2], 0.0);
        EXPECT_EQ(cov[3], 0.0);
        std::free(coef);
    }
    {
        nml_test::ErrorCapture capture;
        double x[] = {1, kNan, 2, kNan, 3, kNan, 4, kNan}, y[] = {2, kNan, 6, 9};
        double resid[4], mean[2], table[15];
        int rank = 0;
        double* coef = nml_d_regression(4, 1, x, y, NML_X_COL_DIM, 2, NML_RESIDUAL_USER, resid, NML_X_MEAN_USER,
                                        mean, NML_RANK, &rank, NML_ANOVA_TABLE_USER, table, 0);
        ASSERT_NE(coef, nullptr);
        EXPECT_NEAR(coef[1], 16.0 / 7, 1e-14);  // the fit of (1, 2), (3, 6), (4, 9)
        EXPECT_TRUE(std::isnan(resid[1]));
        EXPECT_EQ(rank, 2);
        EXPECT_EQ(table[NML_ANOVA_DF_REGRESSION] + table[NML_ANOVA_DF_ERROR], 2);
        EXPECT_NEAR(table[NML_ANOVA_Y_MEAN], 17.0 / 3, 1e-15);
        EXPECT_EQ(mean[0], 2.5);
        std::free(coef);

        double* none = nml_d_regression(4, 2, x, y, NML_X_MEAN_USER, mean, 0);
        EXPECT_TRUE(std::isnan(mean[1]));  // every value missing
        std::free(none);
    }
}

// Sizes whose arrays cannot exist are refused as memory failures before
// anything is read or written (the factor's byte count used to wrap).
TEST(Regression, HostileSizesAreOutOfMemory)
{
    double x[4] = {1, 2, 3, 4}, y[2] = {1, 2};
    for (bool intercept : {true, false}) {
        SCOPED_TRACE(intercept);
        nml_test::ErrorCapture capture;
        double* coef = intercept ? nml_d_regression(1, INT_MAX, x, y, 0)
                                 : nml_d_regression(1, INT_MAX, x, y, NML_NO_INTERCEPT, 0);
        EXPECT_EQ(coef, nullptr);
        EXPECT_TRUE(capture.has(NML_TERMINAL, 201));
        float xf[4] = {1, 2, 3, 4}, yf[2] = {1, 2};
        EXPECT_EQ(intercept ? nml_f_regression(1, INT_MAX, xf, yf, 0)
                            : nml_f_regression(1, INT_MAX, xf, yf, NML_NO_INTERCEPT, 0),
                  nullptr);
    }
}

TEST(Regression, RefusedCallsReturnNull)
{
    double x[] = {1, 2, 3, 4, 5, 6}, y[] = {1, 2, 4};
    double* cov = nullptr;
    struct Case {
        int code;
        std::vector<int> ints;
        double* (*call)(double*, double*, double**);
    };
    const Case cases[] = {
        {11001, {777, 8},
         [](double* xs, double* ys, double**) {
             int rank;
             return nml_d_regression(3, 2, xs, ys, NML_RANK, &rank, NML_TOLERANCE, 0.5, 777, 0);
         }},
        {6002, {}, [](double*, double* ys, double**) { return nml_d_regression(3, 2, nullptr, ys, 0); }},
        {603, {0, 1}, [](double* xs, double* ys, double**) { return nml_d_regression(0, 2, xs, ys, 0); }},
        {1024, {2, 1}, [](double* xs, double* ys, double**) { return nml_d_regression(3, 2, xs, ys, NML_X_COL_DIM, 1, 0); }},
        {11038, {}, [](double* xs, double* ys, double**) { return nml_d_regression(3, 2, xs, ys, NML_COV_COL_DIM, 3, 0); }},
        {601, {3, 2},
         [](double* xs, double* ys, double** c) {
             return nml_d_regression(3, 2, xs, ys, NML_COV_COL_DIM, 2, NML_COEF_COV, c, 0);
         }},
        {11050, {}, [](double* xs, double* ys, double**) { return nml_d_regression(3, 2, xs, ys, NML_TOLERANCE, 1.5, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        nml_test::ErrorCapture capture;
        cov = reinterpret_cast<double*>(&cov);  // stale
        EXPECT_EQ(c.call(x, y, &cov), nullptr);
        EXPECT_TRUE(Has(capture, NML_TERMINAL, c.code, c.ints));
        if (c.code == 601) {
            EXPECT_EQ(cov, nullptr);
            EXPECT_EQ(capture.posted().back().strings[2], "cov_col_dim");
        }
        EXPECT_EQ(x[5], 6.0);  // x given back in rows
        EXPECT_EQ(x[1], 2.0);
    }
}

}  // namespace
