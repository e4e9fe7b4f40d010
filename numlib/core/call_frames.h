// The public calls in progress on a thread, and how a call its caller left
// without returning is found gone.
//
// A caller may leave a call from a callback: a long jump back to the
// program, a C++ exception, the cancellation of its thread. Exceptions and
// cancellation unwind the entry frame, whose destructor drops the call. A
// long jump runs no destructor, but glibc's longjmp and siglongjmp (and
// its cancellation) run the cleanup buffers of the thread that lie in the
// frames they leave: each call registers one, which marks its record left.
// That mark may be set inside a signal handler, so it is all the buffer
// does; the call is dropped at the next safe point.
//
// For a jump that runs no buffer the stack position serves: each call
// records the top of its frame (the caller's stack pointer at the call).
// The stack grows down, so every call still running has its top above the
// point where the thread now is; a call whose top is not above it has been
// left (the caller returned to the point of the call, or above).
//
// A dropped call gives back what it held: its routine names, the library
// lock, its count in the signal trap, its jump point, its work arrays and
// its cleanup buffer. Calls are dropped at each entry, where the caller's
// code returns to the library (nml_err_user_code "OFF"), when a call
// inside which they ran ends, and when the thread ends; the signal handler
// passes over them. A call that only its position shows gone is kept
// while the thread runs on its alternate signal stack (a handler calling
// the library while the thread was inside a call).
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

// True while the call recorded in rec runs, seen from stack position here
// on its thread (a point the thread now runs at). Async-signal-safe.
inline bool Frame_Lives(const FrameRec& rec, const void* here)
{
    return !rec.left && reinterpret_cast<std::uintptr_t>(here) < reinterpret_cast<std::uintptr_t>(rec.top);
}

// Drops the calls from index from upwards, which were left: routine names
// back to where the first of them found them (unless keep_names: a
// landing's pop unwinds them with their errors), the lock back to its
// depth then, their trap counts, jump points, work arrays and cleanup
// buffers.
void Drop_Frames(ErrorContext& c, int from, bool keep_names);

// Drops the innermost calls that no longer run, seen from here.
void Drop_Gone_Frames(ErrorContext& c, const void* here);

// The caller's own code (a callback) starts or has returned: the library
// lock is given up meanwhile, so that a caller who leaves the call from
// there leaves nothing locked. here is the position of the caller of
// nml_err_user_code.
void Caller_Code_Begin(const void* here);
void Caller_Code_End(const void* here);

// Frees the work blocks registered from index mark on.
void Free_Work_From(ErrorContext& c, std::size_t mark);

}  // namespace nml::detail
