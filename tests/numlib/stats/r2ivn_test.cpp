// The Givens regression fit against LAPACK least squares: intercepts with
// and without running means, batches, removals, frequencies, weights,
// dependent and missing columns, and refused arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numlib/nml.h"
#include "numlib/stats/r2ivn.h"
#include "numlib/stats/rotm.h"
#include "tests/numlib/stats/reg_test_util.h"

namespace {

using reg_test::Has;
using reg_test::Lapack_Fit;

const double kNan = std::nan("");

// The state of one fit: x holds regressors first, then dependents.
struct Fit {
    int np, ndep, intcep, isub;
    double tol = 1e-10;
    std::vector<double> b, r, d, scpe, xmin, xmax, work;
    int rank = -1, n_missing = -1;
    double dfe = -1;

    Fit(int nind, int ndep_, int intcep_, int isub_)
        : np(intcep_ + nind), ndep(ndep_), intcep(intcep_), isub(isub_),
          b(static_cast<std::size_t>(np * ndep), 5.0), r(static_cast<std::size_t>(np * np), 5.0),
          d(static_cast<std::size_t>(np)), scpe(static_cast<std::size_t>(ndep * ndep)),
          xmin(static_cast<std::size_t>(np)), xmax(static_cast<std::size_t>(np)),
          work(static_cast<std::size_t>(np + ndep))
    {
    }
    // Rows first .. first+nrow-1 (0-based) of the column-major x with n rows.
    void Call(int ido, const std::vector<double>& x, int n, int first, int nrow, int ifrq = 0,
              int iwt = 0)
    {
        const int ncol = static_cast<int>(x.size()) / n;
        nml_r2ivn_d(ido, nrow, ncol, x.data() + first, n, intcep, -(np - intcep), nullptr, -ndep,
                    nullptr, ifrq, iwt, isub, tol, b.data(), np, r.data(), np, d.data(), &rank, &dfe,
                    scpe.data(), ndep, &n_missing, xmin.data(), xmax.data(), work.data());
    }
    double Coef(int i, int k) const { return b[static_cast<std::size_t>(k * np + i)]; }
};

// n rows: nind regressors with offsets, then ndep responses linear in them
// plus noise; column-major.
std::vector<double> Random_Data(std::mt19937& gen, int n, int nind, int ndep, double offset)
{
    std::normal_distribution<double> g(0, 1);
    std::vector<double> x(static_cast<std::size_t>(n * (nind + ndep)));
    for (int j = 0; j < nind; ++j)
        for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(j * n + i)] = offset * (j + 1) + 3 * g(gen);
    for (int k = 0; k < ndep; ++k)
        for (int i = 0; i < n; ++i) {
            double y = 10 * k + g(gen);
            for (int j = 0; j < nind; ++j) y += (j - 1.5 + k) * x[static_cast<std::size_t>(j * n + i)];
            x[static_cast<std::size_t>((nind + k) * n + i)] = y;
        }
    return x;
}

// The design matrix (a leading column of ones with an intercept) and the
// responses, column-major.
std::vector<double> Design(const std::vector<double>& x, int n, int nind, int intcep)
{
    std::vector<double> a(static_cast<std::size_t>(n * intcep), 1.0);
    a.insert(a.end(), x.begin(), x.begin() + n * nind);
    return a;
}

std::vector<int> All_Columns(int p)
{
    std::vector<int> use(static_cast<std::size_t>(p));
    for (int j = 0; j < p; ++j) use[static_cast<std::size_t>(j)] = j;
    return use;
}

// Coefficients against LAPACK on the columns in use. The intercept is
// known only as well as the slopes times the means of their regressors.
void Expect_Coefficients(const Fit& fit, const std::vector<double>& x, int n, int nind,
                         const std::vector<int>& use, double tol)
{
    const auto a = Design(x, n, nind, fit.intcep);
    for (int k = 0; k < fit.ndep; ++k) {
        const std::vector<double> y(x.begin() + n * (nind + k), x.begin() + n * (nind + k + 1));
        const auto want = Lapack_Fit(n, fit.np, a, y, use);
        double spread = 0;
        for (int i = fit.intcep; i < fit.np; ++i) {
            double mean = 0;
            for (int t = 0; t < n; ++t) mean += a[static_cast<std::size_t>(i * n + t)] / n;
            spread += std::fabs(want[static_cast<std::size_t>(i)] * mean);
        }
        for (int i = 0; i < fit.np; ++i) {
            const double w = want[static_cast<std::size_t>(i)];
            const double scale = 1 + std::fabs(w) + (i < fit.intcep ? spread : 0);
            EXPECT_NEAR(fit.Coef(i, k), w, tol * scale) << "coefficient " << i << " of response " << k;
        }
    }
}

