// A call its caller leaves without returning (a long jump out of a
// callback or from the program's handler on an alternate stack, a C++
// exception through it, a cancelled thread, a thread that ends after
// jumping out) counts as left: a later fault outside any call
// takes the program's own action, later calls are trapped and report at
// user level, and no thread stays locked out of the library.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "numlib/core/error_context.h"
#include "tests/numlib/core/trap_test_support.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using namespace trap_test;

using TrapAbandonDeathTest = testing::Test;

sigjmp_buf g_out;
void Jump_Out(void*) { siglongjmp(g_out, 1); }

// A guarded call that faults is trapped and reported at user level, and
// the program's action is back once it has ended.
void Require_Trapped_Call()
{
    const nml_test::ErrorCapture capture;
    Require(Public_With_Callback(&Write_Bad_Address_Cb, nullptr) == 0, "the faulting call was not interrupted");
    Require(capture.has(NML_TERMINAL, 511) && capture.has(NML_TERMINAL, 102), "no TERMINAL 511 and 102");
    Require(nml_err_type_at_level(1) == NML_TERMINAL, "the call did not end TERMINAL");
    Require(nml::detail::Context().top == 0, "routine names of the left call are still on the stack");
    Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the program's action is not back");
}

// What the program does after jumping out of a call's callback.
enum class After { kFaultOutside, kOtherThreadEnters, kNextCall };

void Leave_By_Long_Jump(After after)
{
    Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
    if (sigsetjmp(g_out, 1) == 0) {
        Public_With_Callback(&Jump_Out, nullptr);
        Require(false, "the callback did not jump out");
    }
    switch (after) {
        case After::kFaultOutside: Write_Bad_Address(); break;
        case After::kOtherThreadEnters: Require(Other_Thread_Enters(), "another thread cannot enter"); break;
        case After::kNextCall: Require_Trapped_Call(); break;
    }
    _exit(0);
}

TEST_F(TrapAbandonDeathTest, LongJumpOutOfACallbackLeavesTheCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Leave_By_Long_Jump(After::kFaultOutside), testing::ExitedWithCode(3), "program's handler");
    EXPECT_EXIT(Leave_By_Long_Jump(After::kOtherThreadEnters), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Leave_By_Long_Jump(After::kNextCall), testing::ExitedWithCode(0), "");
}

// The next call comes from deeper in the stack than the call that was left,
// over ground the program has written since.
[[gnu::noinline]] void Call_From_Deeper(int depth, void (*then)())
{
    volatile char scratch[2048];
    for (std::size_t i = 0; i < sizeof scratch; ++i) scratch[i] = static_cast<char>(i);
    if (depth > 0) {
        Call_From_Deeper(depth - 1, then);
    } else {
        then();
    }
    (void)scratch[0];
}

TEST_F(TrapAbandonDeathTest, CallFromDeeperAfterALongJumpIsNotNestedInTheLeftOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
            if (sigsetjmp(g_out, 1) == 0) Public_With_Callback(&Jump_Out, nullptr);
            Call_From_Deeper(3, &Require_Trapped_Call);
            Write_Bad_Address();
        },
        testing::ExitedWithCode(3), "program's handler");
}

// The program's own handler, on an alternate signal stack, leaves a call
// by siglongjmp. Where that stack lies above the call's frames (a local
// of an outer frame), glibc empties the thread's cleanup chain without
// running the call's buffer; on the heap it runs it. Either way the call
// is left: the next call and a fault, both from deeper than the left
// call's frame, are not taken for parts of it (the fault reaches the
// program's handler as the program's own).
constexpr std::size_t kAltStack = 64 * 1024;
sigjmp_buf g_alt_out;
void Jump_Out_On_The_Alt_Stack(int) { siglongjmp(g_alt_out, 1); }
void Raise_Usr1_Cb(void*) { std::raise(SIGUSR1); }

enum class AltStack { kAboveTheCall, kOnTheHeap };

void Leave_From_The_Alt_Stack(AltStack where, After after)
{
    char local_stack[kAltStack];
    stack_t alt{};
    alt.ss_sp = where == AltStack::kAboveTheCall ? local_stack : std::malloc(kAltStack);
    alt.ss_size = kAltStack;
    sigaltstack(&alt, nullptr);
    Set_Program_Action(SIGUSR1, reinterpret_cast<void*>(&Jump_Out_On_The_Alt_Stack), SA_ONSTACK);
    if (after == After::kFaultOutside) {
        Set_Program_Action(SIGSEGV, reinterpret_cast<void*>(&Program_Handler_At_Its_Address), SA_SIGINFO);
    } else {
        Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
    }
    if (sigsetjmp(g_alt_out, 1) == 0) {
        Public_With_Callback(&Raise_Usr1_Cb, nullptr);
        Require(false, "the handler did not jump out");
    }
    switch (after) {
        case After::kFaultOutside: Call_From_Deeper(3, &Write_Bad_Address); break;
        case After::kOtherThreadEnters: Require(Other_Thread_Enters(), "another thread cannot enter"); break;
        case After::kNextCall: Call_From_Deeper(3, &Require_Trapped_Call); break;
    }
    _exit(0);
}

