#include "matchloc/output/log_lines.h"

#include <cstdarg>

#include "matchloc/match_loc.h"
#include "platform/format_text.h"

void Log_Sink::Log(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const std::string text = Format_Text_V(format, args);
    va_end(args);
    Write(text);
}

void Job_Log::Write(const std::string& text) { job_.Log("%s", text.c_str()); }

void Job_Log::Flush()
{
    if (job_.IsLogOpen()) job_.FlushLog();
}

void Job_Log::Skipped(const std::string& why) { job_.Outcome().Raise_Once(Run_Status::stopped, why); }

void Job_Log::Unlisted(const std::string& why) { job_.Folder_Unlisted(why); }

void Log_Lines::Write(const std::string& text) { entries_.push_back({text, Entry::text_}); }

void Log_Lines::Flush() { entries_.push_back({{}, Entry::flush_}); }

void Log_Lines::Skipped(const std::string& why) { entries_.push_back({why, Entry::skipped_}); }

void Log_Lines::Unlisted(const std::string& why) { entries_.push_back({why, Entry::unlisted_}); }

void Log_Lines::Write_To(CMatchLoc& job)
{
    Job_Log log(job);
    for (const Entry& e : entries_) {
        switch (e.kind) {
        case Entry::text_: log.Write(e.text); break;
        case Entry::flush_: log.Flush(); break;
        case Entry::skipped_: log.Skipped(e.text); break;
        case Entry::unlisted_: log.Unlisted(e.text); break;
        }
    }
    entries_.clear();
}
