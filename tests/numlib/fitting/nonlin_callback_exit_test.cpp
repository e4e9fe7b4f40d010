// A residual function that leaves a nonlinear fit without returning: a
// long jump back to the program (the C way to abort a fit), a C++
// exception, or the cancellation of its thread. The fit counts as left: a
// later fault outside the library takes the program's action, later fits
// are trapped, other threads can enter.
#include <gtest/gtest.h>
#include <pthread.h>

#include <csetjmp>
#include <cstdlib>
#include <stdexcept>

#include "numlib/nml.h"
#include "tests/numlib/core/trap_test_support.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using namespace trap_test;

using NonlinCallbackExitDeathTest = testing::Test;

// f_i = x_i - 1.
void Plain_Residual(int m, int, double x[], double f[])
{
    for (int i = 0; i < m; ++i) f[i] = x[i] - 1;
}

// A fit that ends normally, then one whose start point cannot be read.
void Require_Fits_Trapped()
{
    double* x = nml_d_nonlin_least_squares(&Plain_Residual, 2, 2, 0);
    Require(x != nullptr && std::abs(x[0] - 1) < 1e-6, "a plain fit failed");
    std::free(x);
    const nml_test::ErrorCapture capture;
    double* bad = nml_d_nonlin_least_squares(&Plain_Residual, 2, 2, NML_START_POINT, reinterpret_cast<double*>(8), 0);
    Require(bad == nullptr, "a fit from an unreadable start returned a point");
    Require(capture.has(NML_TERMINAL, 511), "an unreadable start point was not trapped");
}

sigjmp_buf g_abort_fit;
void Aborting_Residual(int, int, double[], double[]) { siglongjmp(g_abort_fit, 1); }

TEST_F(NonlinCallbackExitDeathTest, LongJumpOutOfTheResidualAbortsTheFit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
            if (sigsetjmp(g_abort_fit, 1) == 0) {
                nml_d_nonlin_least_squares(&Aborting_Residual, 2, 2, 0);
                Require(false, "the residual did not jump out");
            }
            Require(Other_Thread_Enters(), "another thread cannot enter");
            Write_Bad_Address();
        },
        testing::ExitedWithCode(3), "program's handler");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
            if (sigsetjmp(g_abort_fit, 1) == 0) nml_d_nonlin_least_squares(&Aborting_Residual, 2, 2, 0);
            Require_Fits_Trapped();
            Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the trap stands after the fits");
            Write_Bad_Address();
        },
        testing::ExitedWithCode(3), "program's handler");
}

void Throwing_Residual(int, int, double[], double[]) { throw std::runtime_error("abort the fit"); }

TEST_F(NonlinCallbackExitDeathTest, ExceptionFromTheResidualAbortsTheFit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
            bool caught = false;
            try {
                nml_d_nonlin_least_squares(&Throwing_Residual, 2, 2, 0);
            } catch (const std::runtime_error&) {
                caught = true;
            }
            Require(caught, "the exception did not come through");
            Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the trap stands after the fit");
            Require(Other_Thread_Enters(), "another thread cannot enter");
            Require_Fits_Trapped();
            Write_Bad_Address();
        },
        testing::ExitedWithCode(3), "program's handler");
}

void Sleeping_Residual(int, int, double[], double[]) { Sleep_Until_Cancelled(); }

void* Sleeping_Fit(void*)
{
    nml_d_nonlin_least_squares(&Sleeping_Residual, 2, 2, 0);
    return nullptr;
}

TEST_F(NonlinCallbackExitDeathTest, CancelInTheResidualEndsTheFit)
{
    SKIP_THREAD_CANCELLATION();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
            Cancel_When_Asleep(&Sleeping_Fit);
            Set_Program_Action(SIGSEGV, Later_Handler_Address(), 0);
            Require(Other_Thread_Enters(), "another thread cannot enter");
            Require_Fits_Trapped();
            g_outside = 1;
            Write_Bad_Address();
        },
        testing::ExitedWithCode(4), "handler set after the cancel");
}

}  // namespace
