// The signal trap of guarded public functions: illegal instructions and
// access violations inside the work become TERMINAL errors and the call is
// abandoned at its entry frame.
//
// The handlers go in once per process, at the first guard, and stay: two
// system calls per guarded call would cost far more than most publics'
// work. Outside a guard the handler hands the signal on to the action that
// was in force before ours, so programs behave as without the library.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "numlib/core/entry_frame.h"
#include "numlib/core/error_context.h"
#include "numlib/core/keyed_cell.h"
#include "numlib/core/nml_storage.h"

namespace {

constexpr int kTrapped[] = {SIGILL, SIGSEGV};
constexpr int kTrappedCount = 2;

struct TrapRec {
    int depth;
};

std::atomic<int> g_trap_flag{1};
int g_trap_once = 0;
int g_trap_key = 0;
std::atomic<TrapRec*> g_trap{nullptr};
volatile std::sig_atomic_t g_signal = 0;
pthread_t g_guard_thread;

// The actions in force before ours, for the signals our handler passes on.
struct sigaction g_saved[kTrappedCount];
std::atomic<int> g_installed{0};
std::mutex g_install_lock;

void l_err_trap_free(void* cell) { std::free(cell); }
void l_err_trap_key_init() { nml_tsd_key_new(&g_trap_key, l_err_trap_free); }

TrapRec* Trap_Rec()
{
    TrapRec* trap = g_trap.load(std::memory_order_acquire);
    if (trap != nullptr) return trap;
    trap = static_cast<TrapRec*>(
        nml::detail::Keyed_Cell(&g_trap_once, l_err_trap_key_init, &g_trap_key, sizeof(TrapRec)));
    g_trap.store(trap, std::memory_order_release);
    return trap;
}

void l_err_on_signal(int sig, siginfo_t* info, void* context);

// Puts the earlier actions back; the next guard installs ours again.
void Uninstall()
{
    for (int i = 0; i < kTrappedCount; ++i) sigaction(kTrapped[i], &g_saved[i], nullptr);
    g_installed.store(0, std::memory_order_release);
}

// A signal outside any guard of this thread: what the earlier action does.
void Pass_On(int sig, siginfo_t* info, void* context)
{
    const struct sigaction& old = g_saved[sig == kTrapped[0] ? 0 : 1];
    const bool is_function =
        (old.sa_flags & SA_SIGINFO) != 0 || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
    if (!is_function) {
        // Default or ignored: deliver it again under that action. A fault
        // that returns here strikes again and the kernel ends the process.
        Uninstall();
        std::raise(sig);
        return;
    }
    if ((old.sa_flags & SA_RESETHAND) != 0) {
        struct sigaction reset;
        std::memset(&reset, 0, sizeof reset);
        reset.sa_handler = SIG_DFL;
        sigaction(sig, &reset, nullptr);
        g_installed.store(0, std::memory_order_release);
    }
    if ((old.sa_flags & SA_SIGINFO) != 0) {
        old.sa_sigaction(sig, info, context);
    } else {
        old.sa_handler(sig);
    }
}

// Only records the signal and jumps: posting (files, heap, stdio) waits for
// the landing, since the fault may have struck inside any of them.
void l_err_on_signal(int sig, siginfo_t* info, void* context)
{
    auto& c = nml::detail::Context();
    if (c.guard_depth >= 1 && pthread_equal(pthread_self(), g_guard_thread) != 0) {
        g_signal = sig;
        --c.guard_depth;
        siglongjmp(c.jumps[static_cast<std::size_t>(c.guard_depth)], 1);
    }
    Pass_On(sig, info, context);
}

// SA_NODEFER leaves the signal unblocked in the handler, so jumping out
// needs no saved mask and sigsetjmp(jump, 0) makes no system call.
void Install()
{
    if (g_installed.load(std::memory_order_acquire) != 0) return;
    std::lock_guard<std::mutex> lock(g_install_lock);
    if (g_installed.load(std::memory_order_relaxed) != 0) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = l_err_on_signal;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kTrappedCount; ++i) {
        struct sigaction old;
        sigaction(kTrapped[i], &action, &old);
        // Ours may still stand for one signal after a reset of the other.
        if ((old.sa_flags & SA_SIGINFO) != 0 && old.sa_sigaction == l_err_on_signal) continue;
        g_saved[i] = old;
    }
    g_installed.store(1, std::memory_order_release);
}

int Signal_Code(int sig)
{
    switch (sig) {
        case SIGINT: return 502;
        case SIGILL: return 504;
        case SIGABRT: return 506;
        case SIGFPE: return 508;
        case SIGSEGV: return 511;
        default: return 0;
    }
}

}  // namespace

namespace nml::detail {

void Set_Signal_Trapping(int flag) { g_trap_flag.store(flag, std::memory_order_relaxed); }

void Run_Guarded(void (*work)(void*), void* arg)
{
    ErrorContext& c = Context();
    if (c.guard_depth >= kJumpBuffers) {
        work(arg);
        return;
    }
    sigjmp_buf& jump = c.jumps[static_cast<std::size_t>(c.guard_depth)];
    g_guard_thread = pthread_self();
    ++c.guard_depth;
    if (sigsetjmp(jump, 0) == 0) {
        nml_err_trap_signals(1);
        work(arg);
        --c.guard_depth;
    } else {
        // The handler lowered the depth. Unwinding the interrupted routines
        // happens at the pop of this entry.
        c.signal_caught = 1;
        const int sig = g_signal;
        nml_err_param_int(1, sig);
        if (Signal_Code(sig) != 0) nml_err_post(NML_TERMINAL, Signal_Code(sig));
        nml_err_post(NML_TERMINAL, 102);
    }
    const int caught = c.signal_caught;
    nml_err_trap_signals(0);
    c.signal_caught = caught;
}

}  // namespace nml::detail

extern "C" {

int nml_err_trap_enabled(void) { return g_trap_flag.load(std::memory_order_relaxed); }

// Every guard makes sure the handlers are in (one atomic load once they
// are) and counts its depth.
void nml_err_trap_signals(int on)
{
    TrapRec* trap = Trap_Rec();
    if (trap == nullptr) return;
    if (on != 0) {
        Install();
        ++trap->depth;
        nml::detail::Context().signal_caught = 0;
    } else if (trap->depth > 0) {
        --trap->depth;
    }
}

}  // extern "C"
