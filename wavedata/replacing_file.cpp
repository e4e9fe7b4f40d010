#include "wavedata/replacing_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> temp_counter{0};

// The kernel's own bound on links followed in a row.
constexpr int kMaxLinkHops = 40;
// A target that changes under the save this often is left alone.
constexpr int kAttempts = 3;
// How long an in-place save waits for another one on the same file.
constexpr int kLockTries = 1000;
constexpr auto kLockPause = std::chrono::milliseconds(10);

// The folder part of `path` with its '/', or empty for a bare name.
std::string Folder_Of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// False for a link that another user planted in a sticky folder that
// everyone may write (/tmp): the kernel's protected_symlinks rule, which a
// path followed link by link here would otherwise bypass.
bool May_Follow(const std::string& path, const struct stat& link)
{
    if (link.st_uid == ::geteuid()) return true;
    const std::string folder = Folder_Of(path);
    struct stat dir {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || dir.st_uid == link.st_uid;
}

// Where `path` leads when its last part is followed through symbolic links:
// the file's name, or the free name that a dangling link names. Empty for a
// loop, an unreadable link, one that may not be followed, or a name that
// cannot be looked up.
std::string Follow_Links(std::string path)
{
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? path : std::string();
        if (!S_ISLNK(st.st_mode)) return path;
        if (hops == kMaxLinkHops || !May_Follow(path, st)) return {};
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return {};
        text.resize(static_cast<std::size_t>(n));
        path = text[0] == '/' ? text : Folder_Of(path) + text;
    }
}

// A temporary's name beside `path`: the file's name and ".part-<pid>-<n>",
// the file's name cut (at a character boundary) where the whole would be
// longer than the folder's file system allows.
std::string Temp_Name(const std::string& path, long longest_name, unsigned n)
{
    const std::string folder = Folder_Of(path);
    std::string name = path.substr(folder.size());
    const std::string suffix = ".part-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    const auto room = static_cast<std::size_t>(std::max<long>(longest_name - static_cast<long>(suffix.size()), 1));
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return folder + name + suffix;
}

// Creates a temporary beside `path`, readable and writable, with `mode`
// (less the umask). Returns its descriptor with its name in *name, or -1.
int Create_Temp(const std::string& path, mode_t mode, std::string* name)
{
    const std::string folder = Folder_Of(path);
    long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = Temp_Name(path, longest, temp_counter.fetch_add(1));
        const int fd = ::open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    name->clear();
    return -1;
}

// Gives the temporary `fd` the owner, group and mode of `old`. False when
// the caller may not (another owner, a group the caller is not in).
bool Take_Identity(int fd, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    // The owner first: changing it clears the set-id bits of the mode.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

bool Same_File(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the regular file `path` for writing as it is, provided it is still
// the file `expected`. -1 otherwise.
int Open_In_Place(const std::string& path, const struct stat& expected)
{
    // Non-blocking, so that a FIFO put there meanwhile does not hang the save.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Same_File(st, expected)) return fd;
    ::close(fd);
    return -1;
}

// An unnamed file in the system's temporary folder ($TMPDIR or /tmp), open
// for reading and writing and closed on exec, so that programs started
// meanwhile do not inherit the content. Null when none can be made.
std::FILE* Open_Staging()
{
    const char* env = std::getenv("TMPDIR");
    const std::string folder = env && env[0] == '/' ? env : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // File systems without unnamed files: a named one, removed at once.
        std::string name = folder + "/quorvel-save-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "w+b");
    if (!f) ::close(fd);
    return f;
}

// Moves all `n` bytes at `at` with pread or pwrite, through short
// transfers and interruptions. False on an error or an early end.
template <class Call, class Byte>
bool Transfer_All(Call call, int fd, Byte* p, std::size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t k = call(fd, p, n, at);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
        at += k;
    }
    return true;
}

bool Write_At(int fd, const unsigned char* p, std::size_t n, off_t at) { return Transfer_All(::pwrite, fd, p, n, at); }

bool Read_At(int fd, unsigned char* p, std::size_t n, off_t at) { return Transfer_All(::pread, fd, p, n, at); }

bool Sync(int fd)
{
    while (::fsync(fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

void Restore_Length(int fd, off_t size)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size != size) (void)::ftruncate(fd, size);
}

// An advisory write lock on all of `fd` until it is closed, so that two
// in-place saves of one file do not interleave. False when another holder
// keeps it for about ten seconds; true where the file system has no locks.
bool Lock_Whole(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return true;
        std::this_thread::sleep_for(kLockPause);
    }
    return false;
}

// Overwrites the regular file `to` with the whole content of the file
// `from`, once its new length is reserved. False when anything failed; a
// failure before the first overwritten byte leaves the old bytes intact.
bool Write_In_Place(int to, int from)
{
    if (!Lock_Whole(to)) return false;
    struct stat old {}, source {};
    if (::fstat(to, &old) != 0 || ::fstat(from, &source) != 0) return false;
    constexpr std::size_t kPiece = 1 << 18;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPiece]);
    if (!buffer || !Reserve_File_Length(to, old.st_size, source.st_size)) return false;
    for (off_t at = 0; at < source.st_size;) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(kPiece, source.st_size - at));
        if (!Read_At(from, buffer.get(), n, at) || !Write_At(to, buffer.get(), n, at)) {
            // The old bytes may be partly overwritten; at least the length is the old one.
            Restore_Length(to, old.st_size);
            return false;
        }
        at += static_cast<off_t>(n);
    }
    return ::ftruncate(to, source.st_size) == 0 && Sync(to);
}