TEST_F(TrapAbandonDeathTest, LongJumpFromTheAlternateStackLeavesTheCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const AltStack where : {AltStack::kAboveTheCall, AltStack::kOnTheHeap}) {
        SCOPED_TRACE(where == AltStack::kAboveTheCall ? "above the call" : "on the heap");
        EXPECT_EXIT(Leave_From_The_Alt_Stack(where, After::kFaultOutside), testing::ExitedWithCode(3),
                    "program's handler");
        EXPECT_EXIT(Leave_From_The_Alt_Stack(where, After::kOtherThreadEnters), testing::ExitedWithCode(0), "");
        EXPECT_EXIT(Leave_From_The_Alt_Stack(where, After::kNextCall), testing::ExitedWithCode(0), "");
    }
}

// A callback of an outer call that calls an inner public whose callback
// jumps back into it: the inner call is left, the outer one goes on.
sigjmp_buf g_back_to_outer;
void Jump_Back_To_Outer(void*) { siglongjmp(g_back_to_outer, 1); }

struct OuterCallback {
    bool fault_after = false;
    Callback inner_callback = &Jump_Back_To_Outer;  // how the inner call is left
    bool call_after = false;                        // the outer callback calls again
    int inner_result = -1;
    int after_result = -1;
};

void Outer_Callback(void* arg)
{
    auto* outer = static_cast<OuterCallback*>(arg);
    if (sigsetjmp(g_back_to_outer, 1) == 0) {
        outer->inner_result = Public_With_Callback(outer->inner_callback, nullptr);
        return;
    }
    if (outer->call_after) outer->after_result = Public_With_Callback(&Nothing, nullptr);
    if (outer->fault_after) Write_Bad_Address();
}

void Jump_Between_Callbacks(bool fault_after)
{
    const nml_test::ErrorCapture capture;
    OuterCallback outer;
    outer.fault_after = fault_after;
    const int result = Public_With_Callback(&Outer_Callback, &outer);
    Require(outer.inner_result == -1, "the inner call returned");
    if (fault_after) {
        Require(result == 0, "the fault did not interrupt the outer call");
        Require(capture.has(NML_TERMINAL, 511) && capture.has(NML_TERMINAL, 102), "no TERMINAL 511 and 102");
        Require(nml_err_type_at_level(1) == NML_TERMINAL, "the outer call did not end TERMINAL");
    } else {
        Require(result == 1, "the outer call did not finish");
        Require(capture.posted().empty(), "the outer call posted");
    }
    Require(nml::detail::Context().top == 0, "routine names are left on the stack");
    Require(Other_Thread_Enters(), "another thread cannot enter");
    Require_Trapped_Call();
    _exit(0);
}

