#include "wavedata/replacing_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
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
// Names tried for a temporary: counted ones first, then random ones.
constexpr int kCountedTemps = 10;
constexpr int kTempTries = 100;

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

// A folder reached while a path is followed: an open descriptor, or none
// for the current folder.
class Folder {
public:
    Folder() = default;
    ~Folder()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int At() const { return fd_ >= 0 ? fd_ : AT_FDCWD; }
    // Takes `fd` in its place; false (with errno) when it is -1.
    bool Reset(int fd)
    {
        if (fd < 0) return false;
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
        return true;
    }
    // The folder's descriptor, now the caller's; -1 with errno when the
    // current folder cannot be opened.
    int Release()
    {
        if (fd_ < 0) return ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// The folder `folder` (a path, relative to `at`), opened only where no
// symbolic link stands on its way; -1 otherwise (ELOOP), or where the
// kernel cannot look up that way.
int Open_Without_Links(int at, const std::string& folder)
{
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, at, folder.c_str(), &how, sizeof how));
}

// Whether the folder `at` lies in the process file system (/proc), whose
// links (/proc/self/fd/1, what /dev/stdout leads to) only the kernel can
// follow: their text ("pipe:[7]", "/data/name (deleted)") need not be a path.
bool In_Proc(int at)
{
    struct statfs fs {};
    const int status = at == AT_FDCWD ? ::statfs(".", &fs) : ::fstatfs(at, &fs);
    return status == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Follows `path` part by part from the root or the current folder, as the
// kernel would, but holding every link on the way, folders included, to
// the kernel's protected_symlinks rule: one that another user put in a
// sticky folder everyone may write (/tmp) is not followed (EACCES), so
// every folder a save ends in was reached by links the saver may follow.
// Returns the folder of the last part, open, with its name in *name: a
// file, a free name (what a dangling link names), or, with *by_kernel, a
// link of /proc to be opened through the kernel. -1 with errno for more
// than 40 links, a link that may not be followed, a path that ends in a
// folder, or a part that cannot be looked up.
int Find_Place(const std::string& path, std::string* name, bool* by_kernel)
{
    *by_kernel = false;
    Folder dir;
    std::string rest = path;  // what is left to follow, from `dir`
    bool whole = true;        // `rest` not yet tried in one lookup
    for (int links = 0;;) {
        if (rest.empty()) {
            errno = ENOENT;
            return -1;
        }
        const std::string folder = Folder_Of(rest);
        if (whole && !folder.empty() && dir.Reset(Open_Without_Links(dir.At(), folder))) {
            // The usual path, without links in its folders: one lookup.
            rest.erase(0, folder.size());
            if (rest.empty()) {
                errno = EISDIR;  // a path that ends in '/' names a folder
                return -1;
            }
        }
        whole = false;
        if (rest[0] == '/') {
            if (!dir.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))) return -1;
            rest.erase(0, rest.find_first_not_of('/'));
            if (rest.empty()) {
                errno = EISDIR;
                return -1;
            }
        }
        const std::size_t slash = rest.find('/');
        const bool last = slash == std::string::npos;
        const std::string part = rest.substr(0, slash);
        const std::size_t next = last ? rest.size() : rest.find_first_not_of('/', slash);
        if (next == std::string::npos) {
            errno = EISDIR;  // a path that ends in '/' names a folder
            return -1;
        }
        rest.erase(0, next);
        struct stat st {};
        if (::fstatat(dir.At(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!last || errno != ENOENT) return -1;
            *name = part;
            return dir.Release();
        }
        if (!S_ISLNK(st.st_mode)) {
            if (last) {
                *name = part;
                return dir.Release();
            }
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return -1;
            }
            if (!dir.Reset(::openat(dir.At(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))) return -1;
            continue;
        }
        struct stat here {};
        if (++links > kMaxLinkHops) {
            errno = ELOOP;
            return -1;
        }
        if (::fstatat(dir.At(), ".", &here, 0) != 0) return -1;
        if (!Shared_Folder_Allows(here, st)) {
            errno = EACCES;
            return -1;
        }
        if (In_Proc(dir.At())) {
            if (last) {
                *name = part;
                *by_kernel = true;
                return dir.Release();
            }
            if (!dir.Reset(::openat(dir.At(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))) return -1;
            continue;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(dir.At(), part.c_str(), text.data(), text.size());
        if (n < 0) return -1;
        if (static_cast<std::size_t>(n) >= text.size()) {
            errno = ENAMETOOLONG;
            return -1;
        }
        // Relative to the folder the link stands in; an absolute one from the root.
        text.resize(static_cast<std::size_t>(n));
        rest = last ? text : text + "/" + rest;
        whole = true;
    }
}

// A temporary's name for the file `name`: the name and ".part-<pid>-<n>",
// the name cut (at a character boundary) where the whole would be longer
// than the folder's file system allows.
std::string Temp_Name(const std::string& name, long longest_name, std::uint64_t n)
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

// The number of a temporary's name: the process's count for the first
// tries; after them, where the names are taken (another user may make them
// in a folder they share, the pid and the count guessed), a random one.
std::uint64_t Temp_Number(int attempt)
{
    std::uint64_t n = 0;
    if (attempt >= kCountedTemps && ::getrandom(&n, sizeof n, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof n))
        return n;
    return temp_counter.fetch_add(1);
}

// Creates a temporary for the file `name` in the folder `dir`, readable and
// writable, with `mode` (less the umask). Returns its descriptor with its
// name in *temp, or -1.
int Create_Temp(int dir, const std::string& name, mode_t mode, std::string* temp)
{
    long longest = ::fpathconf(dir, _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    for (int attempt = 0; attempt < kTempTries; ++attempt) {
        *temp = Temp_Name(name, longest, Temp_Number(attempt));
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
    if (::fstat(fd, &made) != 0) return false;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return true;  // the usual case: nothing to give
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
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
// repeats, as setting an ACL may clear the set-group-ID bit. An attribute
// that cannot be given (a file capability, to a saver who is not root) does
// not keep the mode, set-id bits too, from being given; an ACL that cannot
// be given as it was does, as the mode alone may let more than the ACL did.
// False when any of it cannot be given.
bool Give_Attributes_And_Mode(int fd, const std::vector<Attribute>& attributes, mode_t mode)
{
    bool acl = false, all = true;
    for (const Attribute& a : attributes) {
        const bool is_acl = a.name == kAccessAcl;
        acl = acl || is_acl;
        std::string now;
        if (Read_Attribute(fd, a.name.c_str(), &now) && now == a.value) continue;
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) == 0) continue;
        if (is_acl) return false;
        all = false;
    }
    if (!acl && ::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
    return ::fchmod(fd, mode & 07777) == 0 && all;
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

// An unnamed file in the temporary folder ($TMPDIR or /tmp), open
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

// False for a folder marked append-only or immutable (chattr +a, +i): a
// temporary made there could neither take the file's name nor be removed.
bool Takes_Temporaries(int dir)
{
    constexpr unsigned marks = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    struct statx st {};
    if (::statx(dir, "", AT_EMPTY_PATH, 0, &st) == 0 && (st.stx_attributes_mask & marks) == marks)
        return (st.stx_attributes & marks) == 0;
    // A file system that does not report them: its own flags, where it has them.
    const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    int flags = 0;
    const bool marked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
    ::close(fd);
    return !marked;
}

// A FIFO or device takes what the stream holds in writes that a signal may
// interrupt (a handler without SA_RESTART): each goes on where it stopped,
// rather than failing the save with part of the file sent.
ssize_t Write_Stream(void* cookie, const char* bytes, std::size_t n)
{
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    for (std::size_t done = 0; done < n;) {
        const ssize_t k = ::write(fd, bytes + done, n - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return -1;
        done += static_cast<std::size_t>(k);
    }
    return static_cast<ssize_t>(n);
}

int Close_Stream(void* cookie) { return ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie))); }

// A stream over the FIFO or device `fd`, which it closes; null when none
// can be made (`fd` is left open then).
std::FILE* Open_Stream(int fd)
{
    const cookie_io_functions_t calls{nullptr, Write_Stream, nullptr, Close_Stream};
    return ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "wb", calls);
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

Replacing_File::Step Replacing_File::Take_Stream()
{
    file_ = Open_Stream(fd_);
    if (!file_) return Step::refused;
    fd_ = -1;
    mode_ = Mode::stream;
    return Step::opened;
}

Replacing_File::Step Replacing_File::Open_By_Kernel()
{
    // Opened once, and what was opened decides: a FIFO or device takes the
    // bytes as they come, a regular file is written in place (its name may
    // be gone, or not be the link's text), never a new file beside it.
    const bool streams = accepts_ == Accepts::files_and_streams;
    struct stat file {};
    if (!streams && ::fstatat(dir_, name_.c_str(), &file, 0) == 0 && !S_ISREG(file.st_mode)) {
        // Not even opened: a FIFO's reader would take the close for an end.
        errno = S_ISDIR(file.st_mode) ? EISDIR : EINVAL;
        return Step::refused;
    }
    do fd_ = ::openat(dir_, name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (streams ? 0 : O_NONBLOCK));
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0 || ::fstat(fd_, &file) != 0) return Step::refused;
    if (streams && (S_ISFIFO(file.st_mode) || S_ISCHR(file.st_mode))) return Take_Stream();
    if (!S_ISREG(file.st_mode)) {
        errno = EINVAL;
        return Step::refused;
    }
    file_ = Open_Staging();
    if (!file_) return Step::refused;
    mode_ = Mode::in_place;
    return Step::opened;
}

Replacing_File::Step Replacing_File::Try_Open()
{
    bool by_kernel = false;
    dir_ = Find_Place(target_, &name_, &by_kernel);
    if (dir_ < 0) return Step::refused;
    if (by_kernel) return Open_By_Kernel();
    struct stat st {}, folder {};
    if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return Step::refused;
        // A new file, where the name (or the dangling link it is) leads; a
        // marked folder would keep the temporary.
        if (!Takes_Temporaries(dir_)) {
            errno = EPERM;
            return Step::refused;
        }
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
    do fd_ = ::openat(dir_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (stream ? 0 : O_NONBLOCK));
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return errno == ELOOP || (errno == ENXIO && !stream) ? Step::changed : Step::refused;
    struct stat file {};
    if (::fstat(fd_, &file) != 0) return Step::refused;
    if (!Same_File(file, st) || (file.st_mode & S_IFMT) != (st.st_mode & S_IFMT)) return Step::changed;
    if (stream) return Take_Stream();
    if (file.st_nlink == 1 && Takes_Temporaries(dir_)) {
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
