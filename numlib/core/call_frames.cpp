// The records of the public calls in progress on a thread: made and
// removed by the entry frame, dropped when their caller has left them.
#include "numlib/core/call_frames.h"

#include <pthread.h>

#include <atomic>
#include <csignal>

#include "numlib/core/entry_frame.h"

#if defined(__GLIBC__)
// glibc's cleanup buffers of the thread, which its longjmp, siglongjmp and
// cancellation run for the frames they leave. Exported by glibc, no longer
// declared in its headers.
extern "C" void _pthread_cleanup_push(struct _pthread_cleanup_buffer* buffer, void (*routine)(void*), void* arg);
extern "C" void _pthread_cleanup_pop(struct _pthread_cleanup_buffer* buffer, int execute);
#endif

namespace nml::detail {
namespace {

// True while scope's record is still the one at its index.
bool Still_Recorded(const ErrorContext& c, const FrameScope& scope)
{
    return scope.index >= 0 && scope.index < c.frame_count &&
           c.frames[static_cast<std::size_t>(scope.index)].scope == &scope;
}

// The cleanup buffer of a call whose caller jumps out past it: may run
// inside a signal handler, so only marks the record.
void Mark_Left(void* arg)
{
    ErrorContext* c = t_context;
    const auto* scope = static_cast<const FrameScope*>(arg);
    if (c != nullptr && Still_Recorded(*c, *scope)) c->frames[static_cast<std::size_t>(scope->index)].left = true;
}

// Takes the call's buffer out of the thread's chain. Unless glibc ran it
// (a long jump or a cancellation past the call), the chain's head is this
// buffer or one of a call inside it that nobody took out.
void Unchain(void* prev)
{
#if defined(__GLIBC__)
    _pthread_cleanup_buffer head{};
    head.__prev = static_cast<_pthread_cleanup_buffer*>(prev);
    _pthread_cleanup_pop(&head, 0);
#else
    (void)prev;
#endif
}

// True while the thread runs on its alternate signal stack, where stack
// positions say nothing about the calls on its own stack.
bool On_Alternate_Stack()
{
    stack_t now;
    return sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_ONSTACK) != 0;
}

}  // namespace

void Drop_Frames(ErrorContext& c, int from, bool keep_names)
{
    const int count = c.frame_count;
    if (from < 0 || from >= count) return;
    // Out of the handler's sight before anything else changes.
    c.frame_count = from;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const FrameRec& first = c.frames[static_cast<std::size_t>(from)];
    int traps = 0;
    for (int i = count - 1; i >= from; --i) {
        FrameRec& rec = c.frames[static_cast<std::size_t>(i)];
        rec.armed = false;
        if (rec.trapped) ++traps;
        rec.trapped = false;
        if (rec.guard >= 0) c.guard_depth = rec.guard;
        rec.guard = -1;
    }
    if (!first.left) Unchain(first.cleanup_prev);
    if (!keep_names) {
        if (c.top > first.names) c.top = first.names;
        c.signal_caught = 0;
    }
    Free_Work_From(c, first.work_mark);
    Library_Set_Depth(first.lock_depth);
    for (; traps > 0; --traps) nml_err_trap_signals(0);
}

void Drop_Gone_Frames(ErrorContext& c, const void* here)
{
    int k = c.frame_count;
    bool by_position = false;
    while (k > 0 && !Frame_Lives(c.frames[static_cast<std::size_t>(k - 1)], here)) {
        by_position = by_position || !c.frames[static_cast<std::size_t>(k - 1)].left;
        --k;
    }
    // A call of the library from a signal handler on the alternate stack,
    // while the thread was inside a call: those calls still run.
    if (by_position && On_Alternate_Stack()) return;
    Drop_Frames(c, k, false);
}

void Frame_Enter(FrameScope& scope, const char* name, const void* top)
{
    ErrorContext& c = Context();
    Drop_Gone_Frames(c, top);
    scope.lock_depth = Library_Depth();
    Library_Enter();
    if (c.frame_count < kStackSize) {
        FrameRec& rec = c.frames[static_cast<std::size_t>(c.frame_count)];
        rec.scope = &scope;
        rec.top = top;
        rec.left = false;
        rec.names = c.top;
        rec.lock_depth = scope.lock_depth;
        rec.lock_out = 0;
        rec.guard = -1;
        rec.trapped = false;
        rec.armed = false;
        rec.work_mark = c.work_blocks.size();
        scope.index = c.frame_count;
#if defined(__GLIBC__)
        _pthread_cleanup_push(&scope.cleanup, &Mark_Left, &scope);
        rec.cleanup_prev = scope.cleanup.__prev;
#endif
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ++c.frame_count;
    }
    nml_err_push_name(name);
}

void Frame_Leave(FrameScope& scope, const char* name)
{
    ErrorContext& c = Context();
    // Calls still recorded inside this one were left by its callbacks.
    if (Still_Recorded(c, scope)) Drop_Frames(c, scope.index + 1, false);
    nml_err_pop_name(name);
    scope.left = true;
    if (Still_Recorded(c, scope)) {
        c.frame_count = scope.index;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        Unchain(c.frames[static_cast<std::size_t>(scope.index)].cleanup_prev);
    }
    Library_Set_Depth(scope.lock_depth);
}

void Frame_Abandon(FrameScope& scope)
{
    ErrorContext& c = Context();
    if (Still_Recorded(c, scope)) {
        Drop_Frames(c, scope.index, false);
    } else {
        Library_Set_Depth(scope.lock_depth);
    }
}

void Caller_Code_Begin(const void* here)
{
    ErrorContext& c = Context();
    Drop_Gone_Frames(c, here);
    if (c.frame_count == 0) return;
    FrameRec& rec = c.frames[static_cast<std::size_t>(c.frame_count - 1)];
    const int depth = Library_Depth();
    if (depth > 0 && rec.lock_out == 0) {
        rec.lock_out = depth;
        Library_Set_Depth(0);
    }
}

void Caller_Code_End(const void* here)
{
    ErrorContext& c = Context();
    // Calls the caller's code started and did not finish were left.
    Drop_Gone_Frames(c, here);
    if (c.frame_count == 0) return;
    FrameRec& rec = c.frames[static_cast<std::size_t>(c.frame_count - 1)];
    if (rec.lock_out > 0) {
        Library_Set_Depth(rec.lock_out);
        rec.lock_out = 0;
    }
}

}  // namespace nml::detail
