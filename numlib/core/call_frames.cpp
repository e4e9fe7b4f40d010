// The records of the public calls in progress on a thread: made and
// removed by the entry frame, dropped when their caller has left them.
#include "numlib/core/call_frames.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// Below a stack whose guard is not known (the main thread's), the room an
// overflowing frame may reach.
constexpr std::uintptr_t kGuardUnknown = 64 * 1024;

// The main thread's stack is looked at this deep at most: a position
// farther below its top counts as another stack's.
constexpr std::uintptr_t kDeepestLook = 256u << 20;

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

void Nothing(void*) {}

void Push_Buffer(FrameScope& scope)
{
#if defined(__GLIBC__)
    _pthread_cleanup_push(&scope.cleanup, &Mark_Left, &scope);
#else
    (void)scope;
#endif
}

void Pop_Buffer(FrameScope& scope)
{
#if defined(__GLIBC__)
    _pthread_cleanup_pop(&scope.cleanup, 0);
#else
    (void)scope;
#endif
}

// The chain's head below the buffer the library keeps on it for a moment.
const void* Below_Pushing(const void* head, const void* pushing)
{
#if defined(__GLIBC__)
    if (head != nullptr && head == pushing) return static_cast<const _pthread_cleanup_buffer*>(head)->__prev;
#else
    (void)pushing;
#endif
    return head;
}

bool Below(const void* here, const void* top)
{
    return reinterpret_cast<std::uintptr_t>(here) < reinterpret_cast<std::uintptr_t>(top);
}

// True when p lies on the thread's alternate signal stack.
bool On_Alternate_Stack(std::uintptr_t p)
{
    stack_t alt;
    if (sigaltstack(nullptr, &alt) != 0 || (alt.ss_flags & SS_DISABLE) != 0) return false;
    return p - reinterpret_cast<std::uintptr_t>(alt.ss_sp) < alt.ss_size;
}

// True when every page from the one holding p up to high is mapped.
bool Mapped_Up_To(std::uintptr_t p, std::uintptr_t high, std::uintptr_t page)
{
    constexpr std::uintptr_t kPages = 64;
    unsigned char resident[kPages];
    for (std::uintptr_t a = p & ~(page - 1); a < high; a += kPages * page) {
        const std::uintptr_t bytes = high - a < kPages * page ? high - a : kPages * page;
        if (mincore(reinterpret_cast<void*>(a), bytes, resident) != 0) return false;
    }
    return true;
}

#if defined(__GLIBC__)
// How many buffers not of a call the walk down the chain passes at most:
// the C library nests a few, and a chain that a buffer freed unrun left
// pointing into memory used again must not hold the walk.
constexpr int kForeignBuffers = 32;

// How many of the thread's calls, the outermost first, lie up to the one
// whose buffer is buffer (0: none).
int Call_With_Buffer(const ErrorContext& c, const void* buffer)
{
    for (int k = c.frame_count; k > 0; --k) {
        if (c.frames[static_cast<std::size_t>(k - 1)].cleanup == buffer) return k;
    }
    return 0;
}

// The buffer below buffer on the chain, or NULL at the chain's end or
// where buffer cannot be read (misaligned, unmapped or without read
// access: a buffer left on the chain by a frame gone, unwound past without
// its pop or on a coroutine stack since freed, may hold anything). The
// kernel copies the link, so that a page a stack pool protected fails the
// copy rather than faulting here; where it may not (a filter forbids the
// call), a mapped page is read. Reads memory the address sanitizer may
// take for freed.
[[gnu::no_sanitize_address]] const void* Buffer_Below(const ErrorContext& c, const void* buffer)
{
    const auto a = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t end = a + sizeof(_pthread_cleanup_buffer);
    if (a == 0 || a % alignof(_pthread_cleanup_buffer) != 0 || end < a) return nullptr;
    const auto* link = &static_cast<const _pthread_cleanup_buffer*>(buffer)->__prev;
    _pthread_cleanup_buffer* below = nullptr;
    const int saved_errno = errno;
    iovec to{&below, sizeof below};
    iovec from{const_cast<_pthread_cleanup_buffer**>(link), sizeof below};
    const ssize_t copied = process_vm_readv(getpid(), &to, 1, &from, 1, 0);
    const bool refused = copied < 0 && errno != EFAULT;
    errno = saved_errno;
    if (copied == static_cast<ssize_t>(sizeof below)) return below;
    if (!refused || !Mapped_Up_To(a, end, c.page_size)) return nullptr;
    return *static_cast<_pthread_cleanup_buffer* const volatile*>(link);
}

