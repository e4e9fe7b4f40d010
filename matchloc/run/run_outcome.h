// How a detection run ended, told the way a batch scheduler reads it: one
// exit status for the gravest problem any stage of the run met, and the
// reason of the first problem of that kind for one line on standard error.
#pragma once

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <utility>

// Exit statuses of an unattended run.
enum class Run_Status : int {
    completed = 0,    // went through and wrote every output
    not_started = 1,  // refused before anything was scanned: parameter file, hours, settings, output folder,
                      // templates, a range or folder the run mode cannot walk, or data that no template
                      // channel pairs with
    usage = 2,        // the program's own: no run argument and no display; a run never raises it
    stopped = 3,      // scanning began, then a window, file or template could not be scanned: skipped, or the
                      // run ended early; or the scan used IASPEI91 for a velocity model it could not read
    output_lost = 4,  // a catalogue line, correlation, event-waveform, template, hour-piece or log file was not
                      // written; lost catalogue lines are kept in the run log (or on standard error when the log
                      // cannot take them)
};

// The words that begin the line of a status, in the run log and on standard
// error alike ("Run not started: ", "Run stopped: ", "Run lost output: "; ""
// for the others).
const char* Run_Status_Label(Run_Status status);

class Run_Outcome {
public:
    // Records a problem. The status becomes the gravest so far, not_started
    // over output_lost over stopped (a run refused before its scan tells the
    // scheduler to run it again whatever else went wrong); the reason kept is
    // the first one raised with that status. Line ends in the reason become
    // blanks.
    void Raise(Run_Status status, const std::string& reason);
    // The same for a problem that several steps may meet (a damaged file
    // that two windows read): raised unless one with the same status and
    // reason was raised since the reset. Returns true when raised now.
    bool Raise_Once(Run_Status status, const std::string& reason);
    // Raise for a problem that may have been raised by Raise_Once with a
    // lesser status and is now found graver (a data folder that could not
    // be listed is why a run read nothing): the same problem, counted once.
    void Raise_Graver(Run_Status status, const std::string& reason);
    // Back to completed, no reason, no problem.
    void Reset() { *this = Run_Outcome(); }

    Run_Status Status() const { return status_; }
    int Exit_Status() const { return static_cast<int>(status_); }
    const std::string& Reason() const { return reason_; }
    // Problems raised since the reset, of any status.
    int Problems() const { return problems_; }
    // Raises with `status` since the reset, and whether `reason` was raised
    // with it by Raise_Once.
    int Problems(Run_Status status) const { return by_status_[static_cast<std::size_t>(status)]; }
    bool Raised_Once(Run_Status status, const std::string& reason) const
    {
        return raised_once_.count({static_cast<int>(status), reason}) > 0;
    }

    // The line for standard error, '\n' included; empty when completed:
    // "Run not started: ", "Run stopped: " or "Run lost output: ", then
    // `subject` and ": " when it is not empty, the reason, and in brackets
    // "N more problems" when there were others and "see <log>" when `log` is
    // not empty: "Run stopped: a.inp: why (2 more problems; see x.log)".
    std::string Line(const std::string& subject, const std::string& log) const;

private:
    Run_Status status_ = Run_Status::completed;
    std::string reason_;
    int problems_ = 0;
    std::array<int, 5> by_status_{};  // indexed by Run_Status
    std::set<std::pair<int, std::string>> raised_once_;  // by Raise_Once
};
