#include "matchloc/run/run_outcome.h"

namespace {

// Gravity of a status: what decides which one a run ends with.
int Rank(Run_Status s)
{
    switch (s) {
    case Run_Status::completed: return 0;
    case Run_Status::usage: return 0;
    case Run_Status::stopped: return 1;
    case Run_Status::output_lost: return 2;
    case Run_Status::not_started: return 3;
    }
    return 0;
}

}  // namespace

const char* Run_Status_Label(Run_Status s)
{
    switch (s) {
    case Run_Status::not_started: return "Run not started: ";
    case Run_Status::stopped: return "Run stopped: ";
    case Run_Status::output_lost: return "Run lost output: ";
    default: return "";
    }
}

void Run_Outcome::Raise(Run_Status status, const std::string& reason)
{
    if (Rank(status) == 0) return;
    ++problems_;
    ++by_status_[static_cast<std::size_t>(status)];
    if (Rank(status) <= Rank(status_)) return;
    status_ = status;
    reason_ = reason;
    for (char& c : reason_)
        if (c == '\n' || c == '\r') c = ' ';
    while (!reason_.empty() && reason_.back() == ' ') reason_.pop_back();
}

bool Run_Outcome::Raise_Once(Run_Status status, const std::string& reason)
{
    if (!raised_once_.insert({static_cast<int>(status), reason}).second) return false;
    Raise(status, reason);
    return true;
}

void Run_Outcome::Raise_Graver(Run_Status status, const std::string& reason)
{
    const int counted = problems_;
    bool raised = false;
    for (const auto& [kind, text] : raised_once_) raised = raised || text == reason;
    Raise(status, reason);
    if (raised) problems_ = counted;
}

std::string Run_Outcome::Line(const std::string& subject, const std::string& log) const
{
    if (Rank(status_) == 0) return {};
    std::string line = Run_Status_Label(status_);
    if (!subject.empty()) line += subject + ": ";
    line += reason_;
    std::string notes;
    if (problems_ > 1) notes = std::to_string(problems_ - 1) + (problems_ == 2 ? " more problem" : " more problems");
    if (!log.empty()) notes += (notes.empty() ? "see " : "; see ") + log;
    if (!notes.empty()) line += " (" + notes + ")";
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line + "\n";
}