// Calls_On_Chain where head is a buffer of the C library's own
// (pthread_once, std::call_once, a stdio stream's lock), which may lie
// above a call's: walks down to it.
[[gnu::noinline, gnu::cold]] int Call_Below_Foreign(const ErrorContext& c, const void* head)
{
    const void* buffer = head;
    for (int depth = 0; depth < kForeignBuffers && buffer != nullptr; ++depth) {
        buffer = Buffer_Below(c, buffer);
        const int found = buffer != nullptr ? Call_With_Buffer(c, buffer) : 0;
        if (found > 0) return found;
    }
    return 0;
}
#endif

// True when p lies on the thread's own stack (see call_frames.h).
// Async-signal-safe.
bool On_Thread_Stack(const ErrorContext& c, const void* p)
{
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    if (a - c.stack_low >= c.stack_high - c.stack_low) return false;
    if (c.stack_grows && (c.stack_high - a > kDeepestLook || !Mapped_Up_To(a, c.stack_high, c.page_size))) {
        return false;
    }
    return !On_Alternate_Stack(a);
}

// True while the entry frame of the call at index still holds its scope,
// for a call on the thread's own stack: once the thread has returned above
// it, later frames write over it. Reads a frame that may be gone, which the
// address sanitizer would take for a fault of ours.
[[gnu::no_sanitize_address]] bool Frame_Intact(const FrameRec& rec)
{
    return static_cast<const volatile FrameScope*>(rec.scope)->serial == rec.serial;
}

// How many of the calls are kept, seen from here (and running, for an
// entering call): the innermost ones known to be left go.
int Calls_Kept(const ErrorContext& c, const void* here, const void* head, const void* running = nullptr)
{
    const int on = Calls_On_Chain(c, head);
    int k = c.frame_count;
    while (k > 0 && Known_Left(c, k - 1, on, here, running)) --k;
    return k;
}

// Resuming suspended calls out of order: the call whose routine leaving is
// named returns while one recorded after it still runs.
[[noreturn]] void Out_Of_Order(ErrorContext& c, const char* leaving)
{
    nml_err_param_string(1, leaving);
    nml_err_param_string(2, c.Top().name);
    nml_err_post(NML_INTERNAL, 60001);
    Stop(NML_INTERNAL);
}

// Drops the calls recorded after index from, which the call at from - 1
// no longer runs inside: known left when their buffers ran or are off the
// chain; one still on it runs elsewhere.
void Drop_Finished_Inside(ErrorContext& c, int from, const char* leaving)
{
    if (from >= c.frame_count) return;
    const int on = Calls_On_Chain(c, Chain_Head(c));
    for (int i = from; i < c.frame_count; ++i) {
        if (!c.frames[static_cast<std::size_t>(i)].left && i < on) Out_Of_Order(c, leaving);
    }
    Drop_Frames(c, from, false);
}

}  // namespace

void Find_Thread_Stack(ErrorContext& c)
{
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) c.page_size = static_cast<std::uintptr_t>(page);
    c.stack_grows = getpid() == gettid();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* low = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0 && pthread_attr_getguardsize(&attr, &guard) == 0) {
        const std::uintptr_t below = guard != 0 ? guard : kGuardUnknown;
        const auto bottom = reinterpret_cast<std::uintptr_t>(low);
        c.stack_low = bottom > below ? bottom - below : 0;
        c.stack_high = bottom + size;
    }
    pthread_attr_destroy(&attr);
}

