// The program sets its SIGSEGV action while the first guarded call puts the
// library's in: between the library's look at the action standing and its
// exchange. This program is linked with sigaction wrapped, so that the
// program's change lands there every time, and a fault strikes on another
// thread right after the exchange, before the library has settled: it
// reaches the action the program set, not the one the library looked at.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "tests/numlib/core/trap_test_support.h"

extern "C" int __real_sigaction(int sig, const struct sigaction* act, struct sigaction* old);

namespace {

using namespace trap_test;

std::atomic<bool> g_armed{false};
std::atomic<bool> g_fault_now{false};
pthread_t g_caller;

void Looked_At_Handler(int)
{
    Say("the action looked at");
    _exit(4);
}

void Set_Meanwhile_Handler(int)
{
    Say("the action set meanwhile");
    _exit(0);
}

}  // namespace

// The library's exchange on the calling thread, once: the program's change
// first, then the exchange, then a fault on the main thread, which waits
// for the library to settle.
extern "C" int __wrap_sigaction(int sig, const struct sigaction* act, struct sigaction* old)
{
    if (sig != SIGSEGV || act == nullptr || old == nullptr || !pthread_equal(pthread_self(), g_caller) ||
        !g_armed.exchange(false)) {
        return __real_sigaction(sig, act, old);
    }
    struct sigaction meanwhile;
    std::memset(&meanwhile, 0, sizeof meanwhile);
    meanwhile.sa_handler = &Set_Meanwhile_Handler;
    sigemptyset(&meanwhile.sa_mask);
    __real_sigaction(SIGSEGV, &meanwhile, nullptr);
    const int result = __real_sigaction(sig, act, old);
    g_fault_now.store(true);
    // The fault strikes and its handler waits meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return result;
}

namespace {

using TrapInstallRaceDeathTest = testing::Test;

void Fault_While_The_Library_Puts_Its_Action_In()
{
    alarm(30);
    Set_Program_Action(SIGSEGV, reinterpret_cast<void*>(&Looked_At_Handler), 0);
    std::thread caller([] {
        g_caller = pthread_self();
        g_armed.store(true);
        Public_With_Callback(&Nothing, nullptr);
    });
    while (!g_fault_now.load()) std::this_thread::yield();
    Write_Bad_Address();
    caller.join();
    Say("no handler ran");
    _exit(5);
}

TEST_F(TrapInstallRaceDeathTest, FaultRightAfterTheExchangeReachesTheActionSetBeforeIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Fault_While_The_Library_Puts_Its_Action_In(), testing::ExitedWithCode(0), "set meanwhile");
}

}  // namespace
