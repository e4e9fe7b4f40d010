// While the library's trap stands for a guarded call on one thread, a
// signal it does not own behaves as the program's own action says (its
// flags, mask, siginfo and alternate stack), and an action the program sets
// meanwhile is not put back to an older one when the calls end.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/numlib/core/trap_test_support.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using namespace trap_test;

using TrapProgramActionDeathTest = testing::Test;

bool Blocked_Now(int sig)
{
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, sig) == 1;
}

void Siginfo_Handler(int, siginfo_t* info, void*)
{
    Require(info != nullptr && info->si_addr == static_cast<void*>(g_bad_address), "wrong si_addr");
    Require(info->si_code == SEGV_MAPERR, "wrong si_code");
    Say("siginfo handler");
    _exit(20);
}

void Masking_Handler(int, siginfo_t*, void*)
{
    Require(Blocked_Now(SIGUSR1), "the action's mask is not blocked");
    Require(Blocked_Now(SIGSEGV), "the signal itself is not blocked");
    Say("masking handler");
    _exit(21);
}

void No_Defer_Handler(int, siginfo_t*, void*)
{
    Require(!Blocked_Now(SIGSEGV), "SA_NODEFER: the signal is blocked");
    Say("no-defer handler");
    _exit(22);
}

void Plain_Handler(int sig)
{
    Require(sig == SIGSEGV, "wrong signal number");
    Say("plain handler");
    _exit(23);
}

// A crash reporter set up to run once: it returns, the fault strikes again
// and the default action ends the process.
volatile std::sig_atomic_t g_reports = 0;
void Reporter(int, siginfo_t*, void*)
{
    g_reports = g_reports + 1;
    if (g_reports > 1) {
        Say("reporter called again");
        _exit(7);
    }
    Say("report");
}

struct ActionCase {
    const char* what;
    void* handler;
    int flags;  // sa_flags
    bool mask_usr1;
    std::function<bool(int)> ends;
    const char* says;
};

// The program's action, set before any library call; a fault on this
// thread outside any call while another thread sits in a guarded call.
void Fault_Beside_A_Guarded_Call(const ActionCase& c)
{
    sigset_t mask;
    sigemptyset(&mask);
    if (c.mask_usr1) sigaddset(&mask, SIGUSR1);
    Set_Program_Action(SIGSEGV, c.handler, c.flags, &mask);
    const Sitter sitter;
    Write_Bad_Address();
    Say("returned from the fault");
    _exit(1);
}

TEST_F(TrapProgramActionDeathTest, FaultOutsideACallTakesTheProgramsActionAsSet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<ActionCase> cases = {
        {"SA_SIGINFO", reinterpret_cast<void*>(&Siginfo_Handler), SA_SIGINFO, false, testing::ExitedWithCode(20),
         "siginfo handler"},
        {"sa_mask", reinterpret_cast<void*>(&Masking_Handler), SA_SIGINFO, true, testing::ExitedWithCode(21),
         "masking handler"},
        {"SA_NODEFER", reinterpret_cast<void*>(&No_Defer_Handler), SA_SIGINFO | SA_NODEFER, false,
         testing::ExitedWithCode(22), "no-defer handler"},
        {"plain handler", reinterpret_cast<void*>(&Plain_Handler), 0, false, testing::ExitedWithCode(23),
         "plain handler"},
        {"SA_RESETHAND", reinterpret_cast<void*>(&Reporter), SA_SIGINFO | static_cast<int>(SA_RESETHAND), false,
         testing::KilledBySignal(SIGSEGV), "report"},
        {"SIG_DFL", reinterpret_cast<void*>(SIG_DFL), 0, false, testing::KilledBySignal(SIGSEGV), ""},
        {"SIG_IGN", reinterpret_cast<void*>(SIG_IGN), 0, false, testing::KilledBySignal(SIGSEGV), ""},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(Fault_Beside_A_Guarded_Call(c), c.ends, c.says);
    }
}

// A stack overflow on a thread with an alternate stack.
constexpr std::size_t kThreadStack = 256 * 1024;
constexpr std::size_t kAltStack = 64 * 1024;

volatile int g_depth_limit = 1 << 30;

[[gnu::noinline]] int Recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_depth_limit) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

