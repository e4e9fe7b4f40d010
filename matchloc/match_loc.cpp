// The job object, its run log and its outcome.
#include "matchloc/match_loc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "matchloc/read_match_loc_inp.h"
#include "platform/format_text.h"
#include "platform/open_for_writing.h"

namespace {

// Names tried for the log of a run whose range another live run logs to.
constexpr int kMost_Log_Names = 999;

// "<name>.<n>.log" for "<name>.log"; "<path>.<n>" for another name.
std::string Numbered_Log_Name(const std::string& path, int n)
{
    const std::string ext = ".log";
    const bool has_ext = path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
    const std::string stem = has_ext ? path.substr(0, path.size() - ext.size()) : path;
    return stem + "." + std::to_string(n) + (has_ext ? ext : "");
}

// Opens `path` without truncating it and locks it whole, a lock that lasts
// while the descriptor is open (an open-file-description lock: closing the
// log's own stream does not drop it). The descriptor; -2 when another open
// file holds the lock; -1 when the file cannot be opened.
int Lock_Log_Name(const std::string& path)
{
    const int fd = platform::Open_For_Writing(path, O_WRONLY | O_CREAT);
    if (fd < 0) return -1;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return fd;
    if (errno == EAGAIN || errno == EACCES) {
        ::close(fd);
        return -2;
    }
    return fd;  // a file system without locks: the name is used as it is
}

// The log's stream, opened as fopen's "a" or "w" would but without waiting
// on a FIFO that nobody reads. Null with errno set.
std::FILE* Open_Log_Stream(const std::string& path, bool append)
{
    const int fd = platform::Open_For_Writing(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, append ? "a" : "w");
    if (f) return f;
    const int err = errno;
    ::close(fd);
    errno = err;
    return nullptr;
}

// False when the file at `path` holds bytes and its last one is not a line end.
bool Ends_Line(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return true;
    bool ends = true;
    if (std::fseek(f, -1, SEEK_END) == 0) ends = std::fgetc(f) == '\n';
    std::fclose(f);
    return ends;
}

}  // namespace

CMatchLoc::CMatchLoc() : model_(320000.0, 320000.0) {}

CMatchLoc::~CMatchLoc() { CloseLog(); }

int CMatchLoc::OpenLog(const std::string& path, Log_Start start)
{
    CloseLog();
    log_error_.clear();
    log_lost_ = false;
    log_path_ = path;
    for (int n = 2;; ++n) {
        const int fd = Lock_Log_Name(log_path_);
        if (fd >= 0) log_lock_ = fd;
        if (fd != -2 || n > kMost_Log_Names) break;
        log_path_ = Numbered_Log_Name(path, n);
    }
    const bool append = start == Log_Start::append;
    log_ = Open_Log_Stream(log_path_, append);
    if (!log_) {
        log_error_ = "run log " + log_path_ + " cannot be created: " + std::strerror(errno);
        return 0;
    }
    // A log cut off in a line (a run killed while writing) gets the rest of it.
    if (append && !Ends_Line(log_path_)) Log("\n");
    return 1;
}

void CMatchLoc::Log_Not_Written(int err)
{
    if (log_lost_) return;  // said once; the disk does not get better by repeating it
    log_lost_ = true;
    outcome_.Raise(Run_Status::output_lost,
                   "run log " + log_path_ + ": lines not written: " + std::strerror(err));
}

bool CMatchLoc::Close_Log_Stream()
{
    if (!log_) return false;
    const bool failed_before = std::ferror(log_) != 0;
    const bool closed = std::fclose(log_) == 0;
    const int err = errno;
    log_ = nullptr;
    if (failed_before || !closed) Log_Not_Written(closed ? EIO : err);
    return !failed_before && closed;
}

bool CMatchLoc::FlushLog()
{
    const bool was_open = log_ != nullptr;
    const bool written = Close_Log_Stream();
    log_ = log_path_.empty() ? nullptr : Open_Log_Stream(log_path_, true);
    if (was_open && !log_) Log_Not_Written(errno);
    return written;
}

void CMatchLoc::CloseLog()
{
    Close_Log_Stream();
    if (log_lock_ >= 0) ::close(log_lock_);
    log_lock_ = -1;
}

void CMatchLoc::Log(const char* format, ...)
{
    if (!log_) return;
    // Formatted whole, so lines of any length (long paths) come out whole.
    std::va_list args;
    va_start(args, format);
    const std::string text = Format_Text_V(format, args);
    va_end(args);
    if (std::fwrite(text.data(), 1, text.size(), log_) != text.size()) Log_Not_Written(errno);
}

void CMatchLoc::Run_Stopped(Run_Status status, const std::string& why)
{
    Log(" %s%s\n", Run_Status_Label(status), why.c_str());
    outcome_.Raise_Graver(status, why);
}

void CMatchLoc::Nothing_Scanned(const std::string& why)
{
    const int model = outcome_.Raised_Once(Run_Status::stopped, model_replaced_) ? 1 : 0;
    Run_Stopped(outcome_.Problems(Run_Status::stopped) > model ? Run_Status::stopped : Run_Status::not_started, why);
}

void CMatchLoc::Step_Skipped(const std::string& why)
{
    Log(" %s\n", why.c_str());
    outcome_.Raise(Run_Status::stopped, why);
}

void CMatchLoc::Output_Lost(const std::string& what)
{
    Log(" Error: %s not written\n", what.c_str());
    outcome_.Raise(Run_Status::output_lost, what + " not written");
}

std::string CMatchLoc::Keep_Lost_Lines(const std::string& text)
{
    if (log_) {
        Log("%s", text.c_str());
        if (FlushLog()) return log_path_;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    return "standard error";
}

int CMatchLoc::ReadMatchLocInp(const std::string& path, MatchLocParams* p, std::string* error)
{
    return ::ReadMatchLocInp(path, p, error);
}
