// The application object: start-up of the quorvel program.
#pragma once

class CQuorvelApp {
public:
    // Opens the main dialog and returns the process exit status when it
    // closes. With a run argument ("<parameter file>;<start>;<end>;") the
    // dialog runs that detection on its own and closes, returning the run's
    // status (Run_Status: 0 completed, 1 not started, also when its window
    // was closed before the run began, which its one line on standard error
    // then says, 3 stopped partway, 4 output lost). Where no window can be
    // shown (Choose_Window: no display anyone can see, none that answers,
    // too few open files; or the toolkit cannot start on the display, when
    // the program starts itself again as without one) a run makes no window
    // and no toolkit thread; without a run argument the program then says
    // how to start one and returns 2. 0 when the dialog was opened idle and
    // closed.
    int InitInstance(int argc, char** argv);
};
