// A fault inside the work of a guarded public becomes TERMINAL errors of
// that public; a fault outside any guard goes where it would go without the
// library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "numlib/core/entry_frame.h"
#include "numlib/core/error_context.h"
#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

// A public whose inner routine faults; returns its result (7 when not interrupted).
int Faulting_Public(int sig)
{
    return nml::detail::Entry_Frame("nml_i_faulty", 0, [&] {
        nml_err_push_name("l_deep");
        nml_err_push_name("l_deeper");
        if (sig != 0) std::raise(sig);
        nml_err_pop_name("l_deeper");
        nml_err_pop_name("l_deep");
        return 7;
    });
}

void (*Current_Handler(int sig))(int)
{
    struct sigaction now;
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

TEST(SignalTrap, FaultInAnInnerRoutineKeepsItsError)
{
    struct Case {
        int sig;
        int code;
    };
    // SIGSEGV twice: the jump out of the handler must leave it unblocked.
    for (const Case c : {Case{SIGSEGV, 511}, Case{SIGILL, 504}, Case{SIGSEGV, 511}}) {
        nml_test::ErrorCapture capture;
        EXPECT_EQ(Faulting_Public(c.sig), 0);
        ASSERT_EQ(capture.posted().size(), 2u);
        EXPECT_EQ(capture.posted()[0].code, c.code);
        EXPECT_EQ(capture.posted()[0].ints[1], c.sig);
        EXPECT_EQ(capture.posted()[1].code, 102);
        // The public returned TERMINAL, not success.
        EXPECT_EQ(nml_err_type_at_level(1), NML_TERMINAL);
        // The stack is back at user level: a new call runs cleanly.
        capture.clear();
        EXPECT_EQ(Faulting_Public(0), 7);
        EXPECT_TRUE(capture.posted().empty());
    }
}

TEST(SignalTrap, FaultUnderNestedGuardsStopsOnlyTheInnermost)
{
    nml_test::ErrorCapture capture;
    int depth = 0;
    int finished = 0;
    std::function<void()> nest = [&] {
        nml::detail::Entry_Frame("nml_nest", [&] {
            if (++depth < 20) {
                nest();
                ++finished;
            } else {
                std::raise(SIGSEGV);
            }
        });
    };
    nest();
    EXPECT_EQ(depth, 20);
    // The 19 outer frames ran on to their ends.
    EXPECT_EQ(finished, 19);
    ASSERT_EQ(capture.posted().size(), 2u);
    EXPECT_EQ(capture.posted()[0].code, 511);
    EXPECT_EQ(capture.posted()[1].code, 102);
    capture.clear();
    EXPECT_EQ(Faulting_Public(0), 7);
    EXPECT_TRUE(capture.posted().empty());
}

TEST(SignalTrap, TrappingOffLeavesTheWorkUnguarded)
{
    nml_error_options(NML_SIGNAL_TRAPPING, 0, 0);
    EXPECT_EQ(nml_err_trap_enabled(), 0);
    int guards = -1;
    nml::detail::Entry_Frame("nml_plain", [&] { guards = nml::detail::Context().guard_depth; });
    EXPECT_EQ(guards, 0);
    nml_error_options(NML_SIGNAL_TRAPPING, 1, 0);
    EXPECT_EQ(nml_err_trap_enabled(), 1);
}

using SignalTrapDeathTest = testing::Test;

TEST_F(SignalTrapDeathTest, FaultStopsWithTerminalAtUserLevel)
{
    EXPECT_EXIT(Faulting_Public(SIGSEGV), testing::ExitedWithCode(5),
                "TERMINAL Error from nml_i_faulty\\.  An access violation \\(signal 11\\)");
}

// Sets an action for SIGSEGV before the library's first guard; the child
// of a threadsafe death test is a fresh process where none has run yet.
void Set_Action(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

void Earlier_Handler(int)
{
    constexpr char kText[] = "earlier handler\n";
    (void)!write(2, kText, sizeof kText - 1);
    _exit(3);
}

// A guarded call, then a fault outside any guard.
void Fault_After_A_Guard(void (*earlier)(int))
{
    Set_Action(earlier);
    EXPECT_EQ(Faulting_Public(0), 7);
    // The caller's action is back once the call has ended.
    if (Current_Handler(SIGSEGV) != earlier) _exit(9);
    std::raise(SIGSEGV);
}

TEST_F(SignalTrapDeathTest, FaultOutsideAGuardGoesToTheEarlierAction)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Fault_After_A_Guard(Earlier_Handler), testing::ExitedWithCode(3), "earlier handler");
    EXPECT_EXIT(Fault_After_A_Guard(SIG_DFL), testing::KilledBySignal(SIGSEGV), "");
}

void Later_Handler(int)
{
    constexpr char kText[] = "program's own handler\n";
    (void)!write(2, kText, sizeof kText - 1);
    _exit(77);
}

// A program that sets its own handler after its first library call: the
// library's faults are still the library's, the program's its own.
TEST_F(SignalTrapDeathTest, HandlerSetAfterTheFirstCallKeepsItsOwnFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EXPECT_EQ(Faulting_Public(0), 7);
            Set_Action(Later_Handler);
            Faulting_Public(SIGSEGV);
        },
        testing::ExitedWithCode(5), "TERMINAL Error from nml_i_faulty\\.  An access violation \\(signal 11\\)");
    EXPECT_EXIT(
        {
            EXPECT_EQ(Faulting_Public(0), 7);
            Set_Action(Later_Handler);
            nml_error_options(NML_SET_STOP, 5, 0, 0);
            Faulting_Public(SIGSEGV);
            if (Current_Handler(SIGSEGV) != Later_Handler) _exit(9);
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(77), "program's own handler");
}

TEST_F(SignalTrapDeathTest, FaultWithTrappingOffIsNotTrapped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Action(SIG_DFL);
            EXPECT_EQ(Faulting_Public(0), 7);
            nml_error_options(NML_SIGNAL_TRAPPING, 0, 0);
            Faulting_Public(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
