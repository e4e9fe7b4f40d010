// The program's actions behind the library's trap; see program_actions.h.
#include "numlib/core/program_actions.h"

#include <pthread.h>
#include <sched.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

namespace nml::detail {
namespace {

constexpr int kTrapped[] = {SIGILL, SIGSEGV};
constexpr int kTrappedCount = 2;

int Slot(int sig) { return sig == kTrapped[0] ? 0 : 1; }

// SA_NODEFER leaves the signal unblocked in the handler, so jumping out
// needs no saved mask and sigsetjmp(jump, 0) makes no system call.
constexpr int kOurFlags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;

// Our action's forms: one handler function each.
constexpr int kForms = 16;
using Handler = void (*)(int, siginfo_t*, void*);

template <int kForm>
void On_Signal(int sig, siginfo_t* info, void* context)
{
    l_err_on_signal(kForm, sig, info, context);
}

template <std::size_t... kForm>
constexpr std::array<Handler, sizeof...(kForm)> Form_Handlers(std::index_sequence<kForm...>)
{
    return {&On_Signal<static_cast<int>(kForm)>...};
}

constexpr std::array<Handler, kForms> kFormHandlers = Form_Handlers(std::make_index_sequence<kForms>{});

// Every change of an action is an exchange, so that one the program sets
// in between is seen, not lost; this many at most for one change.
constexpr int kExchanges = 8;

// Threads inside a guard.
std::mutex g_count_lock;
int g_guarded_threads = 0;

// For each trapped signal, the program's action each form of ours stands
// for, and which form stands now.
struct Form {
    struct sigaction stands_for;
    std::uint64_t put_in = 0;  // when it was last put in; 0: never
};

struct ProgramAction {
    std::array<Form, kForms> forms;
    int standing = -1;  // -1: ours is not put in
};

// Under g_saved_busy, a spin lock, since the handler reads them (and
// spends a one-shot action) too.
ProgramAction g_program[kTrappedCount];
std::uint64_t g_put_in = 0;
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
// siginfo or context.
struct Passing {
    int sig;
    const void* info;
    const void* context;
    const void* frame;
    const void* handler;
};
constexpr int kPassings = 8;
constinit thread_local Passing t_passing[kPassings] = {};
constinit thread_local int t_passing_count = 0;

bool Runs_Function(const struct sigaction& a)
{
    return (a.sa_flags & SA_SIGINFO) != 0 || (a.sa_handler != SIG_DFL && a.sa_handler != SIG_IGN);
}

const void* Handler_Of(const struct sigaction& a)
{
    return (a.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<const void*>(a.sa_sigaction)
                                          : reinterpret_cast<const void*>(a.sa_handler);
}

// The flag glibc adds to every action it puts in (its return trampoline),
// which the kernel hands back.
constexpr int kRestorer = 0x04000000;

// The bytes of a mask that hold the signals' bits, one bit each from the
// lowest byte on; the kernel hands back only these, the rest of a mask it
// fills is whatever was there.
constexpr std::size_t kMaskBytes = (NSIG - 1) / 8;
static_assert((NSIG - 1) % 8 == 0 && kMaskBytes <= sizeof(sigset_t));

// The same handler, flags and mask.
bool Same_Action(const struct sigaction& a, const struct sigaction& b)
{
    return ((a.sa_flags ^ b.sa_flags) & ~kRestorer) == 0 && Handler_Of(a) == Handler_Of(b) &&
           std::memcmp(&a.sa_mask, &b.sa_mask, kMaskBytes) == 0;
}

// The form of ours that a is, or -1.
int Form_Of(const struct sigaction& a)
{
    if ((a.sa_flags & SA_SIGINFO) == 0) return -1;
    for (int f = 0; f < kForms; ++f) {
        if (a.sa_sigaction == kFormHandlers[static_cast<std::size_t>(f)]) return f;
    }
    return -1;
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
    ours.sa_sigaction = kFormHandlers[static_cast<std::size_t>(form)];
    ours.sa_flags = kOurFlags;
    sigemptyset(&ours.sa_mask);
    return ours;
}

// A form of ours to stand for the program's action: one that stands for
// it already, else the one put in longest ago (never the one standing).
int Form_For(ProgramAction& p, const struct sigaction& action)
{
    int oldest = -1;
    for (int f = 0; f < kForms; ++f) {
        Form& form = p.forms[static_cast<std::size_t>(f)];
        if (form.put_in != 0 && Same_Action(form.stands_for, action)) return f;
        if (f != p.standing && (oldest < 0 || form.put_in < p.forms[static_cast<std::size_t>(oldest)].put_in)) {
            oldest = f;
        }
    }
    p.forms[static_cast<std::size_t>(oldest)].stands_for = action;
    return oldest;
}

// The form of ours for an action seen standing: its own form when it is
// a copy of ours, else one that stands for it.
int Form_For_Seen(ProgramAction& p, const struct sigaction& seen)
{
    const int g = Form_Of(seen);
    return g >= 0 ? g : Form_For(p, seen);
}

// The program's action that an action seen standing means: the one it
// stands for when it is a copy of ours, else itself.
struct sigaction Meaning(const ProgramAction& p, const struct sigaction& seen)
{
    const int g = Form_Of(seen);
    return g >= 0 ? p.forms[static_cast<std::size_t>(g)].stands_for : seen;
}

// True when an exchange took out the action expected: the same form of
// ours, or the same action of the program's.
bool Same_Kind(const struct sigaction& replaced, const struct sigaction& expected)
{
    const int g = Form_Of(expected);
    return g >= 0 ? Form_Of(replaced) == g : Same_Action(replaced, expected);
}

// Form f of ours stands now, for the program's action.
void Standing(ProgramAction& p, int f)
{
    p.standing = f;
    p.forms[static_cast<std::size_t>(f)].put_in = ++g_put_in;
}

// True when the handler of act already runs on this thread for the signal
// whose siginfo or context is given (a chain that came back to it); runs
// the program's handlers left by a jump are forgotten.
bool Runs_Already(int sig, const void* info, const void* context, const void* frame, const struct sigaction& act)
{
    const auto here = reinterpret_cast<std::uintptr_t>(frame);
    while (t_passing_count > 0 && here >= reinterpret_cast<std::uintptr_t>(t_passing[t_passing_count - 1].frame)) {
        --t_passing_count;
    }
    for (int i = 0; i < t_passing_count; ++i) {
        const Passing& p = t_passing[i];
        if (p.sig == sig && (p.info == info || p.context == context) && p.handler == Handler_Of(act)) return true;
    }
    return false;
}

void Begin_Passing(const Passing& p)
{
    if (t_passing_count == kPassings) {
        for (int i = 1; i < kPassings; ++i) t_passing[i - 1] = t_passing[i];
        --t_passing_count;
    }
    t_passing[t_passing_count++] = p;
}

// A one-shot action of the program is spent when a signal is delivered to
// it, not when a handler calls it as the action it replaced: the
// program's action becomes the default one.
void Spend_One_Shot(ProgramAction& p, int sig, int form, const struct sigaction& act)
{
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0) return;
    const struct sigaction dfl = Default_Action();
    if (Form_Of(now) == form) {
        if (p.standing >= 0) {
            const int f = Form_For(p, dfl);
            const struct sigaction ours = Our_Action(f);
            sigaction(sig, &ours, nullptr);
            Standing(p, f);
        } else {
            sigaction(sig, &dfl, nullptr);
        }
    } else if (p.standing < 0 && Same_Action(now, act)) {
        // Ours was taken out since the signal came: the one-shot action
        // stands for real and is spent there.
        sigaction(sig, &dfl, nullptr);
    }
}

}  // namespace

void Install_Trap()
{
    const std::lock_guard<std::mutex> count(g_count_lock);
    if (g_guarded_threads++ != 0) return;
    const SavedHold hold;
    for (int i = 0; i < kTrappedCount; ++i) {
        ProgramAction& p = g_program[i];
        // The action standing now, then ours for it in one exchange: ours
        // put in for an action seen earlier would meanwhile send a fault
        // to an action the program has replaced since.
        struct sigaction seen;
        if (sigaction(kTrapped[i], nullptr, &seen) != 0) continue;
        const int put = Form_For_Seen(p, seen);
        const struct sigaction ours = Our_Action(put);
        struct sigaction replaced;
        if (sigaction(kTrapped[i], &ours, &replaced) != 0) continue;
        Standing(p, put);
        // The program set an action between the look and the exchange: a
        // fault since then waits for this hold and is that action's, so
        // the form put in stands for it (a second exchange would leave the
        // faults meanwhile to the action seen).
        if (!Same_Kind(replaced, seen)) p.forms[static_cast<std::size_t>(put)].stands_for = Meaning(p, replaced);
    }
}

void Restore_Trap()
{
    const std::lock_guard<std::mutex> count(g_count_lock);
    if (g_guarded_threads == 0 || --g_guarded_threads != 0) return;
    const SavedHold hold;
    for (int i = 0; i < kTrappedCount; ++i) {
        ProgramAction& p = g_program[i];
        if (p.standing < 0) continue;
        p.standing = -1;
        // An action the program set over ours stays as it is; ours (or a
        // copy of ours the program put back) gives way to the action it
        // stands for, in one exchange that checks what it took out.
        struct sigaction seen;
        if (sigaction(kTrapped[i], nullptr, &seen) != 0 || Form_Of(seen) < 0) continue;
        struct sigaction expected = seen;
        for (int tries = 0; tries < kExchanges; ++tries) {
            const struct sigaction put = Meaning(p, seen);
            struct sigaction replaced;
            if (sigaction(kTrapped[i], &put, &replaced) != 0 || Same_Kind(replaced, expected)) break;
            // The program set an action between the look and the exchange,
            // which stays.
            expected = put;
            seen = replaced;
        }
    }
}

void Pass_To_Program(int form, int sig, siginfo_t* info, void* context)
{
    const char mark = 0;
    struct sigaction act;
    {
        const SavedHold hold;
        ProgramAction& p = g_program[Slot(sig)];
        act = p.forms[static_cast<std::size_t>(form)].stands_for;
        if (Runs_Function(act) && (act.sa_flags & SA_RESETHAND) != 0) Spend_One_Shot(p, sig, form, act);
    }
    if (Form_Of(act) >= 0 || (Runs_Function(act) && Runs_Already(sig, info, context, &mark, act))) {
        act = Default_Action();
    }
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
    Begin_Passing(Passing{sig, info, context, &mark, Handler_Of(act)});
    if ((act.sa_flags & SA_SIGINFO) != 0) {
        act.sa_sigaction(sig, info, context);
    } else {
        act.sa_handler(sig);
    }
    t_passing_count = depth;
}

}  // namespace nml::detail
