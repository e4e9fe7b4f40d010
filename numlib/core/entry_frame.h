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
// memory it frees on its own return path.
#pragma once

#include <type_traits>

#include "numlib/core/nml_error.h"

namespace nml::detail {

// Runs work(arg) under a jump point and the signal trap; on a trapped
// signal posts the signal's error and TERMINAL 102 and returns.
void Run_Guarded(void (*work)(void*), void* arg);

// Taken by every public call: one thread in the library at a time. A
// thread that holds it may enter again (publics call publics).
void Library_Enter();
void Library_Leave();

struct LibraryHold {
    LibraryHold() { Library_Enter(); }
    ~LibraryHold() { Library_Leave(); }
    LibraryHold(const LibraryHold&) = delete;
    LibraryHold& operator=(const LibraryHold&) = delete;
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
Result Entry_Frame(const char* name, Result initial, Work&& work)
{
    const LibraryHold hold;
    Result result = initial;
    nml_err_push_name(name);
    if (nml_err_type_at_level(0) == 0) {
        auto call = [&] { result = work(); };
        Run_Work(call);
    }
    nml_err_pop_name(name);
    return result;
}

// The same for work without a result.
template <class Work>
void Entry_Frame(const char* name, Work&& work)
{
    const LibraryHold hold;
    nml_err_push_name(name);
    if (nml_err_type_at_level(0) == 0) {
        auto call = [&] { work(); };
        Run_Work(call);
    }
    nml_err_pop_name(name);
}

}  // namespace nml::detail
