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
};

// Straight into the job's run log; nothing while it is closed.
class Job_Log final : public Log_Sink {
public:
    explicit Job_Log(CMatchLoc& job) : job_(job) {}
    void Write(const std::string& text) override;
    void Flush() override;

private:
    CMatchLoc& job_;
};

// Kept in order until Write_To.
class Log_Lines final : public Log_Sink {
public:
    void Write(const std::string& text) override;
    void Flush() override;
    // Writes the kept text, flushes included, into the job's log and
    // forgets it.
    void Write_To(CMatchLoc& job);

private:
    struct Entry {
        std::string text;
        bool flush = false;  // a flush, no text
    };
    std::vector<Entry> entries_;
};