void* Chain_Head(ErrorContext& c)
{
#if defined(__GLIBC__)
    // A buffer that runs nothing should a jump pass it meanwhile.
    _pthread_cleanup_buffer probe;
    void* const was = c.pushing;
    c.pushing = &probe;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    _pthread_cleanup_push(&probe, &Nothing, nullptr);
    void* head = probe.__prev;
    _pthread_cleanup_pop(&probe, 0);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    c.pushing = was;
    return head;
#else
    (void)c;
    return nullptr;
#endif
}

void Set_Chain_Head(void* head)
{
#if defined(__GLIBC__)
    // Popping a buffer makes its predecessor the head.
    _pthread_cleanup_buffer top{};
    top.__prev = static_cast<_pthread_cleanup_buffer*>(head);
    _pthread_cleanup_pop(&top, 0);
#else
    (void)head;
#endif
}

int Calls_On_Chain(const ErrorContext& c, const void* head)
{
#if defined(__GLIBC__)
    head = Below_Pushing(head, c.pushing);
    const int k = Call_With_Buffer(c, head);
    if (k > 0 || head == nullptr || c.frame_count == 0) return k;
    return Call_Below_Foreign(c, head);
#else
    (void)head;
    return c.frame_count;
#endif
}

bool Known_Left(const ErrorContext& c, int index, int on, const void* here, const void* running)
{
    const FrameRec& rec = c.frames[static_cast<std::size_t>(index)];
    if (rec.left) return true;
    if (running != nullptr && !Below(rec.scope, running) && Below(rec.scope, here)) return true;
    if (index < on) return false;
    if (!On_Thread_Stack(c, rec.scope)) return false;
    if (!Frame_Intact(rec)) return true;
    return !Below(here, rec.top) && On_Thread_Stack(c, here);
}

int Guard_For_Fault(const ErrorContext& c, int live, int on, const void* here)
{
    int k = live - 1;
    const void* point = here;
    if (k >= 0 && c.frames[static_cast<std::size_t>(k)].caller_code == nullptr) {
        // Its own work runs, which never leaves its stack.
        if (k >= on) return -1;
        if (c.frames[static_cast<std::size_t>(k)].armed) return k;
        // A call without a jump point: the fault is one of the code that
        // made it.
        point = c.frames[static_cast<std::size_t>(k)].top;
        --k;
    }
    for (; k >= 0; --k) {
        const FrameRec& rec = c.frames[static_cast<std::size_t>(k)];
        if (k >= on || rec.caller_code == nullptr) return -1;
        if (!Below(point, rec.caller_code) || !On_Thread_Stack(c, rec.caller_code) || !On_Thread_Stack(c, point)) {
            return -1;
        }
        if (rec.armed) return k;
        point = rec.top;
    }
    return -1;
}

void Drop_Frames(ErrorContext& c, int from, bool keep_names)
{
    const int count = c.frame_count;
    if (from < 0 || from >= count) return;
    // Their buffers go from the chain where they are still on it (an
    // exception unwound them); glibc took off the others.
    const bool chained = Calls_On_Chain(c, Chain_Head(c)) > from;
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
    if (chained) Set_Chain_Head(first.cleanup_prev);
    if (!keep_names) {
        if (c.top > first.names) c.top = first.names;
        c.signal_caught = 0;
    }
    Free_Work_From(c, first.work_mark);
    if (c.rearranged_count > first.rearranged_mark) c.rearranged_count = first.rearranged_mark;
    Library_Set_Depth(first.lock_depth);
    for (; traps > 0; --traps) nml_err_trap_signals(0);
}

void Drop_Gone_Frames(ErrorContext& c, const void* here, const void* head)
{
    Drop_Frames(c, Calls_Kept(c, here, head), false);
}

