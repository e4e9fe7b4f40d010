// The entry of the solve: a fault trapped inside it frees its work arrays
// and hands the caller nothing, and every column dimension below n is
// refused.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"
#include "tests/numlib/support/trapped_fault.h"

namespace {

TEST(LinSolGenEntry, FaultOnTheRightHandSideFreesTheWorkArrays)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 60;  // work arrays of about 30 kB, on the heap proper
    std::vector<double> a(n * n, 0.0);
    for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i * n + i)] = 2.0;
    std::vector<double> b(n, 1.0);
    std::free(nml_d_lin_sol_gen(n, a.data(), b.data(), 0));
    const std::size_t before = mallinfo2().uordblks;
    auto* bad = reinterpret_cast<double*>(8);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(nml_d_lin_sol_gen(n, a.data(), bad, 0), nullptr);
    EXPECT_TRUE(capture.has(NML_TERMINAL, 511));
    EXPECT_TRUE(capture.has(NML_TERMINAL, 102));
    EXPECT_LT(mallinfo2().uordblks, before + 8 * n * n);
}

// The factor and pivots are ready when the caller's inverse array turns
// out unwritable: the caller's pointers must not be left holding blocks
// the landing freed (a read of them, or the caller's free, would touch
// freed memory).
TEST(LinSolGenEntry, FaultWhileHandingBackLeavesTheCallerNoFreedBlock)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 4;
    std::vector<double> a(n * n, 0.0);
    for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i * n + i)] = 2.0;
    std::vector<double> b(n, 1.0);
    auto* unwritable = reinterpret_cast<double*>(8);
    for (const bool solve : {true, false}) {
        SCOPED_TRACE(solve);
        capture.clear();
        int* pvt = nullptr;
        double* fac = nullptr;
        double* x = solve ? nml_d_lin_sol_gen(n, a.data(), b.data(), NML_FACTOR_ALLOC, &pvt, &fac, NML_INVERSE_USER,
                                              unwritable, 0)
                          : nml_d_lin_sol_gen(n, a.data(), nullptr, NML_FACTOR_ONLY, NML_FACTOR_ALLOC, &pvt, &fac,
                                              NML_INVERSE_USER, unwritable, 0);
        EXPECT_EQ(x, nullptr);
        EXPECT_TRUE(nml_test::Trapped(capture));
        nml_test::Expect_Nothing_Handed_Over({pvt});
        nml_test::Expect_Nothing_Handed_Over({fac});
    }
}

TEST(LinSolGenEntry, ColumnDimensionBelowNIsRefused)
{
    const double a[4] = {2, 0, 0, 2};
    const double b[2] = {1, 1};
    for (int cd : {-2, -1, 0, 1}) {
        SCOPED_TRACE(cd);
        nml_test::ErrorCapture capture;
        double* x = nml_d_lin_sol_gen(2, const_cast<double*>(a), const_cast<double*>(b), NML_A_COL_DIM, cd, 0);
        EXPECT_EQ(x, nullptr);
        std::free(x);
        EXPECT_EQ(nml_err_type_at_level(1), NML_TERMINAL);
        EXPECT_FALSE(capture.posted().empty());
    }
}

}  // namespace
