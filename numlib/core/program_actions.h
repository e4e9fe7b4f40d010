// The program's own actions for the signals the library traps (SIGILL and
// SIGSEGV), kept while the library's action stands in for them, and how a
// signal that strikes outside any live guard is handed to them.
//
// The library's action stands while some thread is inside a guarded call:
// the first thread in puts it in and keeps the program's, the last one out
// puts the program's back, unless the program has set another action
// meanwhile, which then stays. A signal the library does not own gets what
// the program's action says: its handler with its siginfo, under its mask,
// reset to the default first when it runs once (SA_RESETHAND); the default
// action ends the process. The library's action runs on the alternate
// stack where the thread has one, as the program's would.
//
// A program's handler set over the library's action (during a call) may
// pass a signal on to the action it replaced, as crash reporters do: by
// calling it, or by putting it back so that the fault strikes again. Then
// the library's action stands for the program's action from before that
// handler, never for the handler itself: the handler runs once and the
// chain ends in the earlier action (by default the process ends).
#pragma once

#include <csignal>

namespace nml::detail {

// The library's handler (signal_trap.cpp).
void l_err_on_signal(int sig, siginfo_t* info, void* context);

// A thread's outermost guard begins or ends.
void Install_Trap();
void Restore_Trap();

// Does with sig what the program's action does. Async-signal-safe; returns
// when the program's handler returns or the signal is ignored.
void Pass_To_Program(int sig, siginfo_t* info, void* context);

}  // namespace nml::detail