char* g_alt_stack = nullptr;
stack_t g_old_alt_stack{};

// The thread's alternate stack, and the one it had (AddressSanitizer's),
// back before the thread ends.
void Set_Alt_Stack()
{
    g_alt_stack = static_cast<char*>(std::malloc(kAltStack));
    stack_t alt{};
    alt.ss_sp = g_alt_stack;
    alt.ss_size = kAltStack;
    sigaltstack(&alt, &g_old_alt_stack);
}

void Put_Back_Alt_Stack()
{
    sigaltstack(&g_old_alt_stack, nullptr);
    std::free(g_alt_stack);
}

// Runs body on a new thread of a small stack and waits for it.
void On_Small_Stack(void* (*body)(void*))
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStack);
    pthread_t thread;
    Require(pthread_create(&thread, &attr, body, nullptr) == 0, "no thread");
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

void Overflow_Handler(int, siginfo_t*, void*)
{
    const char here = 0;
    Require(&here >= g_alt_stack && &here < g_alt_stack + kAltStack, "not on the alternate stack");
    Say("overflow on the alternate stack");
    _exit(42);
}

void* Overflow_Outside_A_Call(void*)
{
    Set_Alt_Stack();
    Recurse(0);
    return nullptr;
}

TEST_F(TrapProgramActionDeathTest, StackOverflowBesideAGuardedCallReachesTheAlternateStack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, reinterpret_cast<void*>(&Overflow_Handler), SA_SIGINFO | SA_ONSTACK);
            const Sitter sitter;
            On_Small_Stack(&Overflow_Outside_A_Call);
        },
        testing::ExitedWithCode(42), "overflow on the alternate stack");
}

void Recurse_Cb(void*) { Recurse(0); }

void* Overflow_Inside_A_Call(void*)
{
    Set_Alt_Stack();
    const nml_test::ErrorCapture capture;
    Require(Public_With_Callback(&Recurse_Cb, nullptr) == 0, "the overflow did not interrupt the call");
    Require(capture.has(NML_TERMINAL, 511), "no TERMINAL 511");
    Say("overflow trapped");
    Put_Back_Alt_Stack();
    return nullptr;
}

// The library's own handler runs on the alternate stack too, so an
// overflow inside a guarded call is trapped where the thread has one.
TEST_F(TrapProgramActionDeathTest, StackOverflowInsideAGuardedCallIsTrapped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            On_Small_Stack(&Overflow_Inside_A_Call);
            _exit(0);
        },
        testing::ExitedWithCode(0), "overflow trapped");
}

void Earlier_Handler(int)
{
    Say("earlier handler");
    _exit(5);
}

void Later_Handler(int)
{
    Say("later handler");
    _exit(6);
}

void* Later_Address() { return reinterpret_cast<void*>(&Later_Handler); }

void Set_Later(void*) { Set_Program_Action(SIGSEGV, Later_Address(), 0); }

// When the program sets its action relative to the guarded calls that
// stand meanwhile, and the order in which those calls end.
enum class During { kOwnCallback, kOneCall, kTwoCallsFirstEndsFirst, kTwoCallsLastEndsFirst };

void Set_During_Calls(During during)
{
    Set_Program_Action(SIGSEGV, reinterpret_cast<void*>(&Earlier_Handler), 0);
    switch (during) {
        case During::kOwnCallback: Public_With_Callback(&Set_Later, nullptr); break;
        case During::kOneCall: {
            Sitter one;
            Set_Later(nullptr);
            one.Leave();
            break;
        }
        case During::kTwoCallsFirstEndsFirst:
        case During::kTwoCallsLastEndsFirst: {
            Sitter first;
            Sitter second;
            Set_Later(nullptr);
            if (during == During::kTwoCallsFirstEndsFirst) first.Leave();
            second.Leave();
            first.Leave();
            break;
        }
    }
    Require(Current_Handler(SIGSEGV) == Later_Address(), "the later action was replaced");
    // A guarded call now keeps it too, and traps its own faults.
    const nml_test::ErrorCapture capture;
    Require(Public_With_Callback(&Write_Bad_Address_Cb, nullptr) == 0, "the faulting call was not trapped");
    Require(Current_Handler(SIGSEGV) == Later_Address(), "a later call replaced the later action");
    Write_Bad_Address();
}

