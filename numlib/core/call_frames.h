// The public calls in progress on a thread, and how a call its caller left
// without returning is found gone.
//
// A caller may leave a call from a callback: a long jump back to the
// program, a C++ exception, the cancellation of its thread. Exceptions and
// cancellation unwind the entry frame, whose destructor drops the call. A
// long jump runs no destructor, but each call registers a glibc cleanup
// buffer, and glibc's longjmp and siglongjmp (and its cancellation) deal
// with the buffers of the thread that lie in the frames they leave: they
// run them (the buffer marks its record left: it may run inside a signal
// handler, so that is all it does) or, jumping from a frame above them (a
// handler on an alternate stack above the call), take them off the
// thread's chain unrun. So a call is known to be left when its buffer ran
// or is no longer on the chain (the head of the chain is the predecessor a
// new push records).
//
// A call may also be suspended on another stack and resumed later (a
// coroutine whose callback swaps to the thread's main stack): it still
// runs while the main stack makes calls of its own. Stack positions are
// compared only between frames on the same stack: the thread's own stack,
// whose bounds each thread's context keeps, or any other. There, a call
// whose top (the caller's stack pointer at the call) is not above the
// point where the thread now is has been left too: the stack grows down.
// glibc takes a buffer off the chain by position, so a buffer on another
// stack that is off the chain does not tell either: such a call is left
// only when its buffer ran.
//
// A dropped call gives back what it held: its routine names, the library
// lock, its count in the signal trap, its jump point, its work arrays and
// its cleanup buffer. Calls are dropped at each entry, where the caller's
// code returns to the library (nml_err_user_code "OFF"; the call it
// returns to runs, whatever the chain says, and heads the chain again),
// when a call inside which they ran ends, and when the thread ends; the
// signal handler passes over them. A call that only its position shows
// gone is kept while the thread runs on its alternate signal stack (a
// handler calling the library while the thread was inside a call).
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
// buffers on the chain whose head is head (all of them without glibc's).
int Calls_On_Chain(const ErrorContext& c, const void* head);

// True when the call recorded at index is known to be left, seen from
// stack position here on its thread, with on calls on the chain (see
// above); positions count unless by_position is false, and a call judged
// gone by position alone sets *positional. Async-signal-safe.
bool Known_Left(const ErrorContext& c, int index, int on, const void* here, bool by_position = true,
                bool* positional = nullptr);

// True when here lies on the same stack as the call at index and below its
// top: the call is a caller of the code running there.
bool Runs_Inside(const ErrorContext& c, int index, const void* here);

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
