// A residual function, or the error callback of a public it calls, that
// faults while the C library runs it under a cleanup buffer of its own
// (pthread_once, std::call_once, a write to an fopencookie stream inside
// fprintf) faults inside the fit all the same: the fit gets its TERMINAL
// errors and hands back nothing, and the process goes on.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "numlib/nml.h"
#include "tests/numlib/core/trap_test_support.h"
#include "tests/numlib/support/error_capture.h"
#include "tests/numlib/support/trapped_fault.h"

namespace {

using namespace trap_test;

using NonlinLibcCleanupDeathTest = testing::Test;

constexpr int kM = 50;

// How the faulting code runs: directly, or under a cleanup buffer of the
// C library's.
enum class Under { kDirect, kPthreadOnce, kCallOnce, kCookieStream };

// Who runs it: the residual itself, or the error callback of a public the
// residual calls.
enum class From { kResidual, kErrorCallback };

struct CleanupCase {
    Under under;
    From from;
    const char* name;
};

Under g_under = Under::kDirect;
From g_from = From::kResidual;
bool g_armed = false;  // the callback faults once, for the residual's call
int g_evaluations = 0;

void Fault_Once() { Write_Bad_Address(); }

ssize_t Faulting_Write(void*, const char*, size_t)
{
    Write_Bad_Address();
    return -1;
}

// Faults the way g_under says.
void Fault_Under_The_C_Library()
{
    switch (g_under) {
        case Under::kDirect: Write_Bad_Address(); break;
        case Under::kPthreadOnce: {
            static pthread_once_t once = PTHREAD_ONCE_INIT;
            pthread_once(&once, &Fault_Once);
            break;
        }
        case Under::kCallOnce: {
            static std::once_flag once;
            std::call_once(once, &Fault_Once);
            break;
        }
        case Under::kCookieStream: {
            FILE* stream = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, &Faulting_Write, nullptr, nullptr});
            Require(stream != nullptr, "no cookie stream");
            // Unbuffered: fprintf writes, under the stream's lock.
            setvbuf(stream, nullptr, _IONBF, 0);
            std::fprintf(stream, "evaluation %d\n", g_evaluations);
            break;
        }
    }
}

// Faults once: the fit's own errors come through it too.
void Callback(int, int, const char*)
{
    if (!g_armed) return;
    g_armed = false;
    Fault_Under_The_C_Library();
}

// Residuals of points on y = 1 + 2 t; the third evaluation faults while
// g_fault_at is 3.
int g_fault_at = 3;
void Line(int m, int, double x[], double f[])
{
    if (++g_evaluations == g_fault_at) {
        if (g_from == From::kResidual) {
            Fault_Under_The_C_Library();
        } else {
            g_armed = true;
            (void)nml_d_machine(1);
        }
    }
    for (int i = 0; i < m; ++i) f[i] = x[0] + x[1] * i - (1 + 2 * i);
}

void Fit_Faulting_Under(const CleanupCase& c)
{
    g_under = c.under;
    g_from = c.from;
    Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
    nml_err_set_callback(&Callback);
    {
        const nml_test::ErrorCapture capture;
        double* x = nml_d_nonlin_least_squares(&Line, kM, 2, 0);
        Require(x == nullptr, "the fit handed a result back");
        Require(nml_test::Trapped(capture), "the fit did not get TERMINAL 511 and 102");
        Require(g_evaluations == 3, "the fit went on after the fault");
    }
    // Nothing is left held: the next fit runs through.
    g_fault_at = 0;
    double* x = nml_d_nonlin_least_squares(&Line, kM, 2, 0);
    Require(x != nullptr && std::abs(x[0] - 1) < 1e-6 && std::abs(x[1] - 2) < 1e-6, "the next fit is wrong");
    std::free(x);
    Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the program's action is not back");
    _exit(0);
}

TEST_F(NonlinLibcCleanupDeathTest, FaultUnderTheCLibrarysCleanupBufferIsTheFits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CleanupCase cases[] = {
        {Under::kDirect, From::kResidual, "residual"},
        {Under::kPthreadOnce, From::kResidual, "residual inside pthread_once"},
        {Under::kCallOnce, From::kResidual, "residual inside std::call_once"},
        {Under::kCookieStream, From::kResidual, "residual writing to an fopencookie stream"},
        {Under::kDirect, From::kErrorCallback, "error callback"},
        {Under::kPthreadOnce, From::kErrorCallback, "error callback inside pthread_once"},
        {Under::kCallOnce, From::kErrorCallback, "error callback inside std::call_once"},
        {Under::kCookieStream, From::kErrorCallback, "error callback writing to an fopencookie stream"},
    };
    for (const CleanupCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(Fit_Faulting_Under(c), testing::ExitedWithCode(0), "");
    }
}

// A coroutine left suspended inside pthread_once keeps its buffer at the
// head of the chain, above the fit's, when the fit's residual runs on; a
// stack pool then takes read access from the coroutine's stack. A public
// the residual calls looks down the chain from there all the same.
ucontext_t g_residual_context;
ucontext_t g_coroutine_context;

void Swap_Back_Inside_Once() { swapcontext(&g_coroutine_context, &g_residual_context); }

void Coroutine_Entering_Once()
{
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, &Swap_Back_Inside_Once);
}

constexpr std::size_t kCoroutineStack = 1u << 16;
void* g_coroutine_stack = nullptr;
double g_eps_seen = 0;

void Line_Leaving_An_Unreadable_Head(int m, int, double x[], double f[])
{
    if (++g_evaluations == 2) {
        swapcontext(&g_residual_context, &g_coroutine_context);
        Require(mprotect(g_coroutine_stack, kCoroutineStack, PROT_NONE) == 0, "mprotect failed");
        g_eps_seen = nml_d_machine(3);
    }
    for (int i = 0; i < m; ++i) f[i] = x[0] + x[1] * i - (1 + 2 * i);
}

void Fit_With_An_Unreadable_Head()
{
    alarm(60);
    Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
    g_coroutine_stack = mmap(nullptr, kCoroutineStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Require(g_coroutine_stack != MAP_FAILED, "no coroutine stack");
    getcontext(&g_coroutine_context);
    g_coroutine_context.uc_stack.ss_sp = g_coroutine_stack;
    g_coroutine_context.uc_stack.ss_size = kCoroutineStack;
    g_coroutine_context.uc_link = nullptr;
    makecontext(&g_coroutine_context, &Coroutine_Entering_Once, 0);
    double* x = nml_d_nonlin_least_squares(&Line_Leaving_An_Unreadable_Head, kM, 2, 0);
    Require(x != nullptr && std::abs(x[0] - 1) < 1e-6 && std::abs(x[1] - 2) < 1e-6, "the fit is wrong");
    Require(g_eps_seen == nml_d_machine(3), "the public called from the residual is wrong");
    std::free(x);
    _exit(0);
}

TEST_F(NonlinLibcCleanupDeathTest, HeadOnAStackWithoutReadAccessIsPassedSafely)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Fit_With_An_Unreadable_Head(), testing::ExitedWithCode(0), "");
}

}  // namespace