TEST_F(TrapProgramActionDeathTest, ActionSetDuringACallStays)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const During during :
         {During::kOwnCallback, During::kOneCall, During::kTwoCallsFirstEndsFirst, During::kTwoCallsLastEndsFirst}) {
        SCOPED_TRACE(static_cast<int>(during));
        EXPECT_EXIT(Set_During_Calls(during), testing::ExitedWithCode(6), "later handler");
    }
}

// The program keeps the library's action it met during a call and puts it
// back later: it stands for the program's action from before the calls.
TEST_F(TrapProgramActionDeathTest, LibraryActionPutBackByTheProgramPassesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Set_Program_Action(SIGSEGV, reinterpret_cast<void*>(&Earlier_Handler), 0);
            static struct sigaction kept;
            Public_With_Callback(
                [](void*) {
                    struct sigaction later;
                    std::memset(&later, 0, sizeof later);
                    later.sa_handler = &Later_Handler;
                    sigaction(SIGSEGV, &later, &kept);
                },
                nullptr);
            sigaction(SIGSEGV, &kept, nullptr);
            const nml_test::ErrorCapture capture;
            Require(Public_With_Callback(&Write_Bad_Address_Cb, nullptr) == 0, "the faulting call was not trapped");
            Write_Bad_Address();
        },
        testing::ExitedWithCode(5), "earlier handler");
}


// The program sets its action again and again while other threads' guarded
// calls start and end, putting the library's action in and taking it out:
// the action it set last stands once the calls have ended, never an earlier
// one. Each action is a new one (its mask tells which), as a program that
// sets back the very action it had a moment ago may find either standing.
void Racing_Handler(int) { _exit(30); }

constexpr int kRacingBits = 16;

sigset_t Racing_Mask(int k)
{
    sigset_t mask;
    sigemptyset(&mask);
    for (int bit = 0; bit < kRacingBits; ++bit) {
        if ((k >> bit & 1) != 0) sigaddset(&mask, SIGRTMIN + bit);
    }
    return mask;
}

// Which action of the program stands, or -1 for the library's.
int Racing_Standing()
{
    struct sigaction now;
    sigaction(SIGSEGV, nullptr, &now);
    if (now.sa_handler != &Racing_Handler) return -1;
    int k = 0;
    for (int bit = 0; bit < kRacingBits; ++bit) {
        if (sigismember(&now.sa_mask, SIGRTMIN + bit) == 1) k |= 1 << bit;
    }
    return k;
}

// Threads making guarded calls one after another till they are destroyed.
class Callers {
 public:
    Callers()
    {
        for (std::thread& caller : callers_) {
            caller = std::thread([this] {
                while (!stop_.load(std::memory_order_relaxed)) Public_With_Callback(&Nothing, nullptr);
            });
        }
    }
    ~Callers()
    {
        stop_.store(true);
        for (std::thread& caller : callers_) caller.join();
    }
    Callers(const Callers&) = delete;
    Callers& operator=(const Callers&) = delete;

 private:
    std::atomic<bool> stop_{false};
    std::array<std::thread, 4> callers_;
};

void Set_While_Calls_Come_And_Go()
{
    constexpr int kSets = 20000;
    auto callers = std::make_unique<Callers>();
    for (int k = 0; k < kSets; ++k) {
        const sigset_t mask = Racing_Mask(k);
        Set_Program_Action(SIGSEGV, reinterpret_cast<void*>(&Racing_Handler), 0, &mask);
        const int standing = Racing_Standing();
        if (standing < 0 || standing == k) continue;
        // A call ending just now shows an earlier one till it has ended.
        callers.reset();
        Require(Racing_Standing() == k, "the program's earlier action came back");
        callers = std::make_unique<Callers>();
    }
    callers.reset();
    _exit(0);
}

TEST_F(TrapProgramActionDeathTest, ActionSetWhileCallsComeAndGoIsNotLost)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Set_While_Calls_Come_And_Go(), testing::ExitedWithCode(0), "");
}


// The main thread sets a new action, then lets another thread's short
// guarded call begin (its first guard puts the library's action in) or,
// already inside, end (its last guard takes the action out), and faults
// again and again till that call is over: every fault reaches the handler
// set last, never the one it replaced nor the default action. The two
// handlers take turns; each notes itself and jumps back.
sigjmp_buf g_round;
volatile std::sig_atomic_t g_reached = -1;

