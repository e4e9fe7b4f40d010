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
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
// Reads of a list or value that keeps growing meanwhile.
constexpr int kAttributeTries = 4;

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The folder part of `path` with its '/', or empty for a bare name.
std::string Folder_Of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// False for an entry (a link, a file) that another user put in a sticky
// folder that everyone may write (/tmp), where it may have been planted to
// catch a save: the kernel's protected_symlinks and protected_regular rule,
// which a save that looks before it opens would otherwise bypass.
bool Shared_Folder_Allows(const struct stat& folder, const struct stat& entry)
{
    if (entry.st_uid == ::geteuid()) return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || folder.st_uid == entry.st_uid;
}

// The folder `folder` (a path, relative to `at`), open to work in.
int Open_Folder(int at, const std::string& folder)
{
    return ::openat(at, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Opens the folder of `path` and follows the links of its last part, each
// read in the folder it stands in, to the name of a file or a free name
// (what a dangling link names). Returns the folder with the name in *name,
// or -1 with errno for a loop, a link that may not be followed, a folder
// that cannot be opened or a name that cannot be looked up.
int Find_Place(const std::string& path, std::string* name)
{
    std::string folder = Folder_Of(path);
    *name = path.substr(folder.size());
    int dir = Open_Folder(AT_FDCWD, folder);
    for (int hops = 0; dir >= 0; ++hops) {
        struct stat st {}, here {};
        if (name->empty()) {
            errno = EISDIR;
            break;
        }
        if (::fstatat(dir, name->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return dir;
            break;
        }
        if (!S_ISLNK(st.st_mode)) return dir;
        if (hops == kMaxLinkHops) {
            errno = ELOOP;
            break;
        }
        if (::fstat(dir, &here) != 0) break;
        if (!Shared_Folder_Allows(here, st)) {
            errno = EACCES;
            break;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(dir, name->c_str(), text.data(), text.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) {
            if (n >= 0) errno = ENAMETOOLONG;
            break;
        }
        text.resize(static_cast<std::size_t>(n));
        folder = Folder_Of(text);
        *name = text.substr(folder.size());
        if (folder.empty()) continue;
        // Relative to the folder the link stands in; an absolute one from the root.
        const int next = Open_Folder(dir, folder);
        ::close(dir);
        dir = next;
    }
    if (dir >= 0) {
        const int error = errno;
        ::close(dir);
        errno = error;
    }
    return -1;
}

// A temporary's name for the file `name`: the name and ".part-<pid>-<n>",
// the name cut (at a character boundary) where the whole would be longer
// than the folder's file system allows.
std::string Temp_Name(const std::string& name, long longest_name, unsigned n)
{
    const std::string suffix = ".part-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    const auto room = static_cast<std::size_t>(std::max<long>(longest_name - static_cast<long>(suffix.size()), 1));
    std::string kept = name;
    if (kept.size() > room) {
        std::size_t cut = room;
        while (cut > 1 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
        kept.resize(cut);
    }
    return kept + suffix;
}

// Creates a temporary for the file `name` in the folder `dir`, readable and
// writable, with `mode` (less the umask). Returns its descriptor with its
// name in *temp, or -1.
int Create_Temp(int dir, const std::string& name, mode_t mode, std::string* temp)
{
    long longest = ::fpathconf(dir, _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = Temp_Name(name, longest, temp_counter.fetch_add(1));
        const int fd = ::openat(dir, temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    temp->clear();
    return -1;
}

// Whether the empty temporary `fd` can be given the owner and group of
// `old`: tried, and then the temporary is the saver's again, so that nobody
// else may open it while it is written.
bool May_Take_Owner(int fd, const struct stat& old)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0 || ::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    (void)::fchown(fd, made.st_uid, made.st_gid);
    return true;
}

bool Same_File(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Reads a value of unknown size with `call(buffer, size)` (a size query
// with no buffer), again where it grew between the two calls. False with
// errno when it cannot be read.
template <class Call>
bool Read_Sized(Call call, std::string* out)
{
    for (int attempt = 0; attempt < kAttributeTries; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        out->assign(static_cast<std::size_t>(size), '\0');
        if (size == 0) return true;
        const ssize_t got = call(out->data(), out->size());
        if (got >= 0) {
            out->resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    errno = ERANGE;
    return false;
}

bool Read_Attribute(int fd, const char* name, std::string* value)
{
    return Read_Sized([&](char* p, std::size_t n) { return ::fgetxattr(fd, name, p, n); }, value);
}

struct Attribute {
    std::string name, value;
};

// The extended attributes of `fd` that this process can see, its ACL among
// them (system.posix_acl_access). None where the file system keeps none;
// false when they cannot be read.
bool Read_Attributes(int fd, std::vector<Attribute>* out)
{
    out->clear();
    std::string names;
    if (!Read_Sized([&](char* p, std::size_t n) { return ::flistxattr(fd, p, n); }, &names))
        return errno == ENOTSUP;
    for (std::size_t at = 0; at < names.size();) {
        std::string name(names.c_str() + at);
        at += name.size() + 1;
        std::string value;
        if (name.empty()) continue;
        if (!Read_Attribute(fd, name.c_str(), &value)) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return false;
        }
        out->push_back({std::move(name), std::move(value)});
    }
    return true;
}

// Gives `fd` each of `attributes` that it does not hold already, takes away
// an ACL that they do not have (one inherited from the folder's default
// ACL), and then gives it `mode`: after the ACL, whose permissions the mode
// repeats, as setting an ACL may clear the set-group-ID bit. False when one
// of them cannot be given.
bool Give_Attributes_And_Mode(int fd, const std::vector<Attribute>& attributes, mode_t mode)
{
    bool acl = false;
    for (const Attribute& a : attributes) {
        acl = acl || a.name == kAccessAcl;
        std::string now;
        if (Read_Attribute(fd, a.name.c_str(), &now) && now == a.value) continue;
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0) return false;
    }
    if (!acl && ::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
    return ::fchmod(fd, mode & 07777) == 0;
}

// The ACL of `fd`, empty when it has none.
bool Read_Acl(int fd, std::string* acl)
{
    if (Read_Attribute(fd, kAccessAcl, acl)) return true;
    acl->clear();
    return errno == ENODATA || errno == ENOTSUP;
}

// Gives the complete temporary `fd` what the file `old` has besides its
// bytes: owner and group first (a new owner clears set-id bits and file
// capabilities), then extended attributes, ACL and mode. False when any of
// it cannot be given as it was: the replacement would then lose something,
// or let someone do more than before.
bool Give_Identity(int fd, int old)
{
    struct stat was {}, now {};
    std::vector<Attribute> attributes;
    if (::fstat(old, &was) != 0 || !Read_Attributes(old, &attributes)) return false;
    if (::fchown(fd, was.st_uid, was.st_gid) != 0 || !Give_Attributes_And_Mode(fd, attributes, was.st_mode))
        return false;
    std::string acl_was, acl_now;
    return ::fstat(fd, &now) == 0 && now.st_uid == was.st_uid && now.st_gid == was.st_gid &&
           (now.st_mode & 07777) == (was.st_mode & 07777) && Read_Acl(old, &acl_was) && Read_Acl(fd, &acl_now) &&
           acl_now == acl_was;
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
// The write clears set-id bits (a saver who is not root) and file
// capabilities: they are given back where the saver may.
bool Write_In_Place(int to, int from)
{
    if (!Lock_Whole(to)) return false;
    struct stat old {}, source {};
    if (::fstat(to, &old) != 0 || ::fstat(from, &source) != 0) return false;
    std::vector<Attribute> attributes;
    const bool restore = Read_Attributes(to, &attributes);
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
    if (::ftruncate(to, source.st_size) != 0) return false;
    // Not the saver's to give (another owner's set-id bits): the kernel's rule stands.
    if (restore) (void)Give_Attributes_And_Mode(to, attributes, old.st_mode);
    return Sync(to);
}

// Renames the temporary `temp` to `name`, both in the folder `dir`. A new
// file must not replace one that another program made under its name
// meanwhile: where the file system cannot rename without replacing, a link
// that fails on an existing name stands in.
bool Move_Into_Place(int dir, const std::string& temp, const std::string& name, bool is_new)
{
    if (!is_new) return ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0;
    if (::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::linkat(dir, temp.c_str(), dir, name.c_str(), 0) != 0) return false;
    ::unlinkat(dir, temp.c_str(), 0);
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

Replacing_File::Step Replacing_File::Adopt_Temp(int fd)
{
    file_ = ::fdopen(fd, "wb");
    if (file_) return Step::opened;
    ::close(fd);
    ::unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
    return Step::refused;
}

Replacing_File::Step Replacing_File::Try_Open()
{
    dir_ = Find_Place(target_, &name_);
    if (dir_ < 0) return Step::refused;
    struct stat st {}, folder {};
    if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return Step::refused;
        // A new file, where the name (or the dangling link it is) leads.
        const int fd = Create_Temp(dir_, name_, 0666, &temp_);
        if (fd < 0) return Step::refused;
        mode_ = Mode::create;
        return Adopt_Temp(fd);
    }
    if (S_ISLNK(st.st_mode)) return Step::changed;
    const bool stream = accepts_ == Accepts::files_and_streams && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
    if (!S_ISREG(st.st_mode) && !stream) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return Step::refused;
    }
    if (::fstat(dir_, &folder) != 0) return Step::refused;
    if (!Shared_Folder_Allows(folder, st)) {
        errno = EACCES;
        return Step::refused;
    }
    // Opened once, not through a link: what is written is what was opened,
    // whatever the name holds by now. The open also refuses a file the
    // caller may not write. A FIFO where a file stood must not hang the
    // save; one the caller writes to waits for its reader.
    const int fd = ::openat(dir_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (stream ? 0 : O_NONBLOCK));
    if (fd < 0) return errno == ELOOP || (errno == ENXIO && !stream) ? Step::changed : Step::refused;
    fd_ = fd;
    struct stat file {};
    if (::fstat(fd_, &file) != 0) return Step::refused;
    if (!Same_File(file, st) || (file.st_mode & S_IFMT) != (st.st_mode & S_IFMT)) return Step::changed;
    if (stream) {
        file_ = ::fdopen(fd_, "wb");
        if (!file_) return Step::refused;
        fd_ = -1;
        mode_ = Mode::stream;
        return Step::opened;
    }
    if (file.st_nlink == 1) {
        // Written private; owner, attributes and mode come once it is complete.
        const int temp = Create_Temp(dir_, name_, 0600, &temp_);
        if (temp >= 0 && May_Take_Owner(temp, file)) {
            mode_ = Mode::replace;
            return Adopt_Temp(temp);
        }
        if (temp >= 0) {
            ::close(temp);
            ::unlinkat(dir_, temp_.c_str(), 0);
        }
        temp_.clear();
    }
    // Other hard links, an owner or group the caller cannot give, or no
    // temporary beside it: the content is completed elsewhere first.
    file_ = Open_Staging();
    if (!file_) return Step::refused;
    mode_ = Mode::in_place;
    return Step::opened;
}

std::FILE* Replacing_File::Open()
{
    Discard();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Step step = Try_Open();
        if (step == Step::opened) return file_;
        const int error = errno;
        Discard();
        errno = error;
        if (step == Step::refused) return nullptr;
    }
    return nullptr;
}

bool Replacing_File::Commit()
{
    if (!file_) return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    switch (mode_) {
    case Mode::stream:
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        break;
    case Mode::replace:
        // A replacement that cannot be all the old file was: its bytes go in place.
        if (ok && !Give_Identity(::fileno(file_), fd_)) {
            ok = Write_In_Place(fd_, ::fileno(file_));
            break;
        }
        [[fallthrough]];
    case Mode::create:
        ok = ok && Sync(::fileno(file_));
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (ok && !Move_Into_Place(dir_, temp_, name_, mode_ == Mode::create)) {
            // A file mounted in place (a bind mount of one file) cannot be
            // renamed over: its bytes are written in place instead.
            ok = false;
            if (mode_ == Mode::replace && (errno == EBUSY || errno == EXDEV)) {
                const int from = ::openat(dir_, temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                ok = from >= 0 && Write_In_Place(fd_, from);
                if (from >= 0) ::close(from);
            }
        } else if (ok) {
            temp_.clear();
        }
        break;
    case Mode::in_place:
        ok = ok && Write_In_Place(fd_, ::fileno(file_));
        break;
    case Mode::none:
        ok = false;
        break;
    }
    if (fd_ >= 0) {
        // What was written in place may only now report its failure.
        ok = ::close(fd_) == 0 && ok;
        fd_ = -1;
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
    if (!temp_.empty()) ::unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
    name_.clear();
    mode_ = Mode::none;
}