TEST(R2ivn, WorkedLine)
{
    const std::vector<double> x = {1, 2, 3, 2, 4, 6};
    for (int isub = 0; isub <= 1; ++isub) {
        for (bool per_row : {false, true}) {
            SCOPED_TRACE(testing::Message() << "isub " << isub << " per row " << per_row);
            nml_test::ErrorCapture capture;
            Fit fit(1, 1, 1, isub);
            if (per_row) {
                fit.Call(1, x, 3, 0, 1);
                fit.Call(2, x, 3, 1, 1);
                fit.Call(3, x, 3, 2, 1);
            } else {
                fit.Call(0, x, 3, 0, 3);
            }
            EXPECT_NEAR(fit.Coef(0, 0), 0, 1e-14);
            EXPECT_NEAR(fit.Coef(1, 0), 2, 1e-14);
            EXPECT_EQ(fit.rank, 2);
            EXPECT_EQ(fit.dfe, 1);
            EXPECT_NEAR(fit.scpe[0], 0, 1e-24);
            EXPECT_TRUE(capture.posted().empty());
        }
    }
}

// Two responses, each model form, regressors with offsets; the factor
// after the finish is a Cholesky factor of X^T X and scpe holds the
// residual cross-products.
TEST(R2ivn, AgreesWithLapackLeastSquares)
{
    nml_test::ErrorCapture capture;
    std::mt19937 gen(5);
    const int n = 40, nind = 3, ndep = 2;
    struct Form {
        int intcep, isub;
        double offset;
    };
    for (const Form& f : {Form{1, 1, 0}, Form{1, 1, 1e6}, Form{1, 0, 0}, Form{1, 0, 1e3}, Form{0, 0, 0},
                          Form{0, 0, 1e3}}) {
        SCOPED_TRACE(testing::Message() << f.intcep << f.isub << " offset " << f.offset);
        const auto x = Random_Data(gen, n, nind, ndep, f.offset);
        Fit fit(nind, ndep, f.intcep, f.isub);
        fit.Call(0, x, n, 0, n);
        EXPECT_EQ(fit.rank, fit.np);
        EXPECT_EQ(fit.dfe, n - fit.np);
        Expect_Coefficients(fit, x, n, nind, All_Columns(fit.np), 1e-10);
        const auto a = Design(x, n, nind, f.intcep);
        for (int i = 0; i < fit.np; ++i) {
            EXPECT_GE(fit.r[static_cast<std::size_t>(i * fit.np + i)], 0);
            for (int j = i; j < fit.np; ++j) {
                double xtx = 0, rtr = 0;
                for (int t = 0; t < n; ++t) xtx += a[static_cast<std::size_t>(i * n + t)] * a[static_cast<std::size_t>(j * n + t)];
                for (int k = 0; k <= i; ++k) rtr += fit.r[static_cast<std::size_t>(i * fit.np + k)] * fit.r[static_cast<std::size_t>(j * fit.np + k)];
                EXPECT_NEAR(rtr, xtx, 1e-12 * std::fabs(xtx) + 1e-9);
            }
        }
        std::vector<double> res(static_cast<std::size_t>(n * ndep));
        for (int k = 0; k < ndep; ++k)
            for (int t = 0; t < n; ++t) {
                double e = x[static_cast<std::size_t>((nind + k) * n + t)];
                for (int i = 0; i < fit.np; ++i) e -= fit.Coef(i, k) * a[static_cast<std::size_t>(i * n + t)];
                res[static_cast<std::size_t>(k * n + t)] = e;
            }
        for (int k = 0; k < ndep; ++k)
            for (int c = 0; c < ndep; ++c) {
                double s = 0;
                for (int t = 0; t < n; ++t) s += res[static_cast<std::size_t>(k * n + t)] * res[static_cast<std::size_t>(c * n + t)];
                EXPECT_NEAR(fit.scpe[static_cast<std::size_t>(k * ndep + c)], s, 1e-8 * (1 + std::fabs(s)));
            }
    }
    EXPECT_TRUE(capture.posted().empty());
}

