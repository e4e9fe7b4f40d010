// The application object: start-up of the quorvel program.
#pragma once

class CQuorvelApp {
public:
    // Opens the main dialog and returns the process exit status when it
    // closes. With a run argument ("<parameter file>;<start>;<end>;") the
    // dialog runs that detection on its own and closes: 0 when the run went
    // through, 1 when it could not start (or the dialog was closed before
    // it). Without a dialog anyone can see (Dialog_Can_Be_Seen) a run goes
    // offscreen; without a run argument the program then says how to start
    // one and returns 2. 0 when the dialog was opened idle and closed.
    int InitInstance(int argc, char** argv);
};
