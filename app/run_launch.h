// The unattended-run launcher of the dialog without the dialog: presets of
// "Input file...", the child arguments of "Run / Lunch" and "Go", and the
// paced launching of a series. The dialog model shows the status texts and
// calls a Launcher; nothing here touches a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "matchloc/run/run_outcome.h"

// Range fields preset by "Input file...".
struct Input_File_Presets {
    std::string from;       // start field
    std::string to;         // end field
    std::string run_range;  // range text of "Go"
};

// Presets for a chosen parameter file. The whole path counts, folders
// included: one holding "rescan" or "Rescan" gives the numbered range
// ("0000 00 00 00", "0000 00 05 00", "num=0,9000,+=500"); any other path
// empty start and end and "day=1,31,+=1".
Input_File_Presets Input_File_Presets_For(const std::string& path);

// Returns true when `path` names a readable regular file; false with
// *status naming the path and the fault otherwise.
bool Check_Parameter_File(const std::string& path, std::string* status);

// Reads an hour typed as "YYYY mm DD hh" (four blank-separated numbers,
// year 0..9999, the others 0..99; "0000 00 05 00" is a packed file number)
// and returns true with *hour as "%04d%02d%02d%02d"; false with *status
// naming the field (`what`) and the expected form otherwise.
bool Format_Run_Hour(const std::string& text, const char* what, std::string* hour, std::string* status);

// Most days and hours a run hour may hold in its day and hour fields: the
// launcher writes two digits each.
constexpr int kMax_Run_Hour_Field = 99;

// A calendar hour as a run reads it: "YYYYMMDDHH" or "YYYY mm DD hh", where
// hours of 24 and more and days past the month's end count on into the next
// days as the time functions count them (an end hour of 24 closes its day).
// Returns "%04d%02d%02d%02d" of the hour it stands for; any other text (no
// date, a month outside 1..12, a day 0, a field above kMax_Run_Hour_Field, a
// year before 1900, which numbers files, or past 9999) is returned as it was
// for the run to refuse or read.
std::string Carry_Run_Hour(const std::string& text);

// The child's single argument: "<path>;<start>;<end>;".
std::string Run_Argument_Text(const std::string& inp, const std::string& start, const std::string& end);

// What "Run / Lunch" does with the dialog's fields.
struct Run_Lunch_Plan {
    bool refused = false;       // nothing starts; status says why ("" when the path is empty)
    std::string status;         // text for the status field
    std::string argument;       // child argument, "" when no child starts
    bool run_in_dialog = false;  // the dialog runs the parameter file's own range itself (timer 1)
};

// Plans "Run / Lunch" for the parameter path (already asked for when it was
// empty) and the start and end fields. A start of 4 characters or more
// starts one child over start..end ("Lunch a new run..."); an empty start
// makes the dialog run the file's own range ("In calculation, taking a few
// hours to days..."). Refused with a status message: a missing parameter
// file, a start or end not in the "YYYY mm DD hh" form, a start without an
// end (which would run the start hour alone in the child and the whole file
// range in the dialog as well), a short non-empty start. An empty path is
// refused without a message (the chooser was cancelled).
Run_Lunch_Plan Plan_Run_Lunch(const std::string& inp, const std::string& from, const std::string& to);

// The children of "Go".
struct Go_Plan {
    bool refused = false;                // nothing starts; status says why
    std::string status;                  // text for the status field
    std::vector<std::string> arguments;  // one child argument per step, in order
};

// Most children one "Go" starts; a larger series is refused.
constexpr int kMax_Go_Runs = 1000;

// Plans "Go" from the parameter path, the start field and the range text
// ("day=##,##,+=# OR num=####,####,+=### (ReScan)"). Day mode
// ("day=d0,d1,+=step", days of the month given as "YYYY mm" in the start
// field, fractions of a day as hours): one child per step for d0 + i*step
// below d1, from hour (d - day) * 24 to the next step's hour counted from
// the same day (24 or more reaches into the next day; whole days carry over
// only where the hour would need three digits), hours rounded to the
// nearest whole hour. Numbered mode ("num=first,last,+=step"): one child
// per step for c below last, over the files c to c + step - 1 (the last
// child to `last`) as "0000%02d%02d%02d"; a run scans both ends of its range
// (CMatchLoc::RunFileList), so the children share no file and together scan
// first..last, as one run over that range would.
// Refused with a status message: an empty start field (the dialog's own
// text), a missing parameter file, an unreadable start or range text, a step
// of 0 or less (a day step below one hour), an end not above the first
// value, numbers outside 0..999999, a first day below 1, a day range
// reaching beyond day 99, or more than kMax_Go_Runs children. A successful plan's status is "Lunch new runs...".
Go_Plan Plan_Go(const std::string& inp, const std::string& from, const std::string& run_range);

// Pauses `units` of 1/1024 s between launches; Busy_Wait in the dialog.
using Launch_Wait = std::function<void(int units)>;

// Units "Go" waits between two launches (about 9.8 s).
constexpr int kGo_Launch_Pause = 10000;

// Result of a launched series.
struct Launch_Report {
    int started = 0;     // children started
    bool failed = false;  // a child could not be started; the series stopped there
    std::string status;  // "Lunch new runs..." or the start failure
};

// Starts one child per argument through `launcher`, waiting
// kGo_Launch_Pause units between two launches (not after the last). Stops
// at the first child that cannot be started and names it in the status.
// `on_status`, when set, receives each status change as it happens.
Launch_Report Launch_Runs(Launcher& launcher, const std::vector<std::string>& arguments, const Launch_Wait& wait,
                          const std::function<void(const std::string&)>& on_status = {});

// The line of a child's standard error that tells why it ended: its last
// line that begins with "Run ", else its last line that is not blank; ""
// when it wrote nothing.
std::string Reason_Line(const std::string& err);

// The run log a child with `argument` writes: its parameter file's output
// folder and the hours of the argument (the file's own where empty); "" when
// the parameter file or the hours cannot be read or no such log is there.
std::string Child_Log_Path(const std::string& argument);

// The status after a detection run of the dialog itself: "Ended!" when it
// completed, else "Run ended with exit status N" and `reason` (its line for
// standard error) when there is one.
std::string Dialog_Run_End_Text(Run_Status status, const std::string& reason);

// The one line for standard error of a run with the parameter file `inp`
// whose window was closed before its timer began the run (status 1):
// "Run not started: <inp>: its window was closed before the run began\n".
std::string Window_Closed_Line(const std::string& inp);

// The status text of one ended child: "Run <start>..<end> completed", or
// "... ended with exit status N" / "... was killed by signal N", then its
// reason line and its run log where it has them.
std::string Child_End_Text(const Child_End& end);

// The children of the dialog still to be told about.
struct Child_Series {
    int started = 0;
    int ended = 0;
    int failed = 0;            // ended without completing
    std::string last_text;     // Child_End_Text of the last to end
    std::string last_failure;  // the same of the last that failed

    int Running() const { return started - ended; }
    // Counts one ended child.
    void Note_End(const Child_End& end);
    // Counts a child of the series that could not be started (`text` says
    // why) as one that failed.
    void Note_Start_Failure(const std::string& text);
    // "Ended!" once all ended and all completed; while some run, the last
    // end and how many still run; once all ended with failures, the last
    // failure (and how many failed of how many).
    std::string Status() const;
};
