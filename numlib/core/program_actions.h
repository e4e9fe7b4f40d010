// The program's own actions for the signals the library traps (SIGILL and
// SIGSEGV), kept while the library's action stands in for them, and how a
// signal that strikes outside any live guard is handed to them.
//
// The library's action stands while some thread is inside a guarded call:
// the first thread in puts it in and keeps the program's, the last one out
// puts the program's back, unless the program has set another action
// meanwhile, which then stays. Each looks at the action standing first,
// then exchanges once and checks what it took out: a fault right after the
// program sets an action goes to that action, not to one seen before. One
// the program sets between the first thread's look and its exchange is
// the one the form put in stands for: a fault meanwhile waits for the
// library's hold and goes to it. A signal the library does not own gets what
// the program's action says: its handler with its siginfo, under its mask,
// reset to the default first when it is delivered to it once
// (SA_RESETHAND); the default action ends the process. The library's
// action runs on the alternate stack where the thread has one, so the
// program's handler does too while some thread is inside a call.
//
// A program's handler set over the library's action may pass a signal on
// to the action it replaced, as crash reporters do: by calling it, or by
// putting it back so that the fault strikes again. The library's action
// comes in several forms (handler functions), each standing for the
// program's action it was put in for; whatever the program does with a
// copy of one, a signal reaching it passes on to that action. So handlers
// stacked over one another, each passing on to the action it replaced,
// run once each and end in the action the program had before any of them,
// never in a loop. The forms are few: a new action of the program takes
// the form put in longest ago (a copy of it the program kept from before
// then passes on to the new action), and a handler that would run again
// for the signal it is passing on gets the default action instead.
#pragma once

#include <csignal>

namespace nml::detail {

// The library's handler (signal_trap.cpp), run as our action of the given
// form.
void l_err_on_signal(int form, int sig, siginfo_t* info, void* context);

// A thread's outermost guard begins or ends.
void Install_Trap();
void Restore_Trap();

// Does with sig, which reached our action of the given form, what the
// program's action that form stands for does. Async-signal-safe; returns
// when the program's handler returns or the signal is ignored.
void Pass_To_Program(int form, int sig, siginfo_t* info, void* context);

}  // namespace nml::detail
