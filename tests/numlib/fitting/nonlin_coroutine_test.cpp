// A fit whose residual function suspends it on a coroutine (ucontext: the
// residual swaps to the thread's main stack, as stackful coroutine
// libraries do) still runs: a library call the main stack or another
// coroutine makes meanwhile leaves it alone, wherever their stacks lie,
// and once resumed it ends with the right result. A fault on another stack
// meanwhile is the program's, never a jump into the suspended fit; one in
// a fit on the coroutine is the fit's. Suspended fits resumed out of order
// end the process with an INTERNAL error before anything is freed under
// them.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <mutex>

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

// One coroutine on its own mapped stack (or one given), switched to and
// from the stack that resumes it; AddressSanitizer is told of each switch.
struct Coroutine {
    ucontext_t self{};
    ucontext_t main{};
    void* stack = nullptr;
    bool mapped = true;
#if defined(__SANITIZE_ADDRESS__)
    void* fake_stack = nullptr;
    const void* main_bottom = nullptr;
    std::size_t main_size = 0;
#endif

    explicit Coroutine(void (*body)(), void* given = nullptr) : stack(given), mapped(given == nullptr)
    {
        if (mapped) {
            stack = mmap(nullptr, kCoroutineStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        }
        Require(stack != MAP_FAILED && stack != nullptr, "no coroutine stack");
        getcontext(&self);
        self.uc_stack.ss_sp = stack;
        self.uc_stack.ss_size = kCoroutineStack;
        self.uc_link = &main;
        makecontext(&self, body, 0);
    }
    ~Coroutine()
    {
        if (mapped) munmap(stack, kCoroutineStack);
    }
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
// another stack); the same inside std::call_once, whose cleanup buffer
// lies on the chain above the suspended fit's; a fault outside any call.
enum class Meanwhile { kFit, kLongJumpAndFit, kFitInsideCallOnce, kFaultOutsideACall };

sigjmp_buf g_local;
[[gnu::noinline]] void Jump_Back() { siglongjmp(g_local, 1); }

// Where the coroutine's stack lies: mapped anywhere; mapped after the
// library has met the main thread, inside the room glibc gives the main
// stack to grow into (3 MB below where it now is), where it is another
// stack all the same; or carved out of the main stack itself, grown that
// far, where the main stack then runs above the suspended fit.
enum class Placement { kAnywhere, kInTheMainStacksRoom, kCarvedFromTheMainStack };

constexpr std::uintptr_t kBelowTheMainStack = 3u << 20;

// True when the main stack may grow far enough for that.
bool Room_Below_The_Main_Stack()
{
    rlimit limit{};
    return getrlimit(RLIMIT_STACK, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 2 * kBelowTheMainStack);
}

void* Stack_In_The_Main_Stacks_Room()
{
    pthread_attr_t attr;
    void* low = nullptr;
    std::size_t size = 0;
    Require(pthread_getattr_np(pthread_self(), &attr) == 0 && pthread_attr_getstack(&attr, &low, &size) == 0,
            "no main stack");
    pthread_attr_destroy(&attr);
    const char here = 0;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(&here) - kBelowTheMainStack - kCoroutineStack) & ~(page - 1);
    Require(at > reinterpret_cast<std::uintptr_t>(low), "the main stack has no room below");
    void* stack = mmap(reinterpret_cast<void*>(at), kCoroutineStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    Require(stack == reinterpret_cast<void*>(at), "cannot map a stack in the main stack's room");
    return stack;
}

// The main stack grown down to 4 MB below here: its lowest megabyte is a
// coroutine's stack.
void* Stack_Carved_From_The_Main_Stack()
{
    const char here = 0;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(&here) - kBelowTheMainStack - kCoroutineStack) & ~(page - 1);
    // Page by page downwards, as a deep call would grow it.
    for (std::uintptr_t p = reinterpret_cast<std::uintptr_t>(&here) & ~(page - 1); p >= at; p -= page) {
        *reinterpret_cast<volatile char*>(p - page + 1) = 0;
    }
    return reinterpret_cast<void*>(at);
}

void* Coroutine_Stack(Placement placement)
{
    switch (placement) {
        case Placement::kAnywhere: return nullptr;
        case Placement::kInTheMainStacksRoom: return Stack_In_The_Main_Stacks_Room();
        case Placement::kCarvedFromTheMainStack: return Stack_Carved_From_The_Main_Stack();
    }
    return nullptr;
}

void Interleave(Meanwhile meanwhile, Placement placement = Placement::kAnywhere)
{
    Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
    // The library meets this thread first.
    (void)nml_err_type_at_level(0);
    Coroutine coroutine(&Coroutine_Body, Coroutine_Stack(placement));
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
        case Meanwhile::kFitInsideCallOnce: {
            static std::once_flag once;
            double* x = nullptr;
            std::call_once(once, [&x] { x = nml_d_nonlin_least_squares(&Exact_Line<3, -1>, kM, 2, 0); });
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
    EXPECT_EXIT(Interleave(Meanwhile::kFitInsideCallOnce), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Interleave(Meanwhile::kFaultOutsideACall), testing::ExitedWithCode(3), "program's handler");
}

TEST_F(NonlinCoroutineDeathTest, CoroutineStackInTheMainStacksRoomIsAnotherStack)
{
    if (!Room_Below_The_Main_Stack()) GTEST_SKIP() << "the main stack may not grow 6 MB";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Placement room = Placement::kInTheMainStacksRoom;
    EXPECT_EXIT(Interleave(Meanwhile::kFit, room), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Interleave(Meanwhile::kLongJumpAndFit, room), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Interleave(Meanwhile::kFaultOutsideACall, room), testing::ExitedWithCode(3), "program's handler");
}

// A stack carved out of the main stack counts as the main stack's, and the
// main stack runs above the suspended fit's frames: only the fit's buffer
// on the chain, under std::call_once's, tells that it still runs.
TEST_F(NonlinCoroutineDeathTest, FitSuspendedOnACarvedStackStillRunsWhileCallsRunInsideCallOnce)
{
    if (!Room_Below_The_Main_Stack()) GTEST_SKIP() << "the main stack may not grow 6 MB";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Placement carved = Placement::kCarvedFromTheMainStack;
    EXPECT_EXIT(Interleave(Meanwhile::kFit, carved), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Interleave(Meanwhile::kFitInsideCallOnce, carved), testing::ExitedWithCode(0), "");
}

// Two coroutines, A and B, from one mapping: each coroutine's fit suspends
// itself at its yield_at-th evaluation (0: never), and a body may end the
// process once its fit returns.
struct Fiber {
    Coroutine* coroutine = nullptr;
    int evaluations = 0;
    int yield_at = 3;
    bool yield_every = false;  // at each multiple of yield_at
    double* result = nullptr;
    bool exit_after = false;
};
Fiber g_a;
Fiber g_b;

template <Fiber* kFiber, int kA, int kB>
void Fiber_Line(int m, int n, double x[], double f[])
{
    Fiber& fiber = *kFiber;
    ++fiber.evaluations;
    if (fiber.yield_at > 0 && (fiber.yield_every ? fiber.evaluations % fiber.yield_at == 0
                                                 : fiber.evaluations == fiber.yield_at)) {
        fiber.coroutine->Yield();
    }
    Exact_Line<kA, kB>(m, n, x, f);
}

template <Fiber* kFiber, int kA, int kB>
void Fiber_Body()
{
    Fiber& fiber = *kFiber;
    fiber.coroutine->Started();
    fiber.result = nml_d_nonlin_least_squares(&Fiber_Line<kFiber, kA, kB>, kM, 2, 0);
    if (fiber.exit_after) {
        Say("a fit resumed out of order went on");
        _exit(1);
    }
    fiber.coroutine->Finished();
}

constexpr auto kBodyA = &Fiber_Body<&g_a, 1, 2>;
constexpr auto kBodyB = &Fiber_Body<&g_b, 4, -3>;

// A region for two stacks; B's lies above A's or below it.
struct TwoStacks {
    char* region = nullptr;
    void* a = nullptr;
    void* b = nullptr;
    explicit TwoStacks(bool b_above)
    {
        void* p = mmap(nullptr, 4 * kCoroutineStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        Require(p != MAP_FAILED, "no stacks");
        region = static_cast<char*>(p);
        char* low = region;
        char* high = region + 2 * kCoroutineStack;
        a = b_above ? low : high;
        b = b_above ? high : low;
    }
};

// What the coroutine B does while A's fit is suspended: a fit that runs
// through; a fit that suspends too and is resumed to its end first.
enum class OnB { kFit, kSuspendedFit };

void Call_On_Another_Coroutine(bool b_above, OnB on_b)
{
    const TwoStacks stacks(b_above);
    Coroutine a(kBodyA, stacks.a);
    Coroutine b(kBodyB, stacks.b);
    g_a.coroutine = &a;
    g_b.coroutine = &b;
    g_b.yield_at = on_b == OnB::kSuspendedFit ? 3 : 0;
    a.Resume();
    Require(g_a.result == nullptr, "A's fit did not suspend");
    b.Resume();
    if (on_b == OnB::kSuspendedFit) {
        Require(g_b.result == nullptr, "B's fit did not suspend");
        b.Resume();
    }
    Require(Near(g_b.result, 4, -3), "B's fit is wrong");
    a.Resume();
    Require(Near(g_a.result, 1, 2), "A's resumed fit is wrong");
    Require(nml_err_type_at_level(1) == 0, "A's resumed fit posted");
    Require(nml::detail::Context().top == 0, "routine names are left on the stack");
    _exit(0);
}

TEST_F(NonlinCoroutineDeathTest, CallOnAnotherCoroutineLeavesTheSuspendedFitAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool b_above : {true, false}) {
        for (const OnB on_b : {OnB::kFit, OnB::kSuspendedFit}) {
            SCOPED_TRACE(testing::Message() << "B above A " << b_above << ", B's fit suspends "
                                            << (on_b == OnB::kSuspendedFit));
            EXPECT_EXIT(Call_On_Another_Coroutine(b_above, on_b), testing::ExitedWithCode(0), "");
        }
    }
}

void Fault_Body()
{
    g_b.coroutine->Started();
    Write_Bad_Address();
}

// A fault outside any call on the coroutine B while A's fit is suspended.
void Fault_On_Another_Coroutine(bool b_above)
{
    Set_Program_Action(SIGSEGV, reinterpret_cast<void*>(&Program_Handler_At_Its_Address), SA_SIGINFO);
    const TwoStacks stacks(b_above);
    Coroutine a(kBodyA, stacks.a);
    Coroutine b(&Fault_Body, stacks.b);
    g_a.coroutine = &a;
    g_b.coroutine = &b;
    a.Resume();
    Require(g_a.result == nullptr, "A's fit did not suspend");
    b.Resume();
    Say("returned from the fault");
    _exit(1);
}

TEST_F(NonlinCoroutineDeathTest, FaultOnAnotherCoroutineIsTheProgramsWhileAFitIsSuspended)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool b_above : {true, false}) {
        SCOPED_TRACE(b_above ? "B above A" : "B below A");
        EXPECT_EXIT(Fault_On_Another_Coroutine(b_above), testing::ExitedWithCode(3), "program's handler");
    }
}