void Frame_Enter(FrameScope& scope, const char* name, const void* top)
{
    const char running = 0;
    ErrorContext& c = Context();
    void* const pushing = c.pushing;
#if defined(__GLIBC__)
    c.pushing = &scope.cleanup;
    std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
    // The push tells the chain's head.
    Push_Buffer(scope);
#if defined(__GLIBC__)
    // Below an entry this one interrupts (a signal handler's call).
    const void* head = Below_Pushing(scope.cleanup.__prev, pushing);
#else
    const void* head = nullptr;
#endif
    const int kept = Calls_Kept(c, top, head, &running);
    if (kept < c.frame_count) {
        Pop_Buffer(scope);
        Drop_Frames(c, kept, false);
        Push_Buffer(scope);
    }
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
        rec.caller_code = nullptr;
        rec.guard = -1;
        rec.trapped = false;
        rec.armed = false;
        rec.work_mark = c.work_blocks.size();
        rec.rearranged_mark = c.rearranged_count;
        rec.serial = scope.serial = ++c.calls_made;
        scope.index = c.frame_count;
#if defined(__GLIBC__)
        rec.cleanup = &scope.cleanup;
        rec.cleanup_prev = scope.cleanup.__prev;
#endif
        std::atomic_signal_fence(std::memory_order_seq_cst);
        ++c.frame_count;
    } else {
        Pop_Buffer(scope);
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    c.pushing = pushing;
    nml_err_push_name(name);
}

void Frame_Leave(FrameScope& scope, const char* name)
{
    ErrorContext& c = Context();
    // Calls recorded inside this one were left by its callbacks.
    if (Still_Recorded(c, scope)) Drop_Finished_Inside(c, scope.index + 1, name);
    nml_err_pop_name(name);
    scope.left = true;
    if (Still_Recorded(c, scope)) {
        const FrameRec& rec = c.frames[static_cast<std::size_t>(scope.index)];
        c.frame_count = scope.index;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        Set_Chain_Head(rec.cleanup_prev);
        // The blocks it left are its results, the caller's now: a callback
        // leaving from the pop above had them freed with the call.
        if (c.work_blocks.size() > rec.work_mark) c.work_blocks.resize(rec.work_mark);
        c.rearranged_count = rec.rearranged_mark;
    }
    Library_Set_Depth(scope.lock_depth);
}

void Frame_Abandon(FrameScope& scope)
{
    ErrorContext& c = Context();
    if (Still_Recorded(c, scope)) {
        // Unwound by an exception: its buffer, unrun, is still on the
        // chain, under any the unwinding passed.
        const FrameRec& rec = c.frames[static_cast<std::size_t>(scope.index)];
        const bool unwound = !rec.left;
        void* const below = rec.cleanup_prev;
        Drop_Frames(c, scope.index, false);
        if (unwound) Set_Chain_Head(below);
    } else {
        Library_Set_Depth(scope.lock_depth);
    }
}

void Caller_Code_Begin(const void* here)
{
    ErrorContext& c = Context();
    // The innermost call is the one calling: only its callbacks leave
    // calls, and its entry dropped those left before.
    if (c.frame_count == 0) return;
    FrameRec& rec = c.frames[static_cast<std::size_t>(c.frame_count - 1)];
    if (rec.caller_code == nullptr) {
        rec.caller_names = c.top;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        rec.caller_code = here;
    }
    const int depth = Library_Depth();
    if (depth > 0 && rec.lock_out == 0) {
        rec.lock_out = depth;
        Library_Set_Depth(0);
    }
}

void Caller_Code_End(const void* here)
{
    ErrorContext& c = Context();
    // The call whose caller's code returns here runs; calls that code
    // started and did not finish were left.
    int k = c.frame_count;
    while (k > 0 && c.frames[static_cast<std::size_t>(k - 1)].caller_code != here) --k;
    if (k > 0) {
        const int names = c.frames[static_cast<std::size_t>(k - 1)].caller_names;
        Drop_Finished_Inside(c, k, c.stack[static_cast<std::size_t>(names)].name);
        FrameRec& rec = c.frames[static_cast<std::size_t>(k - 1)];
        rec.caller_code = nullptr;
        // Its buffer heads the chain again, wherever a jump left the chain
        // while it was suspended.
        Set_Chain_Head(rec.cleanup);
    } else {
        Drop_Gone_Frames(c, here, Chain_Head(c));
        if (c.frame_count == 0) return;
    }
    FrameRec& rec = c.frames[static_cast<std::size_t>(c.frame_count - 1)];
    if (rec.lock_out > 0) {
        Library_Set_Depth(rec.lock_out);
        rec.lock_out = 0;
    }
}

}  // namespace nml::detail