// Batches equal one call; an added and removed row leaves no trace; a
// frequency of 2 is the row twice; weights are rows scaled by sqrt(w).
TEST(R2ivn, BatchesRemovalsFrequenciesAndWeights)
{
    nml_test::ErrorCapture capture;
    std::mt19937 gen(9);
    const int n = 24, nind = 2;
    for (int isub = 0; isub <= 1; ++isub) {
        SCOPED_TRACE(isub);
        const auto x = Random_Data(gen, n, nind, 1, 10);
        Fit whole(nind, 1, 1, isub), parts(nind, 1, 1, isub), removed(nind, 1, 1, isub);
        whole.Call(0, x, n, 0, n - 1);
        parts.Call(1, x, n, 0, 7);
        parts.Call(2, x, n, 7, 9);
        parts.Call(3, x, n, 16, n - 17);
        removed.Call(1, x, n, 0, n);     // every row, the last one included
        removed.Call(3, x, n, n - 1, -1);  // and the last one out again
        for (const Fit* f : {&parts, &removed}) {
            for (int i = 0; i < whole.np; ++i) EXPECT_NEAR(f->Coef(i, 0), whole.Coef(i, 0), 1e-11 * (1 + std::fabs(whole.Coef(i, 0))));
            EXPECT_NEAR(f->scpe[0], whole.scpe[0], 1e-9 * whole.scpe[0]);
            EXPECT_EQ(f->rank, whole.rank);
            EXPECT_EQ(f->dfe, whole.dfe);
        }

        // Column 4: frequency (row 0 twice, row 1 left out), column 5: weight.
        const int ncol = nind + 3;
        std::vector<double> xw(x);
        xw.resize(static_cast<std::size_t>(n * ncol), 1.0);
        xw[static_cast<std::size_t>(3 * n + 0)] = 2;
        xw[static_cast<std::size_t>(3 * n + 1)] = 0;
        Fit freq(nind, 1, 1, isub);
        nml_r2ivn_d(0, n, ncol, xw.data(), n, 1, -nind, nullptr, 1, std::vector<int>{3}.data(), 4, 0, isub,
                    1e-10, freq.b.data(), 3, freq.r.data(), 3, freq.d.data(), &freq.rank, &freq.dfe,
                    freq.scpe.data(), 1, &freq.n_missing, freq.xmin.data(), freq.xmax.data(),
                    freq.work.data());
        std::vector<double> dup;
        for (int j = 0; j < nind + 1; ++j) {
            dup.push_back(x[static_cast<std::size_t>(j * n)]);
            for (int t = 0; t < n; ++t)
                if (t != 1) dup.push_back(x[static_cast<std::size_t>(j * n + t)]);
        }
        Expect_Coefficients(freq, dup, n, nind, All_Columns(3), 1e-10);
        EXPECT_EQ(freq.dfe, n - 3);
        EXPECT_EQ(freq.n_missing, 0);

        std::uniform_real_distribution<double> u(0.1, 3);
        std::vector<double> scaled(static_cast<std::size_t>(n * (nind + 2)));
        for (int t = 0; t < n; ++t) {
            const double w = u(gen);
            xw[static_cast<std::size_t>(4 * n + t)] = w;
            scaled[static_cast<std::size_t>(t)] = std::sqrt(w);  // the intercept column
            for (int j = 0; j <= nind; ++j)
                scaled[static_cast<std::size_t>((j + 1) * n + t)] = std::sqrt(w) * x[static_cast<std::size_t>(j * n + t)];
        }
        Fit weighted(nind, 1, 1, isub);
        nml_r2ivn_d(0, n, ncol, xw.data(), n, 1, -nind, nullptr, 1, std::vector<int>{3}.data(), 0, 5, isub,
                    1e-10, weighted.b.data(), 3, weighted.r.data(), 3, weighted.d.data(), &weighted.rank,
                    &weighted.dfe, weighted.scpe.data(), 1, &weighted.n_missing, weighted.xmin.data(),
                    weighted.xmax.data(), weighted.work.data());
        const auto want = Lapack_Fit(n, 3, std::vector<double>(scaled.begin(), scaled.begin() + 3 * n),
                                     std::vector<double>(scaled.begin() + 3 * n, scaled.end()), All_Columns(3));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(weighted.Coef(i, 0), want[static_cast<std::size_t>(i)], 1e-10 * (1 + std::fabs(want[static_cast<std::size_t>(i)])));
    }
    EXPECT_TRUE(capture.posted().empty());
}

