// A fault inside the work of a guarded public becomes TERMINAL errors of
// that public, and the handlers in force before the call are back after it.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "numlib/core/entry_frame.h"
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
    for (const Case c : {Case{SIGSEGV, 511}, Case{SIGILL, 504}}) {
        const auto before = Current_Handler(c.sig);
        nml_test::ErrorCapture capture;
        EXPECT_EQ(Faulting_Public(c.sig), 0);
        ASSERT_EQ(capture.posted().size(), 2u);
        EXPECT_EQ(capture.posted()[0].code, c.code);
        EXPECT_EQ(capture.posted()[0].ints[1], c.sig);
        EXPECT_EQ(capture.posted()[1].code, 102);
        // The public returned TERMINAL, not success.
        EXPECT_EQ(nml_err_type_at_level(1), NML_TERMINAL);
        EXPECT_EQ(Current_Handler(c.sig), before);
        // The stack is back at user level: a new call runs cleanly.
        capture.clear();
        EXPECT_EQ(Faulting_Public(0), 7);
        EXPECT_TRUE(capture.posted().empty());
    }
}

TEST(SignalTrap, NestedGuardsRestoreTheOuterHandlers)
{
    const auto before = Current_Handler(SIGSEGV);
    int depth = 0;
    std::function<void()> nest = [&] {
        nml::detail::Entry_Frame("nml_nest", [&] {
            if (++depth < 20) {
                nest();
            } else {
                EXPECT_NE(Current_Handler(SIGSEGV), before);
            }
        });
    };
    nest();
    EXPECT_EQ(depth, 20);
    EXPECT_EQ(Current_Handler(SIGSEGV), before);
}

TEST(SignalTrap, TrappingOffInstallsNoHandler)
{
    const auto before = Current_Handler(SIGSEGV);
    nml_error_options(NML_SIGNAL_TRAPPING, 0, 0);
    EXPECT_EQ(nml_err_trap_enabled(), 0);
    nml::detail::Entry_Frame("nml_plain", [&] { EXPECT_EQ(Current_Handler(SIGSEGV), before); });
    nml_error_options(NML_SIGNAL_TRAPPING, 1, 0);
    EXPECT_EQ(nml_err_trap_enabled(), 1);
}

using SignalTrapDeathTest = testing::Test;

TEST_F(SignalTrapDeathTest, FaultStopsWithTerminalAtUserLevel)
{
    EXPECT_EXIT(Faulting_Public(SIGSEGV), testing::ExitedWithCode(5),
                "TERMINAL Error from nml_i_faulty\\.  An access violation \\(signal 11\\)");
}

}  // namespace