TEST_F(TrapAbandonDeathTest, LongJumpBetweenCallbacksKeepsTheOuterCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
    EXPECT_EXIT(Jump_Between_Callbacks(false), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(Jump_Between_Callbacks(true), testing::ExitedWithCode(0), "");
}

// The program's handler, on an alternate stack above both calls, leaves
// the inner call by siglongjmp back into the outer callback. glibc empties
// the whole chain, but only the inner call was left: the outer callback
// calls the library again and returns, and the outer call ends as usual.
// On the main thread and on another.
void Jump_Back_To_Outer_From_The_Alt_Stack(int) { siglongjmp(g_back_to_outer, 1); }

void* Leave_Inner_From_The_Alt_Stack(void*)
{
    char local_stack[kAltStack];
    stack_t alt{};
    alt.ss_sp = local_stack;
    alt.ss_size = kAltStack;
    stack_t old{};
    sigaltstack(&alt, &old);
    const nml_test::ErrorCapture capture;
    OuterCallback outer;
    outer.inner_callback = &Raise_Usr1_Cb;
    outer.call_after = true;
    const int result = Public_With_Callback(&Outer_Callback, &outer);
    sigaltstack(&old, nullptr);
    Require(outer.inner_result == -1, "the inner call returned");
    Require(outer.after_result == 1, "the call after the jump failed");
    Require(result == 1, "the outer call did not finish");
    Require(capture.posted().empty(), "a call posted");
    Require(nml::detail::Context().top == 0, "routine names are left on the stack");
    Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the program's action is not back");
    Require(Other_Thread_Enters(), "another thread cannot enter");
    Require_Trapped_Call();
    return nullptr;
}

TEST_F(TrapAbandonDeathTest, LongJumpFromTheAlternateStackIntoTheOuterCallbackKeepsTheOuterCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool on_a_thread : {false, true}) {
        SCOPED_TRACE(on_a_thread ? "another thread" : "the main thread");
        EXPECT_EXIT(
            {
                Set_Program_Action(SIGUSR1, reinterpret_cast<void*>(&Jump_Back_To_Outer_From_The_Alt_Stack),
                                   SA_ONSTACK);
                Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
                if (on_a_thread) {
                    pthread_t thread;
                    Require(pthread_create(&thread, nullptr, &Leave_Inner_From_The_Alt_Stack, nullptr) == 0,
                            "no thread");
                    pthread_join(thread, nullptr);
                } else {
                    Leave_Inner_From_The_Alt_Stack(nullptr);
                }
                _exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

void Throw_Out(void*) { throw std::runtime_error("out of the callback"); }

TEST_F(TrapAbandonDeathTest, ExceptionThroughACallbackLeavesTheCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
            bool caught = false;
            try {
                Public_With_Callback(&Throw_Out, nullptr);
            } catch (const std::runtime_error&) {
                caught = true;
            }
            Require(caught, "the exception did not come through");
            Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the trap stands after the call");
            Require(Other_Thread_Enters(), "another thread cannot enter");
            Require_Trapped_Call();
            Write_Bad_Address();
        },
        testing::ExitedWithCode(3), "program's handler");
}

void Sleep_Until_Cancelled_Cb(void*) { Sleep_Until_Cancelled(); }

void* Sleeping_Call(void*)
{
    Public_With_Callback(&Sleep_Until_Cancelled_Cb, nullptr);
    return nullptr;
}

// A thread cancelled while its callback sleeps; the program then sets a new
// action of its own.
TEST_F(TrapAbandonDeathTest, CancelledThreadLeavesTheCall)
{
    SKIP_THREAD_CANCELLATION();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
            Cancel_When_Asleep(&Sleeping_Call);
            Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the trap stands after the cancel");
            Set_Program_Action(SIGSEGV, Later_Handler_Address(), 0);
            Require(Other_Thread_Enters(), "another thread cannot enter");
            const nml_test::ErrorCapture capture;
            Require(Public_With_Callback(&Write_Bad_Address_Cb, nullptr) == 0, "the faulting call was not trapped");
            Require(capture.has(NML_TERMINAL, 511), "no TERMINAL 511");
            g_outside = 1;
            Write_Bad_Address();
        },
        testing::ExitedWithCode(4), "handler set after the cancel");
}

sigjmp_buf g_worker_out;
void Jump_Out_Of_Worker(void*) { siglongjmp(g_worker_out, 1); }

void* Jump_Out_And_End(void*)
{
    if (sigsetjmp(g_worker_out, 1) == 0) Public_With_Callback(&Jump_Out_Of_Worker, nullptr);
    return nullptr;
}

// A thread that jumps out of a call and ends without calling again.
TEST_F(TrapAbandonDeathTest, ThreadEndingAfterALongJumpLeavesTheCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, Program_Handler_Address(), 0);
            pthread_t thread;
            Require(pthread_create(&thread, nullptr, &Jump_Out_And_End, nullptr) == 0, "no thread");
            pthread_join(thread, nullptr);
            Require(Current_Handler(SIGSEGV) == Program_Handler_Address(), "the trap stands after the thread");
            Require(Other_Thread_Enters(), "another thread cannot enter");
            Require_Trapped_Call();
            Write_Bad_Address();
        },
        testing::ExitedWithCode(3), "program's handler");
}

// A handler on an alternate stack above the thread's call (a local of an
// outer frame) calls the library while the thread is inside a callback:
// the interrupted call still runs and ends normally.
int g_from_handler = -1;
void Calling_Handler(int) { g_from_handler = Public_With_Callback(&Nothing, nullptr); }

TEST_F(TrapAbandonDeathTest, CallFromAHandlerOnTheAlternateStackKeepsTheInterruptedCall)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            char alt_stack[64 * 1024];
            stack_t alt{};
            alt.ss_sp = alt_stack;
            alt.ss_size = sizeof alt_stack;
            stack_t old{};
            sigaltstack(&alt, &old);
            Set_Program_Action(SIGUSR1, reinterpret_cast<void*>(&Calling_Handler), SA_ONSTACK);
            const nml_test::ErrorCapture capture;
            const int result = Public_With_Callback(&Raise_Usr1_Cb, nullptr);
            sigaltstack(&old, nullptr);
            Require(g_from_handler == 1, "the handler's call failed");
            Require(result == 1, "the interrupted call did not finish");
            Require(capture.posted().empty(), "a call posted");
            Require(nml::detail::Context().top == 0, "routine names are left on the stack");
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
