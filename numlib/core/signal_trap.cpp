// The signal trap of guarded public functions: illegal instructions and
// access violations inside the work become TERMINAL errors and the call is
// abandoned at its entry frame.
//
// Our handlers stand only while some thread is inside a guarded call: the
// first thread to enter puts them in and keeps the caller's actions, the
// last to leave puts the caller's actions back. Between calls a program's
// own handlers (set before or after its first library call) see its
// faults. A signal that strikes a thread outside a guard while another
// thread is inside one is handed to the caller's action.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "numlib/core/entry_frame.h"
#include "numlib/core/error_context.h"

namespace {

constexpr int kTrapped[] = {SIGILL, SIGSEGV};
constexpr int kTrappedCount = 2;

std::atomic<int> g_trap_flag{1};

// Threads inside a guard, and the caller's actions kept while ours stand.
std::mutex g_install_lock;
int g_guarded_threads = 0;
struct sigaction g_saved[kTrappedCount];

int Slot(int sig) { return sig == kTrapped[0] ? 0 : 1; }

// A signal outside any guard of this thread: what the caller's action does.
void Pass_On(int sig, siginfo_t* info, void* context)
{
    const struct sigaction old = g_saved[Slot(sig)];
    const bool is_function =
        (old.sa_flags & SA_SIGINFO) != 0 || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
    if (!is_function) {
        // Default or ignored: deliver it again under that action. A fault
        // that returns here strikes again and the kernel ends the process.
        sigaction(sig, &old, nullptr);
        std::raise(sig);
        return;
    }
    if ((old.sa_flags & SA_SIGINFO) != 0) {
        old.sa_sigaction(sig, info, context);
    } else {
        old.sa_handler(sig);
    }
}

// Only records the signal and jumps: posting (files, heap, stdio) waits for
// the landing, since the fault may have struck inside any of them. The
// context pointer is thread-local storage of the program itself, which a
// handler may read.
void l_err_on_signal(int sig, siginfo_t* info, void* context)
{
    nml::detail::ErrorContext* c = nml::detail::t_context;
    if (c != nullptr && c->guard_depth >= 1) {
        c->signal = sig;
        --c->guard_depth;
        siglongjmp(c->jumps[static_cast<std::size_t>(c->guard_depth)], 1);
    }
    Pass_On(sig, info, context);
}

// SA_NODEFER leaves the signal unblocked in the handler, so jumping out
// needs no saved mask and sigsetjmp(jump, 0) makes no system call.
void Install()
{
    const std::lock_guard<std::mutex> lock(g_install_lock);
    if (g_guarded_threads++ != 0) return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = l_err_on_signal;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kTrappedCount; ++i) sigaction(kTrapped[i], &action, &g_saved[i]);
}

void Restore()
{
    const std::lock_guard<std::mutex> lock(g_install_lock);
    if (g_guarded_threads == 0 || --g_guarded_threads != 0) return;
    for (int i = 0; i < kTrappedCount; ++i) sigaction(kTrapped[i], &g_saved[i], nullptr);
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

// Context() again after the jump point: a local that lives across
// sigsetjmp may be clobbered by the jump back.
void Run_Guarded(void (*work)(void*), void* arg)
{
    if (Context().guard_depth >= kJumpBuffers) {
        work(arg);
        return;
    }
    // Blocks of an outer guarded call stay with it.
    const volatile std::size_t outer_blocks = Context().work_blocks.size();
    sigjmp_buf& jump = Context().jumps[static_cast<std::size_t>(Context().guard_depth)];
    ++Context().guard_depth;
    if (sigsetjmp(jump, 0) == 0) {
        nml_err_trap_signals(1);
        work(arg);
        --Context().guard_depth;
    } else {
        // The handler lowered the depth. Unwinding the interrupted routines
        // happens at the pop of this entry; their work arrays go now.
        ErrorContext& c = Context();
        for (std::size_t i = outer_blocks; i < c.work_blocks.size(); ++i) std::free(c.work_blocks[i]);
        c.signal_caught = 1;
        const int sig = c.signal;
        nml_err_param_int(1, sig);
        if (Signal_Code(sig) != 0) nml_err_post(NML_TERMINAL, Signal_Code(sig));
        nml_err_post(NML_TERMINAL, 102);
    }
    ErrorContext& c = Context();
    const int caught = c.signal_caught;
    nml_err_trap_signals(0);
    c.signal_caught = caught;
    // Blocks a finished call did not free are its results: the caller's.
    c.work_blocks.resize(outer_blocks);
}

}  // namespace nml::detail

extern "C" {

int nml_err_trap_enabled(void) { return g_trap_flag.load(std::memory_order_relaxed); }

// Guards nest: the outermost one of a thread makes sure the handlers stand
// while it runs, the ones inside it only count.
void nml_err_trap_signals(int on)
{
    nml::detail::ErrorContext& c = nml::detail::Context();
    if (on != 0) {
        if (c.trap_depth++ == 0) Install();
        c.signal_caught = 0;
    } else if (c.trap_depth > 0) {
        if (--c.trap_depth == 0) Restore();
    }
}

}  // extern "C"
