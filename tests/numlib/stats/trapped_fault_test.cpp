// A fault trapped inside the statistics publics, once their work arrays
// exist, frees every one of them and hands the caller nothing. The
// sanitizer build sees a leak through LeakSanitizer when the test program
// ends; the release build through the heap in use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"
#include "tests/numlib/support/trapped_fault.h"

namespace {

using nml_test::Expect_Nothing_Handed_Over;
using nml_test::Heap_Growth;
using nml_test::Trapped;

constexpr int kCalls = 8;

std::vector<double> Data(int count)
{
    std::vector<double> v(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>((i * 37) % 101) - 50.0;
    return v;
}

// The medians' arrays are the largest; the caller's result array is
// written last, and x is the caller's again before that.
TEST(TrappedFault, SimpleStatisticsWritingAnUnwritableResultLeaksNothingAndRestoresX)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 500, m = 4;
    const std::vector<double> given = Data(n * m);
    std::vector<double> x = given;
    auto* unwritable = reinterpret_cast<double*>(8);
    const std::size_t growth = Heap_Growth(kCalls, [&] {
        capture.clear();
        EXPECT_EQ(nml_d_simple_statistics(n, m, x.data(), NML_MEDIAN_AND_SCALE, NML_RETURN_USER, unwritable, 0),
                  nullptr);
        EXPECT_TRUE(Trapped(capture));
    });
    EXPECT_LT(growth, n * (sizeof(double) + sizeof(int)));
    EXPECT_EQ(std::memcmp(x.data(), given.data(), x.size() * sizeof(double)), 0);
}

TEST(TrappedFault, RegressionReadingAnUnreadableResponseLeaksNothing)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 200, nind = 12;
    auto* unreadable = reinterpret_cast<double*>(8);
    const std::size_t growth = Heap_Growth(kCalls, [&] {
        capture.clear();
        std::vector<double> x = Data(n * nind);
        EXPECT_EQ(nml_d_regression(n, nind, x.data(), unreadable, 0), nullptr);
        EXPECT_TRUE(Trapped(capture));
    });
    EXPECT_LT(growth, (nind + 1) * (nind + 1) * sizeof(double));
}

// The covariances, table and means are ready when the caller's residual
// array turns out unwritable: none is handed over, and none leaks.
TEST(TrappedFault, RegressionHandsNothingOverWhenAResultArrayFaults)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 200, nind = 12;
    std::vector<double> y = Data(n);
    auto* unwritable = reinterpret_cast<double*>(8);
    const std::size_t growth = Heap_Growth(kCalls, [&] {
        capture.clear();
        std::vector<double> x = Data(n * nind);
        double* cov = nullptr;
        double* table = nullptr;
        double* means = nullptr;
        EXPECT_EQ(nml_d_regression(n, nind, x.data(), y.data(), NML_COEF_COV, &cov, NML_ANOVA_TABLE, &table,
                                   NML_X_MEAN, &means, NML_RESIDUAL_USER, unwritable, 0),
                  nullptr);
        EXPECT_TRUE(Trapped(capture));
        Expect_Nothing_Handed_Over({cov, table, means});
    });
    EXPECT_LT(growth, (nind + 1) * (nind + 1) * sizeof(double));
}

// x is transposed in place for the call: a trapped fault on another of
// the caller's arrays, read or written meanwhile, leaves x as the caller
// gave it.
TEST(TrappedFault, RegressionLeavesXAsGivenAfterAFaultOnAnotherArray)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 200, nind = 12;
    const std::vector<double> given = Data(n * nind);
    std::vector<double> response = Data(n);
    auto* bad = reinterpret_cast<double*>(8);
    const struct {
        const char* what;
        double* (*call)(double* x, double* y, double* bad);
    } cases[] = {
        {"unreadable y", [](double* x, double*, double* b) { return nml_d_regression(n, nind, x, b, 0); }},
        {"unwritable residuals",
         [](double* x, double* y, double* b) { return nml_d_regression(n, nind, x, y, NML_RESIDUAL_USER, b, 0); }},
        {"unwritable means",
         [](double* x, double* y, double* b) { return nml_d_regression(n, nind, x, y, NML_X_MEAN_USER, b, 0); }},
        {"unwritable covariances",
         [](double* x, double* y, double* b) { return nml_d_regression(n, nind, x, y, NML_COEF_COV_USER, b, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        capture.clear();
        std::vector<double> x = given;
        EXPECT_EQ(c.call(x.data(), response.data(), bad), nullptr);
        EXPECT_TRUE(Trapped(capture));
        EXPECT_EQ(std::memcmp(x.data(), given.data(), x.size() * sizeof(double)), 0);
    }
}

// x is transposed in place for the call through a temporary as large as
// x; a fault while x is read frees it too.
TEST(TrappedFault, PartlyUnreadableXLeaksNoTransposeTemporary)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 200, nind = 8;  // x of 12,800 bytes
    std::vector<double> y = Data(n);
    nml_test::UnreadableTail<double> x(n * nind, n * nind / 2);
    ASSERT_NE(x.data(), nullptr);
    const struct {
        const char* what;
        double* (*call)(double* x, double* y);
    } publics[] = {
        {"regression", [](double* a, double* b) { return nml_d_regression(n, nind, a, b, 0); }},
        {"simple statistics", [](double* a, double*) { return nml_d_simple_statistics(n, nind, a, 0); }},
    };
    for (const auto& p : publics) {
        SCOPED_TRACE(p.what);
        const std::size_t growth = Heap_Growth(kCalls, [&] {
            capture.clear();
            EXPECT_EQ(p.call(x.data(), y.data()), nullptr);
            EXPECT_TRUE(Trapped(capture));
        });
        EXPECT_LT(growth, n * nind * sizeof(double));
    }
}

}  // namespace