// Dependent columns: the fit equals LAPACK on the independent columns,
// with zero coefficients and zero factor rows at the dependent ones.
TEST(R2ivn, DependentColumns)
{
    std::mt19937 gen(21);
    std::normal_distribution<double> g(0, 1);
    const int n = 12;
    enum Second { kTwice, kConstant, kZero, kNoisy };
    struct Case {
        Second second;
        double tol;
        std::vector<int> independent;  // design columns kept
    };
    const Case cases[] = {
        {kTwice, 1e-10, {0, 1, 3}},  {kConstant, 1e-10, {0, 1, 3}}, {kZero, 1e-10, {0, 1, 3}},
        {kNoisy, 0, {0, 1, 2, 3}},   {kNoisy, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        for (int isub = 0; isub <= 1; ++isub) {
            SCOPED_TRACE(testing::Message() << "case " << c.second << " tol " << c.tol << " isub " << isub);
            nml_test::ErrorCapture capture;
            std::vector<double> x(static_cast<std::size_t>(4 * n));
            for (int t = 0; t < n; ++t) {
                const double x1 = g(gen), x3 = g(gen);
                const double x2 = c.second == kTwice ? 2 * x1 : c.second == kConstant ? 5 : c.second == kZero ? 0 : x1 + 1e-3 * g(gen);
                x[static_cast<std::size_t>(t)] = x1;
                x[static_cast<std::size_t>(n + t)] = x2;
                x[static_cast<std::size_t>(2 * n + t)] = x3;
                x[static_cast<std::size_t>(3 * n + t)] = 1 + x1 - x2 + 2 * x3 + g(gen);
            }
            Fit fit(3, 1, 1, isub);
            fit.tol = c.tol;
            fit.Call(0, x, n, 0, n);
            const int rank = static_cast<int>(c.independent.size());
            EXPECT_EQ(fit.rank, rank);
            EXPECT_EQ(fit.dfe, n - rank);
            Expect_Coefficients(fit, x, n, 3, c.independent, 1e-10);
            for (int i = 0; i < 4; ++i) {
                bool kept = false;
                for (int k : c.independent) kept = kept || k == i;
                for (int j = i; j < 4 && !kept; ++j) EXPECT_EQ(fit.r[static_cast<std::size_t>(j * 4 + i)], 0.0);
            }
            EXPECT_EQ(capture.posted().size(), 0u);
        }
    }
}

// A NaN regressor or response leaves the row out and counts it.
TEST(R2ivn, MissingValuesLeaveRowsOut)
{
    std::mt19937 gen(4);
    const int n = 10;
    const auto x = Random_Data(gen, n, 2, 1, 0);
    Fit clean(2, 1, 1, 1);
    clean.Call(1, x, n, 0, 9);
    clean.Call(3, x, n, 9, 0);
    for (int col : {0, 1, 2}) {
        SCOPED_TRACE(col);
        nml_test::ErrorCapture capture;
        std::vector<double> holed = x;
        holed[static_cast<std::size_t>(col * n + 9)] = kNan;
        Fit fit(2, 1, 1, 1);
        fit.Call(0, holed, n, 0, n);
        EXPECT_EQ(fit.n_missing, 1);
        EXPECT_EQ(fit.dfe, clean.dfe);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(fit.Coef(i, 0), clean.Coef(i, 0), 1e-12 * (1 + std::fabs(clean.Coef(i, 0))));
        EXPECT_TRUE(capture.posted().empty());
    }
}

TEST(R2ivn, RefusedArgumentsChangeNothing)
{
    struct Case {
        int ido, ldx, isub, intcep;
        double tol;
        int ind_col, dep_col;
        int code;
        std::vector<int> ints;
    };
    const Case cases[] = {
        {4, 3, 0, 1, 0.5, 1, 2, 602, {4, 0, 3}},
        {0, 2, 0, 1, 0.5, 1, 2, 601, {3, 2}},
        {0, 3, 1, 0, 0.5, 1, 2, 11051, {1}},
        {0, 3, 0, 1, 2.0, 1, 2, 11050, {}},
        {0, 3, 0, 1, kNan, 1, 2, 11050, {}},  // NaN would drop every later column
        {0, 3, 0, 1, 0.5, 0, 2, 11053, {1, 0, 2}},
        {0, 3, 0, 1, 0.5, 1, 7, 11052, {1, 7, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        nml_test::ErrorCapture capture;
        const std::vector<double> x = {1, 2, 3, 2, 4, 7};
        Fit fit(1, 1, c.intcep, c.isub);
        const auto b = fit.b;
        nml_r2ivn_d(c.ido, 3, 2, x.data(), c.ldx, c.intcep, 1, &c.ind_col, 1, &c.dep_col, 0, 0, c.isub, c.tol,
                    fit.b.data(), fit.np, fit.r.data(), fit.np, fit.d.data(), &fit.rank, &fit.dfe,
                    fit.scpe.data(), 1, &fit.n_missing, fit.xmin.data(), fit.xmax.data(), fit.work.data());
        EXPECT_TRUE(Has(capture, NML_TERMINAL, c.code, c.ints));
        EXPECT_EQ(fit.b, b);
        EXPECT_EQ(fit.n_missing, -1);
    }
}

// A negative frequency stops the call after the rows before it (FATAL,
// with the call number inside a sequence); removing a recorded extreme
// warns.
TEST(R2ivn, NegativeFrequencyAndRemovedExtreme)
{
    nml_test::ErrorCapture capture;
    // Columns: x, y, frequency.
    const std::vector<double> x = {1, 2, 3, 4, 2, 4, 6, 9, 1, 1, -2, 1};
    Fit fit(1, 1, 1, 1);
    nml_r2ivn_d(0, 4, 3, x.data(), 4, 1, -1, nullptr, 1, std::vector<int>{2}.data(), 3, 0, 1, 1e-10,
                fit.b.data(), 2, fit.r.data(), 2, fit.d.data(), &fit.rank, &fit.dfe, fit.scpe.data(), 1,
                &fit.n_missing, fit.xmin.data(), fit.xmax.data(), fit.work.data());
    ASSERT_TRUE(Has(capture, NML_FATAL, 11055, {3}));
    EXPECT_EQ(capture.posted().back().reals[1], -2.0);
    EXPECT_EQ(fit.dfe, 2);  // rows 1 and 2 applied, no finish
    EXPECT_EQ(fit.rank, -1);

    capture.clear();
    nml_r2ivn_d(1, 2, 3, x.data(), 4, 1, -1, nullptr, 1, std::vector<int>{2}.data(), 3, 0, 1, 1e-10,
                fit.b.data(), 2, fit.r.data(), 2, fit.d.data(), &fit.rank, &fit.dfe, fit.scpe.data(), 1,
                &fit.n_missing, fit.xmin.data(), fit.xmax.data(), fit.work.data());
    nml_r2ivn_d(2, 1, 3, x.data() + 2, 4, 1, -1, nullptr, 1, std::vector<int>{2}.data(), 3, 0, 1, 1e-10,
                fit.b.data(), 2, fit.r.data(), 2, fit.d.data(), &fit.rank, &fit.dfe, fit.scpe.data(), 1,
                &fit.n_missing, fit.xmin.data(), fit.xmax.data(), fit.work.data());
    ASSERT_TRUE(Has(capture, NML_FATAL, 11054, {1, 2}));

    capture.clear();
    const std::vector<double> line = {1, 2, 3, 2, 4, 7};
    Fit ext(1, 1, 1, 1);
    ext.Call(1, line, 3, 0, 3);
    ext.Call(3, line, 3, 0, -1);  // x = 1 is the smallest seen
    EXPECT_TRUE(Has(capture, NML_WARNING_IMMEDIATE, 11048, {2}));
    EXPECT_EQ(capture.posted().back().strings[1], "xmin");
    EXPECT_EQ(ext.xmin[1], 1.0);
    EXPECT_NEAR(ext.Coef(0, 0), -2, 1e-13);  // the line through (2, 4) and (3, 7)
    EXPECT_NEAR(ext.Coef(1, 0), 3, 1e-13);
}

// The modified rotation keeps d1 x1^2 + d2 y1^2 and annihilates y1, for
// every flag outcome and through the rescaling of tiny and huge weights.
TEST(R2ivn, ModifiedGivensRotation)
{
    struct Case {
        double d1, d2, x1, y1, flag;
    };
    const Case cases[] = {
        {1, 1, 3, 1, 0},      {1, 1, 1, 3, 1},    {2, 0, 1, 1, -2},   {1, 1, 1, 0, -2},
        {-1, 1, 1, 1, -1},    {1e-9, 1, 1, 1e-6, -1}, {1, 1e-9, 2, 1, -1}, {1e9, 1, 1, 1, -1},
        {1, 1e9, 1, 1, -1},   {1, -0.5, 2, 1, 0}, {0.5, 3e-8, 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d1 << " " << c.d2 << " " << c.x1 << " " << c.y1);
        double d1 = c.d1, d2 = c.d2, x1 = c.x1, p[5] = {9, 9, 9, 9, 9};
        nml::regress::drotmg(&d1, &d2, &x1, c.y1, p);
        EXPECT_EQ(p[0], c.flag);
        if (c.d1 < 0) {
            EXPECT_EQ(d1 + d2 + x1, 0.0);
            continue;
        }
        double x = c.x1, y = c.y1;
        nml::regress::drotm(1, &x, 1, &y, 1, p);
        EXPECT_NEAR(x, x1, 1e-14 * std::fabs(x1));
        if (c.flag != -2) {
            EXPECT_NEAR(y, 0, 1e-14 * std::fabs(x1));
        }
        const double before = c.d1 * c.x1 * c.x1 + c.d2 * c.y1 * c.y1;
        EXPECT_NEAR(d1 * x1 * x1, before, 1e-14 * std::fabs(before));
        EXPECT_TRUE(d1 == 0 || (d1 > 5.96e-8 && d1 < 1.678e7));
        EXPECT_TRUE(d2 == 0 || (std::fabs(d2) > 5.96e-8 && std::fabs(d2) < 1.678e7));
        float f1 = static_cast<float>(c.d1), f2 = static_cast<float>(c.d2), fx = static_cast<float>(c.x1), fp[5];
        nml::regress::srotmg(&f1, &f2, &fx, static_cast<float>(c.y1), fp);
        EXPECT_EQ(fp[0], c.flag);
        EXPECT_NEAR(f1 * fx * fx, before, 1e-6 * std::fabs(before));
    }
}

// A weight that is not finite cannot be rescaled into range: the rotation
// is still formed and returns (it used to divide an infinite weight by
// 4096^2 for ever).
TEST(R2ivn, ModifiedGivensRotationWithInfiniteWeights)
{
    const double inf = HUGE_VAL;
    const struct {
        double d1, d2, x1, y1;
    } cases[] = {{inf, 1, 1, 1}, {1, inf, 1, 1}, {1, -inf, 1, 1}, {inf, inf, 1, 1}, {1, 1, inf, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d1 << " " << c.d2 << " " << c.x1 << " " << c.y1);
        double d1 = c.d1, d2 = c.d2, x1 = c.x1, p[5] = {9, 9, 9, 9, 9};
        nml::regress::drotmg(&d1, &d2, &x1, c.y1, p);
        EXPECT_NE(p[0], 9.0);
        float f1 = static_cast<float>(c.d1), f2 = static_cast<float>(c.d2), fx = static_cast<float>(c.x1), fp[5];
        nml::regress::srotmg(&f1, &f2, &fx, static_cast<float>(c.y1), fp);
        EXPECT_EQ(fp[0], p[0]);
    }
}

}  // namespace
