// The public calls in progress on a thread, and how a call its caller left
// without returning is found gone.
//
// A caller may leave a call from a callback: a long jump back to the
// program, a C++ exception, the cancellation of its thread. Exceptions and
// cancellation unwind the entry frame, whose destructor drops the call. A
// long jump runs no destructor, but each call registers a glibc cleanup
// buffer (it marks its record left: it may run inside a signal handler, so
// that is all it does), and glibc's longjmp and siglongjmp walk the
// thread's chain of buffers from its head: they run those in the frames
// they leave, stop at the first one above the jump's target, and, when a
// buffer to run lies below the frame the jump starts from (a handler on an
// alternate stack above the call), empty the whole chain without running
// anything. A call may also be suspended on another stack and resumed
// later (a coroutine whose callback swaps to the thread's main stack).
//
// The rule: a call is dropped only when it is known to be left, that is
// when its buffer ran, it was unwound, its thread ended, or its buffer is
// no longer on the thread's chain (whose head is the predecessor a new
// push records; the C library pushes buffers of its own above a call's,
// in pthread_once and stdio's stream locks, so the chain is walked down)
// and it is known gone. A buffer still on the chain means
// no jump glibc saw left the call, so such a call is never dropped,
// wherever the thread now runs, unless the frames of a call entering now
// lie over its entry frame (its stack used again). Off the chain and
// unrun, the call was passed by a jump from above that emptied the chain,
// which may have landed inside it (in its callback) or outside: there,
// and only for a call on the thread's own stack, it is gone when the
// thread now runs on that stack at or above the call's top (the caller's
// stack pointer at the call; the stack grows down), or when its entry
// frame was written over since; a call on another stack is never dropped
// by position. The thread's own stack is the range glibc gives for it,
// without the thread's alternate signal stack; the main thread's range is
// the room its stack may grow into, where other mappings (a coroutine's
// stack) may lie, so there a position counts only when every page from it
// up to the stack's top is mapped: the main stack is one mapping. A
// coroutine stack carved out of the thread's own stack (a local array)
// counts as part of it. Where the caller's code returns to a call
// (nml_err_user_code "OFF"), the calls that code started and did not
// finish were left if they are off the chain; one still on it still runs,
// suspended: resuming calls out of order (a call ending, or its caller's
// code returning, while a call recorded after it still runs) ends the
// process with an INTERNAL error before anything is freed.
//
// The signal handler jumps only into a call whose buffer is on the chain,
// by what the library knows of it: the innermost such call whose own work
// runs (its caller's code does not) holds the fault, wherever it runs; a
// call whose caller's code runs holds a fault only at a point below where
// it called that code, both on the thread's own stack (a residual's fault
// on a coroutine cannot be told from one of another coroutine and goes to
// the program).
//
// A dropped call gives back what it held: its routine names, the library
// lock, its count in the signal trap, its jump point, its work arrays and
// its cleanup buffer. Calls are dropped at each entry, where the caller's
// code returns to the library, when a call inside which they ran ends, and
// when the thread ends; the signal handler passes over them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numlib/core/error_context.h"

// The top of the frame of the function this is written in: the caller's
// stack pointer at its call, so that two calls from the same place give
// the same value.
#if defined(__GNUC__) && !defined(__clang__)
#define NML_FRAME_TOP() static_cast<const void*>(__builtin_dwarf_cfa())
#else
// x86-64: the frame pointer lies two words below it.
#define NML_FRAME_TOP() \
    static_cast<const void*>(static_cast<const char*>(__builtin_frame_address(0)) + 2 * sizeof(void*))
#endif

namespace nml::detail {

// Finds this thread's own stack for its context.
void Find_Thread_Stack(ErrorContext& c);

// The head of this thread's cleanup chain (NULL without glibc's), and
// setting it. Async-signal-safe.
void* Chain_Head(ErrorContext& c);
void Set_Chain_Head(void* head);

// How many of the thread's calls, the outermost first, have their cleanup
// buffers on the chain whose head is head (all of them without glibc's):
// up to the innermost whose buffer the walk down from head finds, past
// buffers of the C library's own (a bounded walk, only when head is no
// call's buffer). Async-signal-safe.
int Calls_On_Chain(const ErrorContext& c, const void* head);

// True when the call recorded at index is known to be left, seen from
// stack position here on its thread, with on calls on the chain (see
// above). An entering call also gives the lowest point its frames run at
// (running): a call whose entry frame lies in [running, here) has had its
// memory taken by them, whatever its buffer says (the stack of a coroutine
// left suspended, used again). Async-signal-safe.
bool Known_Left(const ErrorContext& c, int index, int on, const void* here, const void* running = nullptr);

// Of the first live calls (on of them on the chain), the one whose jump
// point a fault at stack position here goes to, or -1 (see above).
// Async-signal-safe.
int Guard_For_Fault(const ErrorContext& c, int live, int on, const void* here);

// Drops the calls from index from upwards, which were left: routine names
// back to where the first of them found them (unless keep_names: a
// landing's pop unwinds them with their errors), the lock back to its
// depth then, their trap counts, jump points, work arrays and cleanup
// buffers.
void Drop_Frames(ErrorContext& c, int from, bool keep_names);

// Drops the innermost calls known to be left, seen from here.
void Drop_Gone_Frames(ErrorContext& c, const void* here, const void* head);

// The caller's own code (a callback) starts or has returned: the library
// lock is given up meanwhile, so that a caller who leaves the call from
// there leaves nothing locked. here is the position of the caller of
// nml_err_user_code.
void Caller_Code_Begin(const void* here);
void Caller_Code_End(const void* here);

// Frees the work blocks registered from index mark on.
void Free_Work_From(ErrorContext& c, std::size_t mark);

}  // namespace nml::detail
