// The job object and its run log.
#include "matchloc/match_loc.h"

#include <cstdarg>

#include "matchloc/read_match_loc_inp.h"
#include "platform/format_text.h"

CMatchLoc::CMatchLoc() : model_(320000.0, 320000.0) {}

CMatchLoc::~CMatchLoc()
{
    if (log_) std::fclose(log_);
}

int CMatchLoc::OpenLog(const std::string& path)
{
    if (log_) std::fclose(log_);
    log_path_ = path;
    log_ = std::fopen(path.c_str(), "w");
    return log_ ? 1 : 0;
}

void CMatchLoc::FlushLog()
{
    if (log_) std::fclose(log_);
    log_ = log_path_.empty() ? nullptr : std::fopen(log_path_.c_str(), "a");
}

void CMatchLoc::Log(const char* format, ...)
{
    if (!log_) return;
    // Formatted whole, so lines of any length (long paths) come out whole.
    std::va_list args;
    va_start(args, format);
    const std::string text = Format_Text_V(format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), log_);
}

int CMatchLoc::ReadMatchLocInp(const std::string& path, MatchLocParams* p, std::string* error)
{
    return ::ReadMatchLocInp(path, p, error);
}
