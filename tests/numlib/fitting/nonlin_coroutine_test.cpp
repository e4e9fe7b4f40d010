// A fit whose residual function suspends it on a coroutine (ucontext: the
// residual swaps to the thread's main stack, as stackful coroutine
// libraries do) still runs: a library call the main stack makes
// meanwhile leaves it alone, and once resumed it ends with the right
// result. A fault on the main stack meanwhile is the program's, never a
// jump into the suspended fit; one in a fit on the coroutine is the fit's.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>

#include "numlib/core/error_context.h"
#include "numlib/nml.h"
#include "tests/numlib/core/trap_test_support.h"
#include "tests/numlib/support/error_capture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using namespace trap_test;

using NonlinCoroutineDeathTest = testing::Test;

constexpr int kM = 50;
constexpr std::size_t kCoroutineStack = 1 << 20;

// Residuals of points that lie exactly on y = a + b t: the fit's answer is
// (a, b) whatever the path to it.
template <int kA, int kB>
void Exact_Line(int m, int, double x[], double f[])
{
    for (int i = 0; i < m; ++i) f[i] = x[0] + x[1] * i - (kA + kB * i);
}

bool Near(const double* x, double a, double b)
{
    return x != nullptr && std::abs(x[0] - a) < 1e-6 && std::abs(x[1] - b) < 1e-6;
}

// One coroutine on its own mapped stack, switched to and from the main
// stack; AddressSanitizer is told of each switch.
struct Coroutine {
    ucontext_t self{};
    ucontext_t main{};
    void* stack = nullptr;
#if defined(__SANITIZE_ADDRESS__)
    void* fake_stack = nullptr;
    const void* main_bottom = nullptr;
    std::size_t main_size = 0;
#endif

    Coroutine(void (*body)())
    {
        stack = mmap(nullptr, kCoroutineStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        Require(stack != MAP_FAILED, "no coroutine stack");
        getcontext(&self);
        self.uc_stack.ss_sp = stack;
        self.uc_stack.ss_size = kCoroutineStack;
        self.uc_link = &main;
        makecontext(&self, body, 0);
    }
    ~Coroutine() { munmap(stack, kCoroutineStack); }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // From the main stack: runs the coroutine until it yields or ends.
    void Resume()
    {
#if defined(__SANITIZE_ADDRESS__)
        void* main_fake = nullptr;
        __sanitizer_start_switch_fiber(&main_fake, stack, kCoroutineStack);
        swapcontext(&main, &self);
        __sanitizer_finish_switch_fiber(main_fake, nullptr, nullptr);
#else
        swapcontext(&main, &self);
#endif
    }
    // On the coroutine: first thing, and back to the main stack.
    void Started()
    {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_finish_switch_fiber(nullptr, &main_bottom, &main_size);
#endif
    }
    void Yield()
    {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_start_switch_fiber(&fake_stack, main_bottom, main_size);
        swapcontext(&self, &main);
        __sanitizer_finish_switch_fiber(fake_stack, &main_bottom, &main_size);
#else
        swapcontext(&self, &main);
#endif
    }
    void Finished()
    {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_start_switch_fiber(nullptr, main_bottom, main_size);
#endif
    }
};

Coroutine* g_coroutine = nullptr;
int g_evaluations = 0;
bool g_yielded = false;
double* g_coroutine_result = nullptr;

// The coroutine's residual: suspends the fit once, in its third
// evaluation (inside the forward-difference Jacobian).
void Yielding_Line(int m, int n, double x[], double f[])
{
    if (++g_evaluations == 3) {
        g_yielded = true;
        g_coroutine->Yield();
    }
    Exact_Line<1, 2>(m, n, x, f);
}

void Coroutine_Body()
{
    g_coroutine->Started();
    g_coroutine_result = nml_d_nonlin_least_squares(&Yielding_Line, kM, 2, 0);
    g_coroutine->Finished();
}

// A fit from an unreadable start point on a coroutine: its fault is the
// fit's. Not under AddressSanitizer (gcc 12), which leaves the frames the
// trap's jump from the handler's stack to a coroutine's abandons poisoned,
// and reports the landing's own frames then.
#if !defined(__SANITIZE_ADDRESS__)
bool g_fault_trapped = false;

void Faulting_Body()
{
    g_coroutine->Started();
    {
        const nml_test::ErrorCapture capture;
        double* x = nml_d_nonlin_least_squares(&Exact_Line<1, 2>, kM, 2, NML_START_POINT,
                                               reinterpret_cast<double*>(8), 0);
        g_fault_trapped = x == nullptr && capture.has(NML_TERMINAL, 511);
    }
    g_coroutine->Finished();
}
#endif

// What the main stack does while the fit is suspended: a fit of its own;
// the same after a long jump of its own, which empties the thread's
// cleanup chain (the suspended fit's buffer lies below the jump, on
// another stack); a fault outside any call.
enum class Meanwhile { kFit, kLongJumpAndFit, kFaultOutsideACall };

sigjmp_buf g_local;
[[gnu::noinline]] void Jump_Back() { siglongjmp(g_local, 1); }

void Interleave(Meanwhile meanwhile)
{
    Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
    Coroutine coroutine(&Coroutine_Body);
    g_coroutine = &coroutine;
    coroutine.Resume();
    Require(g_yielded && g_coroutine_result == nullptr, "the fit did not suspend");
    switch (meanwhile) {
        case Meanwhile::kLongJumpAndFit:
            if (sigsetjmp(g_local, 0) == 0) Jump_Back();
            [[fallthrough]];
        case Meanwhile::kFit: {
            double* x = nml_d_nonlin_least_squares(&Exact_Line<3, -1>, kM, 2, 0);
            Require(Near(x, 3, -1), "the fit made meanwhile is wrong");
            std::free(x);
            break;
        }
        case Meanwhile::kFaultOutsideACall: Write_Bad_Address(); break;
    }
    coroutine.Resume();
    Require(Near(g_coroutine_result, 1, 2), "the resumed fit is wrong");
    Require(nml_err_type_at_level(1) == 0, "the resumed fit posted");
    Require(nml::detail::Context().top == 0, "routine names are left on the stack");
    std::free(g_coroutine_result);
    Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the program's action is not back");
#if !defined(__SANITIZE_ADDRESS__)
    Coroutine faulting(&Faulting_Body);
    g_coroutine = &faulting;
    faulting.Resume();
    Require(g_fault_trapped, "a fault in a fit on a coroutine was not trapped");
#endif
    _exit(0);
}

TEST_F(NonlinCoroutineDeathTest, FitSuspendedOnACoroutineStillRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Interleave(Meanwhile::kFit), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Interleave(Meanwhile::kLongJumpAndFit), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Interleave(Meanwhile::kFaultOutsideACall), testing::ExitedWithCode(3), "program's handler");
}

}  // namespace
