// Whether the program shows a window (its dialog, or a run's), and where
// it cannot, why: a run then goes on without one, as without a display, and
// the dialog alone says how to start a run.
#pragma once

#include <string>

#include "app/run_argument.h"

// Open files the dialog wants room for beyond those open: the toolkit's
// display connection, its event and wake-up descriptors, its threads',
// fonts, and the run in its window. It needs about 15 without a desktop
// session; below its need it ends the process or waits for ever.
inline constexpr long kDialog_Open_Files = 64;

struct Window_Choice {
    bool shown = false;
    // Why none shows where the environment names a display ("" where it
    // names none): one line for the dialog alone to print.
    std::string why;
};

// Set by quorvel for the dialog program it starts once the display
// answered, so that the dialog does not ask it again: its process id, which
// the dialog program keeps (quorvel becomes it), so that a value left in
// the environment by anything else is not taken for an answer.
inline constexpr const char* kDisplay_Answered_Variable = "QUORVEL_DISPLAY_ANSWERED";

// The value quorvel sets: this process's id.
std::string Display_Answered_Mark();

// Whether kDisplay_Answered_Variable holds this process's id; removes it
// from the environment, so that no program started from here inherits it.
bool Take_Display_Answered();

// The window is shown where the dialog can be seen (Dialog_Can_Be_Seen),
// unless: a run's address space or data is limited (the toolkit may fail to
// start its threads there and then wait for them for ever); the open-file
// limit leaves room for fewer than kDialog_Open_Files; or no display the
// toolkit would try answers (Silent_Displays, not asked where
// `display_answered`). Reads the environment.
Window_Choice Choose_Window(const Run_Argument& arg, bool display_answered = false);

// How many more files this process may open: its open-file limit less the
// files it has open (those numbered below 4096 counted), up to `enough`.
long Open_File_Room(long enough);