template <int kWhich>
void Round_Handler(int)
{
    g_reached = kWhich;
    siglongjmp(g_round, 1);
}

// The other thread: on kCall makes a call through; on kEnter makes a call
// that waits inside till kLeave.
enum Command { kIdle, kCall, kEnter, kLeave, kQuit };

class RoundCaller {
 public:
    RoundCaller() = default;
    ~RoundCaller()
    {
        command_.store(kQuit);
        thread_.join();
    }
    RoundCaller(const RoundCaller&) = delete;
    RoundCaller& operator=(const RoundCaller&) = delete;

    void Start(Command command)
    {
        done_.store(false);
        command_.store(command);
        if (command == kEnter) {
            while (!inside_.load()) std::this_thread::yield();
        }
    }
    void Leave() { command_.store(kLeave); }
    bool Done() const { return done_.load(); }

 private:
    static void Wait_Inside(void* self)
    {
        auto* caller = static_cast<RoundCaller*>(self);
        caller->inside_.store(true);
        while (caller->command_.load() != kLeave) std::this_thread::yield();
    }
    void Run()
    {
        for (;;) {
            const int command = command_.load();
            if (command == kQuit) return;
            if (command != kCall && command != kEnter) {
                std::this_thread::yield();
                continue;
            }
            Public_With_Callback(command == kCall ? &Nothing : &Wait_Inside, this);
            inside_.store(false);
            command_.store(kIdle);
            done_.store(true);
        }
    }

    std::atomic<int> command_{kIdle};
    std::atomic<bool> inside_{false};
    std::atomic<bool> done_{true};
    std::thread thread_{[this] { Run(); }};
};

void Fault_Right_After_Setting()
{
    // A child that hangs ends by the alarm, failing the test.
    alarm(120);
    constexpr int kRounds = 2000;
    RoundCaller other;
    int earlier = 0;
    for (int k = 0; k < kRounds; ++k) {
        // In two rounds of four the call begins after the action is set,
        // in the other two it ends after; the handlers take turns.
        const bool begins = k % 4 < 2;
        const int which = k % 2;
        if (!begins) other.Start(kEnter);
        Set_Program_Action(SIGSEGV,
                           which == 0 ? reinterpret_cast<void*>(&Round_Handler<0>)
                                      : reinterpret_cast<void*>(&Round_Handler<1>),
                           0);
        if (begins) {
            other.Start(kCall);
        } else {
            other.Leave();
        }
        bool last = false;
        while (!last) {
            last = other.Done();
            g_reached = -1;
            if (sigsetjmp(g_round, 1) == 0) Write_Bad_Address();
            if (g_reached != which) ++earlier;
        }
    }
    if (earlier != 0) {
        Say((std::to_string(earlier) + " faults reached the handler set before").c_str());
        _exit(1);
    }
    _exit(0);
}

TEST_F(TrapProgramActionDeathTest, FaultRightAfterSettingAnActionReachesIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Fault_Right_After_Setting(), testing::ExitedWithCode(0), "");
}

// A crash reporter's handler that passes the signal on to the action it
// replaced: by calling that action's handler, or by putting the action
// back and returning so that the fault strikes again. It runs once.
enum class Chain { kCallsIt, kPutsItBack };
Chain g_chain = Chain::kCallsIt;
struct sigaction g_replaced;
volatile std::sig_atomic_t g_chained = 0;

// Passes sig on to the action replaced, the way chain says.
void Pass_On(const struct sigaction& replaced, Chain chain, int sig, siginfo_t* info, void* context)
{
    if (chain == Chain::kPutsItBack) {
        sigaction(sig, &replaced, nullptr);
        return;
    }
    if ((replaced.sa_flags & SA_SIGINFO) != 0) {
        replaced.sa_sigaction(sig, info, context);
    } else if (replaced.sa_handler == SIG_DFL) {
        signal(sig, SIG_DFL);
        raise(sig);
    } else if (replaced.sa_handler != SIG_IGN) {
        replaced.sa_handler(sig);
    }
}

