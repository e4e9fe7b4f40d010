// The signal trap of guarded public functions: illegal instructions and
// access violations inside the work become TERMINAL errors and the call is
// abandoned at its entry frame.
#include <pthread.h>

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

struct TrapRec {
    struct sigaction saved[2];
    int depth;
};

int g_trap_flag = 1;
std::mutex g_trap_flag_lock;
int g_trap_once = 0;
int g_trap_key = 0;
volatile std::sig_atomic_t g_signal = 0;
pthread_t g_guard_thread;

void l_err_trap_free(void* cell) { std::free(cell); }
void l_err_trap_key_init() { nml_tsd_key_new(&g_trap_key, l_err_trap_free); }

TrapRec* Trap_Rec()
{
    return static_cast<TrapRec*>(
        nml::detail::Keyed_Cell(&g_trap_once, l_err_trap_key_init, &g_trap_key, sizeof(TrapRec)));
}

// Only records the signal and jumps: posting (files, heap, stdio) waits for
// the landing, since the fault may have struck inside any of them.
void l_err_on_signal(int sig)
{
    auto& c = nml::detail::Context();
    if (c.guard_depth >= 1 && pthread_equal(pthread_self(), g_guard_thread) != 0) {
        g_signal = sig;
        --c.guard_depth;
        siglongjmp(c.jumps[static_cast<std::size_t>(c.guard_depth)], 1);
    }
    // No jump point: let the default action end the process, since
    // returning would fault again at the same instruction.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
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

std::recursive_mutex& Library_Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

void Set_Signal_Trapping(int flag)
{
    std::lock_guard<std::mutex> lock(g_trap_flag_lock);
    if (g_trap_flag != flag) g_trap_flag = flag;
}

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

int nml_err_trap_enabled(void)
{
    std::lock_guard<std::mutex> lock(g_trap_flag_lock);
    return g_trap_flag;
}

// Handlers are installed by the outermost guard and restored when it ends;
// nested guards only count.
void nml_err_trap_signals(int on)
{
    TrapRec* trap = Trap_Rec();
    if (trap == nullptr) return;
    if (on != 0) {
        if (trap->depth == 0) {
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_handler = l_err_on_signal;
            action.sa_flags = SA_NODEFER;
            sigemptyset(&action.sa_mask);
            for (int i = 0; i < 2; ++i) sigaction(kTrapped[i], &action, &trap->saved[i]);
        }
        ++trap->depth;
        nml::detail::Context().signal_caught = 0;
    } else if (trap->depth > 0) {
        --trap->depth;
        if (trap->depth == 0) {
            for (int i = 0; i < 2; ++i) sigaction(kTrapped[i], &trap->saved[i], nullptr);
        }
    }
}

}  // extern "C"