// Orders the fits' suspensions do not allow: the first of two suspended
// fits resumed first; a suspended fit resumed from the residual of a fit
// made meanwhile; a fit on a coroutine that an outer fit's residual drives
// and leaves suspended.
enum class Disorder { kFirstInFirstOut, kResumedInsideAnotherFit, kDrivenFromAResidual };

Coroutine* g_driven = nullptr;
bool g_drove = false;

void Driving_Line(int m, int n, double x[], double f[])
{
    if (g_driven != nullptr) {
        g_driven->Resume();
        g_drove = true;
    }
    Exact_Line<3, -1>(m, n, x, f);
}

// Says so and ends the child at once: the error strikes on a coroutine's
// stack, where LeakSanitizer would not see what the main stack holds.
void Internal_Ends(int type, int code, const char*, char* message)
{
    if (type != NML_INTERNAL) return;
    Say(code == 60001 ? "INTERNAL 60001" : "another INTERNAL error");
    Say(message);
    _exit(NML_INTERNAL);
}

void Resume_Out_Of_Order(Disorder disorder)
{
    nml_error_options(NML_ERROR_PRINTER, &Internal_Ends, 0);
    const TwoStacks stacks(false);
    Coroutine a(kBodyA, stacks.a);
    Coroutine b(kBodyB, stacks.b);
    g_a.coroutine = &a;
    g_b.coroutine = &b;
    g_a.exit_after = true;
    switch (disorder) {
        case Disorder::kFirstInFirstOut:
            a.Resume();
            b.Resume();
            Require(g_a.result == nullptr && g_b.result == nullptr, "the fits did not suspend");
            a.Resume();
            break;
        case Disorder::kResumedInsideAnotherFit: {
            a.Resume();
            Require(g_a.result == nullptr, "A's fit did not suspend");
            g_driven = &a;
            std::free(nml_d_nonlin_least_squares(&Driving_Line, kM, 2, 0));
            break;
        }
        case Disorder::kDrivenFromAResidual: {
            g_a.yield_at = 2;
            g_a.yield_every = true;
            g_driven = &a;
            std::free(nml_d_nonlin_least_squares(&Driving_Line, kM, 2, 0));
            Require(!g_drove, "the outer fit went on");
            break;
        }
    }
    Say("no error");
    _exit(2);
}

TEST_F(NonlinCoroutineDeathTest, FitsResumedOutOfOrderEndWithAnInternalError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Disorder disorder :
         {Disorder::kFirstInFirstOut, Disorder::kResumedInsideAnotherFit, Disorder::kDrivenFromAResidual}) {
        SCOPED_TRACE(static_cast<int>(disorder));
        EXPECT_EXIT(Resume_Out_Of_Order(disorder), testing::ExitedWithCode(NML_INTERNAL), "INTERNAL 60001");
    }
}

}  // namespace