// Renames `temp` to `path`. A new file must not replace one that another
// program made under its name meanwhile: where the file system cannot rename
// without replacing, a link that fails on an existing name stands in.
bool Move_Into_Place(const std::string& temp, const std::string& path, bool is_new)
{
    if (!is_new) return std::rename(temp.c_str(), path.c_str()) == 0;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(temp.c_str(), path.c_str()) != 0) return false;
    ::unlink(temp.c_str());
    return true;
}

}  // namespace

bool Reserve_File_Length(int fd, off_t old_size, off_t size)
{
    if (size <= 0) return true;
    int status = 0;
    do status = ::fallocate(fd, 0, 0, size);
    while (status != 0 && errno == EINTR);
    if (status == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
        // An allocation that stopped part way may have moved the end.
        Restore_Length(fd, old_size);
        return false;
    }
    // No allocation ahead on this file system: writing zeros past the old
    // end claims the room without touching a byte of the old content, and
    // the sync makes a file system that counts late say so now. Holes within
    // the old length stay unreserved.
    if (size <= old_size) return true;
    static const unsigned char zeros[65536] = {};
    for (off_t at = old_size; at < size;) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(sizeof zeros, size - at));
        if (!Write_At(fd, zeros, n, at)) {
            Restore_Length(fd, old_size);
            return false;
        }
        at += static_cast<off_t>(n);
    }
    if (::fdatasync(fd) == 0) return true;
    Restore_Length(fd, old_size);
    return false;
}

bool Replacing_File::Adopt_Temp(int fd)
{
    file_ = ::fdopen(fd, "wb");
    if (file_) return true;
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
}

Replacing_File::Step Replacing_File::Try_Open()
{
    struct stat st {};
    if (::stat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT) return Step::refused;
        // A new file, where the name (or the dangling link it is) leads.
        resolved_ = Follow_Links(target_);
        if (resolved_.empty()) return Step::refused;
        struct stat there {};
        if (::lstat(resolved_.c_str(), &there) == 0) return Step::changed;
        const int fd = Create_Temp(resolved_, 0666, &temp_);
        if (fd < 0) return Step::refused;
        mode_ = Mode::create;
        return Adopt_Temp(fd) ? Step::opened : Step::refused;
    }
    if (!S_ISREG(st.st_mode)) return Step::refused;
    resolved_ = Follow_Links(target_);
    struct stat file {};
    if (resolved_.empty() || ::lstat(resolved_.c_str(), &file) != 0) return Step::refused;
    if (!Same_File(file, st)) return Step::changed;
    // A file the caller may not write is not replaced behind its back.
    if (::faccessat(AT_FDCWD, resolved_.c_str(), W_OK, AT_EACCESS) != 0) return Step::refused;
    if (st.st_nlink == 1) {
        // Created private; the old mode is given once the owner is.
        const int fd = Create_Temp(resolved_, 0600, &temp_);
        if (fd >= 0 && Take_Identity(fd, st)) {
            mode_ = Mode::replace;
            return Adopt_Temp(fd) ? Step::opened : Step::refused;
        }
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp_.c_str());
        }
        temp_.clear();
    }
    // Other hard links, an owner or group the caller cannot give, or no
    // temporary beside it: the content is completed elsewhere first.
    const int fd = Open_In_Place(resolved_, st);
    if (fd < 0) return Step::refused;
    file_ = Open_Staging();
    if (!file_) {
        ::close(fd);
        return Step::refused;
    }
    fd_ = fd;
    mode_ = Mode::in_place;
    return Step::opened;
}

std::FILE* Replacing_File::Open()
{
    Discard();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Step step = Try_Open();
        if (step == Step::opened) return file_;
        Discard();
        if (step == Step::refused) return nullptr;
    }
    return nullptr;
}

bool Replacing_File::Commit()
{
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    if (mode_ == Mode::in_place) {
        ok = ok && Write_In_Place(fd_, ::fileno(file_));
        ok = ::close(fd_) == 0 && ok;
        fd_ = -1;
    } else {
        ok = ok && Sync(::fileno(file_));
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (ok && !Move_Into_Place(temp_, resolved_, mode_ == Mode::create)) {
            // A file mounted in place (a bind mount of one file) cannot be
            // renamed over: its bytes are written in place instead.
            ok = false;
            struct stat st {};
            if (mode_ == Mode::replace && (errno == EBUSY || errno == EXDEV) && ::stat(resolved_.c_str(), &st) == 0) {
                const int to = Open_In_Place(resolved_, st);
                const int from = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                ok = to >= 0 && from >= 0 && Write_In_Place(to, from);
                if (to >= 0) ok = ::close(to) == 0 && ok;
                if (from >= 0) ::close(from);
            }
        } else if (ok) {
            temp_.clear();
        }
    }
    Discard();
    return ok;
}

void Replacing_File::Discard()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    mode_ = Mode::none;
}
