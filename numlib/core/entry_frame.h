// The frame every public function of the numerical library runs its work
// in: push its name, skip the work while an error is pending, guard the
// work against trapped signals, pop its name.
//
//   double nml_d_example(double x) {
//       return nml::detail::Entry_Frame("nml_d_example", 0.0, [&] { return l_example(x); });
//   }
//
// A trapped signal abandons the work by a long jump: the work must not own
// objects with destructors (they would not run), only plain values and
// memory from Work_Malloc, which the landing frees.
//
// The frame records the call (call_frames.h), so that a caller who leaves
// it from a callback (long jump, exception, thread cancellation) leaves
// nothing held. Entry frames are never inlined: each call has a frame of
// its own, below the frames of the calls it runs in. Work that calls the
// caller's code wraps it in nml_err_user_code("ON") and ("OFF"), which
// give the library lock up meanwhile: no shared cache may be held across
// such a call.
//
// Publics whose work reads no caller memory run in Untrapped_Frame, or in
// Scalar_Frame: no lock, no names and no trap unless the work has
// something to post.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "numlib/core/call_frames.h"
#include "numlib/core/error_context.h"
#include "numlib/core/nml_error.h"

namespace nml::detail {

// Runs work(arg) under a jump point and the signal trap; on a trapped
// signal posts the signal's error and TERMINAL 102 and returns.
void Run_Guarded(void (*work)(void*), void* arg);

// malloc, calloc and free for the work arrays of a call (in
// work_blocks.cpp): what is still allocated when a trapped signal abandons
// the call is freed at its landing, and so is it when the caller leaves
// the call from a callback. Blocks left at the call's normal end are the
// caller's. NULL when out of memory (or count * size overflows); Work_Free
// takes NULL and blocks that were never listed.
void* Work_Malloc(std::size_t bytes);
void* Work_Calloc(std::size_t count, std::size_t size);
void Work_Free(void* block);

// Takes block off the call's list: a later fault in the call leaves it
// alone. For a block that has just become the caller's.
void Work_Hand_Over(void* block);

// Stores block in the caller's *slot, then hands it over: a fault on the
// store itself still frees the block, and once the caller holds it no
// landing frees it. Publics hand their new arrays over after their last
// read and write of the caller's arrays: a trapped fault then hands over
// nothing.
template <class T>
void Hand_Over(T** slot, T* block)
{
    *slot = block;
    Work_Hand_Over(block);
}

// The caller's array that the call rearranges in place for a while (a
// transpose): should a trapped signal abandon the call before
// Work_Restored(), the landing calls back(array, rows, cols) so that the
// caller finds the array as given. Pairs nest; the call calls
// Work_Restored() before it puts the array back itself.
void Work_Rearranged(void (*back)(void* array, int rows, int cols), void* array, int rows, int cols);
void Work_Restored();

// Work_Rearranged for the caller's row-stored matrix a, transposed in
// place so that it has rows rows of cols now (in transpose.cpp).
void Work_Transposed(double* a, int rows, int cols);
void Work_Transposed(float* a, int rows, int cols);

// Taken by every public call but the quick path of scalar publics: one
// thread at a time in the library's shared caches. A thread that holds it
// may enter again (publics call publics). Error state is per thread and
// needs no lock.
void Library_Enter();
void Library_Leave();

// This thread's depth in the lock (0: not held), and setting it: taking
// the lock when it was not held, giving it up at 0.
int Library_Depth();
void Library_Set_Depth(int depth);

struct LibraryHold {
    LibraryHold() { Library_Enter(); }
    ~LibraryHold() { Library_Leave(); }
    LibraryHold(const LibraryHold&) = delete;
    LibraryHold& operator=(const LibraryHold&) = delete;
};

// Gives the lock up while the caller's code (error callback, printer)
// runs: a caller who jumps out from there leaves nothing locked.
struct OutsideLibrary {
    int depth = Library_Depth();  // the depth to take back
    OutsideLibrary() { Library_Set_Depth(0); }
    ~OutsideLibrary() { Library_Set_Depth(depth); }
    OutsideLibrary(const OutsideLibrary&) = delete;
    OutsideLibrary& operator=(const OutsideLibrary&) = delete;
};

// The record of one public call, a local of its entry frame: takes the
// lock, records the call and pushes its name; Leave() pops the name and
// gives back the lock. Destroyed without Leave() (an exception, a
// cancellation through the call) it drops the call and all inside it.
struct FrameScope;
void Frame_Enter(FrameScope& scope, const char* name, const void* top);
void Frame_Leave(FrameScope& scope, const char* name);
void Frame_Abandon(FrameScope& scope);

struct FrameScope {
#if defined(__GLIBC__)
    _pthread_cleanup_buffer cleanup;  // run by glibc when the caller jumps out
#endif
    std::uint64_t serial = 0;  // its record's number: a frame written over since has another
    int index = -1;            // its record in the thread's frames, -1 when none
    int lock_depth = 0;        // the lock depth before the call
    bool left = false;         // Leave() ran

    FrameScope(const char* name, const void* top) { Frame_Enter(*this, name, top); }
    ~FrameScope()
    {
        if (!left) Frame_Abandon(*this);
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    void Leave(const char* name) { Frame_Leave(*this, name); }
};

template <class Work>
void Run_Work(Work& work)
{
    if (nml_err_trap_enabled() != 0) {
        Run_Guarded([](void* w) { (*static_cast<Work*>(w))(); }, &work);
    } else {
        work();
    }
}

// Runs work under name; returns what it returned, or initial when the work
// was skipped or interrupted.
template <class Result, class Work>
[[gnu::noinline]] Result Entry_Frame(const char* name, Result initial, Work&& work)
{
    FrameScope frame(name, NML_FRAME_TOP());
    Result result = initial;
    if (nml_err_type_at_level(0) == 0) {
        auto call = [&] { result = work(); };
        Run_Work(call);
    }
    frame.Leave(name);
    return result;
}

// The same for work without a result.
template <class Work>
[[gnu::noinline]] void Entry_Frame(const char* name, Work&& work)
{
    FrameScope frame(name, NML_FRAME_TOP());
    if (nml_err_type_at_level(0) == 0) {
        auto call = [&] { work(); };
        Run_Work(call);
    }
    frame.Leave(name);
}

// The frame of a public whose work reads no caller memory (scalar
// arguments only): lock and names, no signal trap, whose handler swap
// would cost more than such work.
template <class Result, class Work>
[[gnu::noinline]] Result Untrapped_Frame(const char* name, Result initial, Work&& work)
{
    FrameScope frame(name, NML_FRAME_TOP());
    Result result = initial;
    if (nml_err_type_at_level(0) == 0) result = work();
    frame.Leave(name);
    return result;
}

// A scalar public: quick(&result) computes the result where nothing can
// be posted and returns false elsewhere; there the untrapped frame runs
// work. Reads and writes only this thread's state on the quick path.
template <class Result, class Quick, class Work>
Result Scalar_Frame(const char* name, Result initial, Quick&& quick, Work&& work)
{
    Result result;
    if (quick(&result)) {
        Quiet_Success();
        return result;
    }
    return Untrapped_Frame(name, initial, work);
}

}  // namespace nml::detail
