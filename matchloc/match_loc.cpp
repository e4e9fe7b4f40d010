// The job object and its run log.
#include "matchloc/match_loc.h"

#include <cstdarg>

#include "matchloc/read_match_loc_inp.h"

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
    // Formatted into a buffer of the exact size, so lines of any length
    // (long paths) come out whole.
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        std::fwrite(text.data(), 1, static_cast<std::size_t>(n), log_);
    }
    va_end(again);
}

int CMatchLoc::ReadMatchLocInp(const std::string& path, MatchLocParams* p, std::string* error)
{
    return ::ReadMatchLocInp(path, p, error);
}