void Chaining_Handler(int sig, siginfo_t* info, void* context)
{
    g_chained = g_chained + 1;
    if (g_chained > 1) {
        Say("the chaining handler ran again");
        _exit(7);
    }
    Say("chaining handler");
    Pass_On(g_replaced, g_chain, sig, info, context);
}

void Set_Chaining_Handler(void*)
{
    struct sigaction chaining;
    std::memset(&chaining, 0, sizeof chaining);
    chaining.sa_sigaction = &Chaining_Handler;
    chaining.sa_flags = SA_SIGINFO;
    sigemptyset(&chaining.sa_mask);
    sigaction(SIGSEGV, &chaining, &g_replaced);
}

// When the program sets its chaining handler, and what stands at the
// fault (which strikes outside any call, after one more guarded call).
enum class SetWhen { kDuringAnotherThreadsCall, kInItsOwnCallback, kBetweenCalls };
enum class AtTheFault { kAnotherThreadInsideACall, kNoCall };

struct ChainCase {
    SetWhen when;
    Chain chain;
    bool earlier_is_default;  // else the program's handler
    AtTheFault at_fault;
};

// Runs set (which sets a handler) when the case says.
void Set_When(SetWhen when, Callback set)
{
    switch (when) {
        case SetWhen::kDuringAnotherThreadsCall: {
            Sitter sitter;
            set(nullptr);
            sitter.Leave();
            break;
        }
        case SetWhen::kInItsOwnCallback: Public_With_Callback(set, nullptr); break;
        case SetWhen::kBetweenCalls: set(nullptr); break;
    }
}

// The fault outside any call at the end of a case.
[[noreturn]] void Fault_Outside_A_Call(AtTheFault at_fault)
{
    if (at_fault == AtTheFault::kAnotherThreadInsideACall) {
        const Sitter sitter;
        Write_Bad_Address();
    } else {
        Write_Bad_Address();
    }
    Say("returned from the fault");
    _exit(1);
}

void Fault_Through_A_Chaining_Handler(const ChainCase& c)
{
    Set_Program_Action(SIGSEGV, c.earlier_is_default ? reinterpret_cast<void*>(SIG_DFL) : Program_Handler_Address(), 0);
    g_chain = c.chain;
    Set_When(c.when, &Set_Chaining_Handler);
    // A guarded call meets the chaining handler, and traps its own fault.
    const nml_test::ErrorCapture capture;
    Require(Public_With_Callback(&Write_Bad_Address_Cb, nullptr) == 0, "the faulting call was not trapped");
    Require(g_chained == 0, "the chaining handler saw a trapped fault");
    Fault_Outside_A_Call(c.at_fault);
}

TEST_F(TrapProgramActionDeathTest, ChainingHandlerRunsOnceAndEndsInTheEarlierAction)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SetWhen when : {SetWhen::kDuringAnotherThreadsCall, SetWhen::kInItsOwnCallback, SetWhen::kBetweenCalls}) {
        for (const Chain chain : {Chain::kCallsIt, Chain::kPutsItBack}) {
            for (const bool earlier_is_default : {true, false}) {
                for (const AtTheFault at_fault : {AtTheFault::kAnotherThreadInsideACall, AtTheFault::kNoCall}) {
                    const ChainCase c{when, chain, earlier_is_default, at_fault};
                    SCOPED_TRACE(testing::Message() << "set " << static_cast<int>(when) << ", chain "
                                                    << static_cast<int>(chain) << ", earlier default "
                                                    << earlier_is_default << ", fault " << static_cast<int>(at_fault));
                    if (earlier_is_default) {
                        EXPECT_EXIT(Fault_Through_A_Chaining_Handler(c), testing::KilledBySignal(SIGSEGV),
                                    "chaining handler");
                    } else {
                        EXPECT_EXIT(Fault_Through_A_Chaining_Handler(c), testing::ExitedWithCode(3),
                                    "chaining handler.*program's handler");
                    }
                }
            }
        }
    }
}

// Chaining handlers stacked over one another, each set over the action
// that stands then (the library's during a call, the one before between
// calls), perhaps one-shot (SA_RESETHAND); a guarded call trapping its own
// fault after each. A fault outside any call then runs each once, the last
// set first, and ends in the action the program had before them.
constexpr int kStacked = 3;
struct sigaction g_stacked_replaced[kStacked];
volatile std::sig_atomic_t g_stacked_runs[kStacked] = {};
int g_stacked_set = 0;
int g_stacked_flags = 0;

