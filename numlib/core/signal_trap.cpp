// The signal trap of guarded public functions: illegal instructions and
// access violations inside the work become TERMINAL errors and the call is
// abandoned at its entry frame.
//
// Our handler stands only while some thread is inside a guarded call
// (program_actions.h). It jumps only into the guard of a call of the
// thread that faulted whose buffer is on the thread's cleanup chain and
// whose own work, or the caller's code it runs on the thread's own stack,
// holds the fault (call_frames.h): a fault outside any call, after the
// caller left a call, or on another stack than a suspended call's, goes to
// the program's own action.
#include <ucontext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "numlib/core/call_frames.h"
#include "numlib/core/entry_frame.h"
#include "numlib/core/error_context.h"
#include "numlib/core/program_actions.h"

namespace {

using nml::detail::ErrorContext;
using nml::detail::FrameRec;

std::atomic<int> g_trap_flag{1};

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

// The stack pointer of the interrupted code: the handler itself may run on
// an alternate stack.
const void* Interrupted_Stack(const void* context, const void* fallback)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    (void)fallback;
    return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    (void)fallback;
    return reinterpret_cast<const void*>(uc->uc_mcontext.sp);
#else
    // Right unless the handler runs on an alternate stack.
    (void)uc;
    return fallback;
#endif
}

// How many of this thread's calls may still run, seen from here (the
// innermost ones may have been left), and of those the one whose guard
// the fault goes to, or -1 (call_frames.h).
int Guard_To_Jump(ErrorContext& c, const void* here, int* live)
{
    const int on = nml::detail::Calls_On_Chain(c, nml::detail::Chain_Head(c));
    int n = c.frame_count;
    while (n > 0 && nml::detail::Known_Left(c, n - 1, on, here)) --n;
    *live = n;
    return nml::detail::Guard_For_Fault(c, n, on, here);
}

// After the jump into call k's guard: calls the caller had left before go
// as if they never ran; the calls inside this one that the jump left go
// too, their routines unwound into this call with their errors. This call
// holds the lock again (given up when the fault struck in the caller's
// code), its work arrays go, and the signal's errors are posted.
void Land(int k, std::size_t outer_blocks)
{
    ErrorContext& c = nml::detail::Context();
    nml::detail::Drop_Frames(c, c.live_at_signal, false);
    // The caller's arrays this call and those the jump left had rearranged.
    FrameRec& rec = c.frames[static_cast<std::size_t>(k)];
    std::array<ErrorContext::Rearranged, nml::detail::kRearranged> rearranged;
    const int first = rec.rearranged_mark;
    const int last = std::min(c.rearranged_count, nml::detail::kRearranged);
    for (int i = first; i < last; ++i) rearranged[static_cast<std::size_t>(i)] = c.rearranged[static_cast<std::size_t>(i)];
    nml::detail::Drop_Frames(c, k + 1, true);
    c.rearranged_count = first;
    // A jump from a handler on an alternate stack above the call empties
    // glibc's chain: this call, and those it runs in, are back on it.
    nml::detail::Set_Chain_Head(rec.cleanup);
    rec.lock_out = 0;
    nml::detail::Library_Set_Depth(rec.lock_depth + 1);
    // Those arrays go back as the caller gave them, the last first.
    for (int i = last; i-- > first;) {
        const ErrorContext::Rearranged& r = rearranged[static_cast<std::size_t>(i)];
        r.back(r.array, r.rows, r.cols);
    }
    nml::detail::Free_Work_From(c, outer_blocks);
    const int sig = c.signal;
    nml_err_param_int(1, sig);
    if (Signal_Code(sig) != 0) nml_err_post(NML_TERMINAL, Signal_Code(sig));
    nml_err_post(NML_TERMINAL, 102);
    nml::detail::Unwind_Routines(c, rec.names + 1);
    c.signal_caught = 1;
}

}  // namespace

namespace nml::detail {

// Only records the signal and jumps: posting (files, heap, stdio) waits for
// the landing, since the fault may have struck inside any of them. The
// context pointer is thread-local storage of the program itself, which a
// handler may read.
void l_err_on_signal(int form, int sig, siginfo_t* info, void* context)
{
    ErrorContext* c = t_context;
    if (c != nullptr) {
        int live = 0;
        const int k = Guard_To_Jump(*c, Interrupted_Stack(context, &sig), &live);
        if (k >= 0) {
            FrameRec& rec = c->frames[static_cast<std::size_t>(k)];
            rec.armed = false;
            c->live_at_signal = live;
            c->signal = sig;
            siglongjmp(c->jumps[static_cast<std::size_t>(rec.guard)], 1);
        }
    }
    Pass_To_Program(form, sig, info, context);
}

void Set_Signal_Trapping(int flag) { g_trap_flag.store(flag, std::memory_order_relaxed); }

void Free_Work_From(ErrorContext& c, std::size_t mark)
{
    for (std::size_t i = mark; i < c.work_blocks.size(); ++i) std::free(c.work_blocks[i]);
    if (mark < c.work_blocks.size()) c.work_blocks.resize(mark);
}

// Runs in the innermost recorded call, the one its entry frame has just
// made (one already guarded is an outer call: this one has no record). Of
// the locals only k, outer_blocks and jump live across the jump point, and
// none changes after it.
void Run_Guarded(void (*work)(void*), void* arg)
{
    const int k = Context().frame_count - 1;
    if (k < 0 || Context().frames[static_cast<std::size_t>(k)].guard >= 0 ||
        Context().guard_depth >= kJumpBuffers) {
        work(arg);
        return;
    }
    // Blocks of an outer guarded call stay with it.
    const std::size_t outer_blocks = Context().work_blocks.size();
    sigjmp_buf* jump = nullptr;
    {
        ErrorContext& c = Context();
        FrameRec& rec = c.frames[static_cast<std::size_t>(k)];
        rec.guard = c.guard_depth++;
        jump = &c.jumps[static_cast<std::size_t>(rec.guard)];
        nml_err_trap_signals(1);
        rec.trapped = true;
    }
    if (sigsetjmp(*jump, 0) == 0) {
        FrameRec& rec = Context().frames[static_cast<std::size_t>(k)];
        std::atomic_signal_fence(std::memory_order_seq_cst);
        rec.armed = true;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        work(arg);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        rec.armed = false;
    } else {
        Land(k, outer_blocks);
    }
    ErrorContext& c = Context();
    FrameRec& rec = c.frames[static_cast<std::size_t>(k)];
    c.guard_depth = rec.guard;
    rec.guard = -1;
    const int caught = c.signal_caught;
    rec.trapped = false;
    nml_err_trap_signals(0);
    c.signal_caught = caught;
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
        if (c.trap_depth++ == 0) nml::detail::Install_Trap();
        c.signal_caught = 0;
    } else if (c.trap_depth > 0) {
        if (--c.trap_depth == 0) nml::detail::Restore_Trap();
    }
}

}  // extern "C"
