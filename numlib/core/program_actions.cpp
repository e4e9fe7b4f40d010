// The program's actions behind the library's trap; see program_actions.h.
#include "numlib/core/program_actions.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace nml::detail {
namespace {

constexpr int kTrapped[] = {SIGILL, SIGSEGV};
constexpr int kTrappedCount = 2;

int Slot(int sig) { return sig == kTrapped[0] ? 0 : 1; }

// SA_NODEFER leaves the signal unblocked in the handler, so jumping out
// needs no saved mask and sigsetjmp(jump, 0) makes no system call. Our
// action comes in two forms, told apart by a flag without meaning for
// these signals: a program's handler set over one form is replaced by the
// other, so that the program's copy of the form it replaced, put back, is
// told from ours.
constexpr int kOurFlags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
constexpr int kOtherForm = SA_NOCLDSTOP;

int Form(int flags) { return flags & kOtherForm; }

// Threads inside a guard.
std::mutex g_count_lock;
int g_guarded_threads = 0;

// For each trapped signal, the program's action (what a signal outside any
// live guard gets). Set over ours (over), it is a handler that may pass a
// signal on to the action it replaced, ours of form over_form, which stood
// for under: a copy of that put back by the program stands for under too.
struct ProgramAction {
    struct sigaction action;
    bool over = false;
    int over_form = 0;
    struct sigaction under;
    int form = 0;  // of ours while it stands
};

// Under g_saved_busy, a spin lock, since the handler reads them (and
// resets a one-shot action) too; g_standing: ours was put in and not yet
// taken out.
ProgramAction g_program[kTrappedCount];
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

// The program's handlers this thread runs for signals that reached ours,
// innermost last: a handler that passes its signal on to the action it
// replaced may call ours, deeper on the stack, with the signal and its
// siginfo or context. over: the handler was set over ours.
struct Passing {
    int sig;
    const void* info;
    const void* context;
    const void* frame;
    bool over;
};
constexpr int kPassings = 4;
constinit thread_local Passing t_passing[kPassings] = {};
constinit thread_local int t_passing_count = 0;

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

struct sigaction Our_Action(int form)
{
    struct sigaction ours;
    std::memset(&ours, 0, sizeof ours);
    ours.sa_sigaction = &l_err_on_signal;
    ours.sa_flags = kOurFlags | form;
    sigemptyset(&ours.sa_mask);
    return ours;
}

// True when this run of ours is a call from the program's handler that
// the innermost run of Pass_To_Program on this thread is running for the
// same signal; runs the program's handler left by a jump are forgotten.
bool Passed_On(int sig, const void* info, const void* context, const void* frame)
{
    const auto here = reinterpret_cast<std::uintptr_t>(frame);
    while (t_passing_count > 0 && here >= reinterpret_cast<std::uintptr_t>(t_passing[t_passing_count - 1].frame)) {
        --t_passing_count;
    }
    if (t_passing_count == 0) return false;
    const Passing& p = t_passing[t_passing_count - 1];
    return p.sig == sig && (p.info == info || p.context == context);
}

void Begin_Passing(const Passing& p)
{
    if (t_passing_count == kPassings) {
        for (int i = 1; i < kPassings; ++i) t_passing[i - 1] = t_passing[i];
        --t_passing_count;
    }
    t_passing[t_passing_count++] = p;
}

// Of the program's action p, the one a signal sig that reached ours gets
// (passed_on: from the program's handler we ran); NULL for the default
// action. *over: that action was set over ours.
struct sigaction* Action_For(ProgramAction& p, int sig, bool passed_on, bool* over)
{
    *over = false;
    if (passed_on) {
        // The program's handler we ran passes the signal on to the action
        // it replaced: ours, standing for under when it was set over ours;
        // otherwise the chain ends in the default action.
        return t_passing[t_passing_count - 1].over ? &p.under : nullptr;
    }
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0) now = Our_Action(p.form);
    if (!Is_Ours(now)) {
        // A handler the program set calls ours: the action it replaced.
        if (!Same_Action(now, p.action)) {
            *over = p.over;
            return &p.action;
        }
        return p.over ? &p.under : nullptr;
    }
    if ((!g_standing || Form(now.sa_flags) != p.form) && p.over && Form(now.sa_flags) == p.over_form) {
        // The program put back the ours that its handler replaced.
        return &p.under;
    }
    *over = p.over;
    return &p.action;
}

}  // namespace

void Install_Trap()
{
    const std::lock_guard<std::mutex> count(g_count_lock);
    if (g_guarded_threads++ != 0) return;
    const SavedHold hold;
    for (int i = 0; i < kTrappedCount; ++i) {
        ProgramAction& p = g_program[i];
        const int form = p.over && p.over_form == 0 ? kOtherForm : 0;
        const struct sigaction ours = Our_Action(form);
        struct sigaction old;
        if (sigaction(kTrapped[i], &ours, &old) != 0) continue;
        p.form = form;
        if (Is_Ours(old)) {
            // Ours put back by the program: it stands for the action it
            // stood for when the program met it.
            if (p.over && Form(old.sa_flags) == p.over_form) {
                p.action = p.under;
                p.over = false;
            }
        } else if (!p.over || !Same_Action(old, p.action)) {
            p.action = old;
            p.over = false;
        }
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
        ProgramAction& p = g_program[i];
        // One exchange in the usual case.
        struct sigaction now;
        if (sigaction(kTrapped[i], &p.action, &now) != 0) continue;
        if (!Is_Ours(now)) {
            // Set by the program meanwhile, over ours: it stays.
            sigaction(kTrapped[i], &now, nullptr);
            p.under = p.action;
            p.over = true;
            p.over_form = p.form;
            p.action = now;
        } else if (Form(now.sa_flags) != p.form && p.over && Form(now.sa_flags) == p.over_form) {
            // The program put back the ours its handler replaced.
            sigaction(kTrapped[i], &p.under, nullptr);
            p.action = p.under;
            p.over = false;
        }
    }
}

void Pass_To_Program(int sig, siginfo_t* info, void* context)
{
    const char mark = 0;
    const bool passed_on = Passed_On(sig, info, context, &mark);
    struct sigaction act;
    bool over = false;
    {
        const SavedHold hold;
        ProgramAction& p = g_program[Slot(sig)];
        struct sigaction* chosen = Action_For(p, sig, passed_on, &over);
        act = chosen != nullptr ? *chosen : Default_Action();
        if (chosen != nullptr && Runs_Function(act) && (act.sa_flags & SA_RESETHAND) != 0) {
            *chosen = Default_Action();
            if (chosen == &p.action) p.over = false;
            // Ours taken out since this signal came: the one-shot action
            // stands for real and is reset there.
            struct sigaction now;
            if (!g_standing && sigaction(sig, nullptr, &now) == 0 && Same_Action(now, act)) {
                sigaction(sig, chosen, nullptr);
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
    const int depth = t_passing_count < kPassings ? t_passing_count : kPassings - 1;
    Begin_Passing(Passing{sig, info, context, &mark, over});
    if ((act.sa_flags & SA_SIGINFO) != 0) {
        act.sa_sigaction(sig, info, context);
    } else {
        act.sa_handler(sig);
    }
    t_passing_count = depth;
}

}  // namespace nml::detail