template <int kIndex>
void Stacked_Handler(int sig, siginfo_t* info, void* context)
{
    static_assert(kIndex < kStacked);
    g_stacked_runs[kIndex] = g_stacked_runs[kIndex] + 1;
    if (g_stacked_runs[kIndex] > 1) {
        Say("a stacked handler ran again");
        _exit(7);
    }
    const char* const names[] = {"handler 0", "handler 1", "handler 2"};
    Say(names[kIndex]);
    Pass_On(g_stacked_replaced[kIndex], g_chain, sig, info, context);
}

constexpr Action_Function kStackedHandlers[kStacked] = {&Stacked_Handler<0>, &Stacked_Handler<1>,
                                                        &Stacked_Handler<2>};

void Set_Stacked_Handler(void*)
{
    struct sigaction handler;
    std::memset(&handler, 0, sizeof handler);
    handler.sa_sigaction = kStackedHandlers[g_stacked_set];
    handler.sa_flags = SA_SIGINFO | g_stacked_flags;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGSEGV, &handler, &g_stacked_replaced[g_stacked_set]);
    ++g_stacked_set;
}

struct StackedCase {
    std::vector<SetWhen> sets;
    Chain chain;
    int flags;
    bool earlier_is_default;
    AtTheFault at_fault;
};

void Fault_Through_Stacked_Handlers(const StackedCase& c)
{
    Set_Program_Action(SIGSEGV, c.earlier_is_default ? reinterpret_cast<void*>(SIG_DFL) : Program_Handler_Address(), 0);
    g_chain = c.chain;
    g_stacked_flags = c.flags;
    for (const SetWhen when : c.sets) {
        Set_When(when, &Set_Stacked_Handler);
        const nml_test::ErrorCapture capture;
        Require(Public_With_Callback(&Write_Bad_Address_Cb, nullptr) == 0, "the faulting call was not trapped");
        for (int i = 0; i < kStacked; ++i) Require(g_stacked_runs[i] == 0, "a handler saw a trapped fault");
    }
    Fault_Outside_A_Call(c.at_fault);
}

TEST_F(TrapProgramActionDeathTest, StackedChainingHandlersRunOnceEachAndEndInTheEarlierAction)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using S = SetWhen;
    const std::vector<std::vector<SetWhen>> orders = {
        {S::kDuringAnotherThreadsCall, S::kDuringAnotherThreadsCall},
        {S::kDuringAnotherThreadsCall, S::kBetweenCalls},
        {S::kBetweenCalls, S::kDuringAnotherThreadsCall},
        {S::kInItsOwnCallback, S::kDuringAnotherThreadsCall},
        {S::kDuringAnotherThreadsCall, S::kInItsOwnCallback, S::kDuringAnotherThreadsCall},
    };
    for (const auto& sets : orders) {
        for (const Chain chain : {Chain::kCallsIt, Chain::kPutsItBack}) {
            for (const int flags : {0, static_cast<int>(SA_RESETHAND)}) {
                for (const bool earlier_is_default : {true, false}) {
                    for (const AtTheFault at_fault : {AtTheFault::kAnotherThreadInsideACall, AtTheFault::kNoCall}) {
                        const StackedCase c{sets, chain, flags, earlier_is_default, at_fault};
                        testing::Message order;
                        for (const SetWhen when : sets) order << static_cast<int>(when) << ' ';
                        SCOPED_TRACE(testing::Message() << "set " << order << ", chain " << static_cast<int>(chain)
                                                        << ", one-shot " << (flags != 0) << ", earlier default "
                                                        << earlier_is_default << ", fault "
                                                        << static_cast<int>(at_fault));
                        const std::string runs = sets.size() == 3 ? "handler 2.*handler 1.*handler 0"
                                                                  : "handler 1.*handler 0";
                        if (earlier_is_default) {
                            EXPECT_EXIT(Fault_Through_Stacked_Handlers(c), testing::KilledBySignal(SIGSEGV), runs);
                        } else {
                            EXPECT_EXIT(Fault_Through_Stacked_Handlers(c), testing::ExitedWithCode(3),
                                        runs + ".*program's handler");
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
