// Where a window loader's log lines go. A window read on another thread
// must not write the run log while the scan writes it, so its lines are
// kept, with the places where the log was to be flushed, and written when
// the run takes the window up: the log reads as a serial run's.
#pragma once

#include <string>
#include <vector>

class CMatchLoc;

class Log_Sink {
public:
    virtual ~Log_Sink() = default;
    // printf-style text, formatted whole.
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void Write(const std::string& text) = 0;
    // Puts the lines so far on the disk (CMatchLoc::FlushLog while the log is open).
    virtual void Flush() = 0;
    // A part of the window that could not be read: the run's outcome
    // (CMatchLoc::Step_Skipped without its log line), once per reason, so a
    // file that two windows read counts as one problem.
    virtual void Skipped(const std::string& why) = 0;
    // A folder the window looked in that could not be listed
    // (CMatchLoc::Folder_Unlisted): why a run that found no data file at
    // all read nothing.
    virtual void Unlisted(const std::string& why) = 0;
};

// Straight into the job's run log; nothing while it is closed.
class Job_Log final : public Log_Sink {
public:
    explicit Job_Log(CMatchLoc& job) : job_(job) {}
    void Write(const std::string& text) override;
    void Flush() override;
    void Skipped(const std::string& why) override;
    void Unlisted(const std::string& why) override;

private:
    CMatchLoc& job_;
};

// Kept in order until Write_To.
class Log_Lines final : public Log_Sink {
public:
    void Write(const std::string& text) override;
    void Flush() override;
    void Skipped(const std::string& why) override;
    void Unlisted(const std::string& why) override;
    // Writes the kept text, flushes, skipped parts and unlisted folders
    // included, into the job's log and outcome, and forgets it.
    void Write_To(CMatchLoc& job);

private:
    struct Entry {
        std::string text;
        // A flush has no text; a skip's or an unlisted folder's text is its reason.
        enum { text_, flush_, skipped_, unlisted_ } kind = text_;
    };
    std::vector<Entry> entries_;
};
