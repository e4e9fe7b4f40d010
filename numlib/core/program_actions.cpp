// The program's actions behind the library's trap; see program_actions.h.
#include "numlib/core/program_actions.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace nml::detail {
namespace {

constexpr int kTrapped[] = {SIGILL, SIGSEGV};
constexpr int kTrappedCount = 2;

int Slot(int sig) { return sig == kTrapped[0] ? 0 : 1; }

// Threads inside a guard.
std::mutex g_count_lock;
int g_guarded_threads = 0;

// The program's actions ours stand in for, and whether ours were put in
// and not yet taken out: under g_saved_busy, a spin lock, since the
// handler reads them (and resets a one-shot action) too.
struct sigaction g_saved[kTrappedCount];
bool g_standing = false;
std::atomic<bool> g_saved_busy{false};
constinit thread_local bool t_saved_holder = false;

// Holds the spin lock; inside a signal that struck this thread while it
// held the lock, goes on without it (the other holder is suspended here).
class SavedHold {
 public:
    SavedHold() : taken_(!t_saved_holder)
    {
        if (!taken_) return;
        while (g_saved_busy.exchange(true, std::memory_order_acquire)) sched_yield();
        t_saved_holder = true;
    }
    ~SavedHold()
    {
        if (!taken_) return;
        t_saved_holder = false;
        g_saved_busy.store(false, std::memory_order_release);
    }
    SavedHold(const SavedHold&) = delete;
    SavedHold& operator=(const SavedHold&) = delete;

 private:
    bool taken_;
};

bool Is_Ours(const struct sigaction& a)
{
    return (a.sa_flags & SA_SIGINFO) != 0 && a.sa_sigaction == &l_err_on_signal;
}

bool Runs_Function(const struct sigaction& a)
{
    return (a.sa_flags & SA_SIGINFO) != 0 || (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN);
}

bool Same_Action(const struct sigaction& a, const struct sigaction& b)
{
    return a.sa_flags == b.sa_flags && ((a.sa_flags & SA_SIGINFO) != 0 ? a.sa_sigaction == b.sa_sigaction
                                                                        : a.sa_handler == b.sa_handler);
}

struct sigaction Default_Action()
{
    struct sigaction a;
    std::memset(&a, 0, sizeof a);
    a.sa_handler = SIG_DFL;
    sigemptyset(&a.sa_mask);
    return a;
}

}  // namespace

// SA_NODEFER leaves the signal unblocked in the handler, so jumping out
// needs no saved mask and sigsetjmp(jump, 0) makes no system call.
void Install_Trap()
{
    const std::lock_guard<std::mutex> count(g_count_lock);
    if (g_guarded_threads++ != 0) return;
    struct sigaction ours;
    std::memset(&ours, 0, sizeof ours);
    ours.sa_sigaction = &l_err_on_signal;
    ours.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    const SavedHold hold;
    for (int i = 0; i < kTrappedCount; ++i) {
        struct sigaction old;
        // Ours again when the program put back what it met during a call:
        // it stands for the action kept then.
        if (sigaction(kTrapped[i], &ours, &old) == 0 && !Is_Ours(old)) g_saved[i] = old;
    }
    g_standing = true;
}

void Restore_Trap()
{
    const std::lock_guard<std::mutex> count(g_count_lock);
    if (g_guarded_threads == 0 || --g_guarded_threads != 0) return;
    const SavedHold hold;
    g_standing = false;
    for (int i = 0; i < kTrappedCount; ++i) {
        // One exchange in the usual case; an action the program set
        // meanwhile goes back at once.
        struct sigaction now;
        if (sigaction(kTrapped[i], &g_saved[i], &now) == 0 && !Is_Ours(now)) sigaction(kTrapped[i], &now, nullptr);
    }
}

void Pass_To_Program(int sig, siginfo_t* info, void* context)
{
    struct sigaction act;
    {
        const SavedHold hold;
        struct sigaction& saved = g_saved[Slot(sig)];
        act = saved;
        if (Runs_Function(act) && (act.sa_flags & SA_RESETHAND) != 0) {
            saved = Default_Action();
            // Ours taken out since this signal came: the one-shot action
            // stands for real and is reset there.
            struct sigaction now;
            if (!g_standing && sigaction(sig, nullptr, &now) == 0 && Same_Action(now, act)) {
                sigaction(sig, &saved, nullptr);
            }
        }
    }
    if (Is_Ours(act)) act = Default_Action();
    if (!Runs_Function(act)) {
        // A signal sent to an ignoring program is dropped; a fault it
        // ignores ends the process, as the default action does.
        const bool sent = info != nullptr && info->si_code <= 0;
        if (act.sa_handler == SIG_IGN && sent) return;
        const struct sigaction dfl = Default_Action();
        sigaction(sig, &dfl, nullptr);
        raise(sig);
        return;
    }
    // The program's mask for its handler; returning from ours restores the
    // mask of the interrupted code.
    sigset_t mask = act.sa_mask;
    if ((act.sa_flags & SA_NODEFER) == 0) sigaddset(&mask, sig);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    if ((act.sa_flags & SA_SIGINFO) != 0) {
        act.sa_sigaction(sig, info, context);
    } else {
        act.sa_handler(sig);
    }
}

}  // namespace nml::detail
