#include "imagefile/core/image_io.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "imagefile/core/image_errors.h"

bool ImageIO::Read_All(void* destination, size_t count)
{
    size_t got = 0;
    return Read(destination, count, &got) && got == count;
}

bool ImageIO::Write_All(const void* source, size_t count)
{
    size_t put = 0;
    return Write(source, count, &put) && put == count;
}

std::unique_ptr<FileIO> FileIO::Open_Read(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<FileIO>(new FileIO(fd));
}

std::unique_ptr<FileIO> FileIO::Adopt(int fd) { return std::unique_ptr<FileIO>(new FileIO(fd)); }

FileIO::~FileIO() { Close(); }

bool FileIO::Read(void* destination, size_t count, size_t* got)
{
    *got = 0;
    auto* p = static_cast<uint8_t*>(destination);
    while (*got < count) {
        const ssize_t n = ::read(fd_, p + *got, count - *got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        *got += static_cast<size_t>(n);
    }
    return true;
}

bool FileIO::Write(const void* source, size_t count, size_t* put)
{
    *put = 0;
    const auto* p = static_cast<const uint8_t*>(source);
    while (*put < count) {
        const ssize_t n = ::write(fd_, p + *put, count - *put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        *put += static_cast<size_t>(n);
    }
    return true;
}

int64_t FileIO::Seek(int64_t distance, int origin)
{
    const int whence = origin == from_start ? SEEK_SET : origin == from_current ? SEEK_CUR : SEEK_END;
    const off_t at = ::lseek(fd_, static_cast<off_t>(distance), whence);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

bool FileIO::Sync()
{
    if (fd_ < 0) return false;
    while (::fsync(fd_) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool FileIO::Close()
{
    if (fd_ < 0) return true;
    const int status = ::close(fd_);
    fd_ = -1;
    return status == 0;
}

bool MemReader::Read(void* destination, size_t count, size_t* got)
{
    const uint64_t left = position_ < size_ ? size_ - position_ : 0;
    *got = static_cast<size_t>(count < left ? count : left);
    if (*got) std::memcpy(destination, data_ + position_, *got);
    position_ += *got;
    return true;
}

bool MemReader::Write(const void*, size_t, size_t* put)
{
    *put = 0;
    return false;
}

namespace {

// The position a seek asks for, or -1 when it would be negative.
int64_t Seek_Target(int64_t distance, int origin, uint64_t current, uint64_t end)
{
    int64_t base = 0;
    if (origin == ImageIO::from_current)
        base = static_cast<int64_t>(current);
    else if (origin == ImageIO::from_end)
        base = static_cast<int64_t>(end);
    else if (origin != ImageIO::from_start)
        return static_cast<int64_t>(current);
    if (distance < 0 && base < -distance) return -1;
    return base + distance;
}

}  // namespace

int64_t MemReader::Seek(int64_t distance, int origin)
{
    const int64_t at = Seek_Target(distance, origin, position_, size_);
    if (at >= 0) position_ = static_cast<uint64_t>(at);
    return at;
}

bool MemWriter::Read(void*, size_t, size_t* got)
{
    *got = 0;
    return false;
}

MemWriter::~MemWriter() { std::free(data_); }

bool MemWriter::Write(const void* source, size_t count, size_t* put)
{
    *put = 0;
    if (count == 0) return true;
    if (position_ > SIZE_MAX - count) return false;
    const size_t end = static_cast<size_t>(position_) + count;
    if (end > capacity_) {
        // Large blocks grow by remapping, so doubling costs no copies.
        const size_t grown = std::max(end, std::max<size_t>(capacity_ * 2, 65536));
        auto* more = static_cast<uint8_t*>(std::realloc(data_, grown));
        if (!more) return false;
        data_ = more;
        capacity_ = grown;
    }
    if (position_ > size_) std::memset(data_ + size_, 0, static_cast<size_t>(position_) - size_);
    std::memcpy(data_ + position_, source, count);
    size_ = std::max(size_, end);
    position_ = end;
    *put = count;
    return true;
}

int64_t MemWriter::Seek(int64_t distance, int origin)
{
    const int64_t at = Seek_Target(distance, origin, position_, size_);
    if (at >= 0) position_ = static_cast<uint64_t>(at);
    return at;
}

int MemWriter::Collect(void** block, size_t* size)
{
    *block = nullptr;
    *size = 0;
    if (size_ == 0) return IMG_NO_MEMORY;
    void* shrunk = std::realloc(data_, size_);
    *block = shrunk ? shrunk : data_;
    *size = size_;
    data_ = nullptr;
    size_ = capacity_ = 0;
    position_ = 0;
    return IMG_OK;
}

int Check_Memory_Source(const char* name, const void* block, size_t size)
{
    if (!name && (!block || size < 100)) return IMG_SHORT_MEMORY_BLOCK;
    return IMG_OK;
}

std::unique_ptr<ImageIO> Open_Source_For_Read(const char* name, const void* block, size_t size)
{
    if (name) return FileIO::Open_Read(name);
    if (!block) return nullptr;
    return std::make_unique<MemReader>(block, size);
}

namespace {

// Writes all n bytes, at `at` or (with -1) where the file stands.
bool Write_Fully(int fd, const uint8_t* p, size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t k = at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
        if (at >= 0) at += k;
    }
    return true;
}

// The kernel's own bound on links followed in a row.
constexpr int kMaxLinkHops = 40;
// A destination that changes under the save this often is left alone.
constexpr int kAttempts = 3;
// An append starts again on the file that took the name while it waited
// (another append's) at most this often.
constexpr int kMoves = 1000;
// Reads of an attribute list or value that keeps growing meanwhile.
constexpr int kAttributeTries = 4;
// How long an in-place save waits for another one of the same file.
constexpr int kLockTries = 1000;
constexpr auto kLockPause = std::chrono::milliseconds(10);
// Names tried for a temporary: counted ones first, then random ones.
constexpr int kCountedTemps = 10;
constexpr int kTempTries = 100;
constexpr const char* kAccessAcl = "system.posix_acl_access";

std::atomic<unsigned> temp_counter{0};

bool Same_File(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A descriptor closed when it goes out of scope, unless released.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Takes `fd` in place of the one held (computed before that is closed).
    void Reset(int fd)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // The same where `fd` is valid; false (with errno), keeping the one
    // held, where it is -1.
    bool Replace(int fd)
    {
        if (fd < 0) return false;
        Reset(fd);
        return true;
    }
    int Release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// False for an entry (a link, a file) that another user put in a sticky
// folder that everyone may write (/tmp), where it may have been planted to
// catch a save: the kernel's protected_symlinks and protected_regular rule.
bool Shared_Folder_Allows(const struct stat& folder, const struct stat& entry)
{
    if (entry.st_uid == geteuid()) return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || folder.st_uid == entry.st_uid;
}

// The folder part of `path`, with its '/'; empty for a bare name.
std::string Folder_Part(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder `folder` (relative to `at`), opened only where no symbolic
// link stands on its way: -1 otherwise, or where the kernel cannot look up
// that way.
int Open_Without_Links(int at, const std::string& folder)
{
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(syscall(SYS_openat2, at, folder.c_str(), &how, sizeof how));
}

// Whether the folder `at` is in /proc, whose links (/proc/self/fd/1, what
// /dev/stdout leads to) only the kernel can follow: their text ("pipe:[7]",
// "/data/name (deleted)") need not be a path.
bool In_Proc(int at)
{
    struct statfs fs {};
    return (at == AT_FDCWD ? statfs(".", &fs) : fstatfs(at, &fs)) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Follows `path` from the root or the current folder, a part at a time, as
// the kernel would, holding every link on the way (folders too) to its
// protected_symlinks rule: a link that another user put in a shared sticky
// folder (/tmp) is not followed, so every folder a save ends in was reached
// by links the saver may follow. Returns the folder of the last part, open,
// with its name in *name: a file, a free name (a dangling link's), or, with
// *by_kernel, a link of /proc to be opened through the kernel. -1 for more
// than 40 links, a link that may not be followed, a path that names a
// folder, or a part that cannot be looked up.
int Find_Place(const std::string& path, std::string* name, bool* by_kernel)
{
    *by_kernel = false;
    Descriptor dir;
    auto at = [&] { return dir.Get() >= 0 ? dir.Get() : AT_FDCWD; };
    auto found = [&](const std::string& part) {
        *name = part;
        return dir.Get() >= 0 ? dir.Release() : open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    };
    std::string rest = path;  // what is left to follow, from `dir`
    bool whole = true;        // `rest` not yet tried in one lookup
    for (int links = 0; !rest.empty();) {
        const std::string folder = Folder_Part(rest);
        // The usual path, without links in its folders: one lookup.
        if (whole && !folder.empty() && dir.Replace(Open_Without_Links(at(), folder))) rest.erase(0, folder.size());
        whole = false;
        if (!rest.empty() && rest[0] == '/') {
            if (!dir.Replace(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))) return -1;
            rest.erase(0, rest.find_first_not_of('/'));
        }
        const size_t slash = rest.find('/');
        const size_t next = slash == std::string::npos ? rest.size() : rest.find_first_not_of('/', slash);
        if (rest.empty() || next == std::string::npos) return -1;  // a folder
        const bool last = slash == std::string::npos;
        const std::string part = rest.substr(0, slash);
        rest.erase(0, next);
        struct stat st {}, here {};
        if (fstatat(at(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return last && errno == ENOENT ? found(part) : -1;
        if (last && !S_ISLNK(st.st_mode)) return found(part);
        if (S_ISDIR(st.st_mode)) {
            if (!dir.Replace(openat(at(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))) return -1;
            continue;
        }
        if (!S_ISLNK(st.st_mode) || ++links > kMaxLinkHops || fstatat(at(), ".", &here, 0) != 0 ||
            !Shared_Folder_Allows(here, st))
            return -1;
        if (In_Proc(at())) {
            *by_kernel = last;
            if (last) return found(part);
            if (!dir.Replace(openat(at(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))) return -1;
            continue;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t n = readlinkat(at(), part.c_str(), text.data(), text.size());
        if (n < 0 || static_cast<size_t>(n) >= text.size()) return -1;
        // Relative to the folder the link stands in; an absolute one from the root.
        text.resize(static_cast<size_t>(n));
        rest = last ? text : text + "/" + rest;
        whole = true;
    }
    return -1;
}

// A temporary's name for the file `name`: the name and ".part-<pid>-<n>",
// the name cut (at a character boundary) where the whole would be longer
// than `longest` bytes.
std::string Temp_Name(const std::string& name, long longest, uint64_t n)
{
    const std::string suffix = ".part-" + std::to_string(getpid()) + "-" + std::to_string(n);
    std::string kept = name;
    const auto room = static_cast<size_t>(std::max<long>(longest - static_cast<long>(suffix.size()), 1));
    if (kept.size() > room) {
        size_t cut = room;
        while (cut > 1 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
        kept.resize(cut);
    }
    return kept + suffix;
}

// The number in a temporary's name: the process's count for the first
// tries, then, where those names are taken (another user may make them in
// a folder they share, guessing the pid and the count), a random one.
uint64_t Temp_Number(int attempt)
{
    uint64_t n = 0;
    if (attempt >= kCountedTemps && getrandom(&n, sizeof n, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof n)) return n;
    return temp_counter.fetch_add(1);
}

// Creates a temporary for the file `name` in the folder `dir` (private
// unless `mode` says otherwise): its descriptor (read and write) with its
// name in *temp, or -1.
int Create_Temp(int dir, const std::string& name, std::string* temp, mode_t mode = 0600)
{
    long longest = fpathconf(dir, _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    for (int attempt = 0; attempt < kTempTries; ++attempt) {
        *temp = Temp_Name(name, longest, Temp_Number(attempt));
        const int fd = openat(dir, temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Whether the empty temporary `fd` can be given the owner and group of
// `old`: tried, and then it is the saver's again, so that nobody else may
// open it while it is written.
bool May_Take_Owner(int fd, const struct stat& old)
{
    struct stat made {};
    if (fstat(fd, &made) != 0) return false;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return true;  // the usual case: nothing to give
    if (fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    (void)fchown(fd, made.st_uid, made.st_gid);
    return true;
}

// Reads a value of unknown size with `call(buffer, size)` (a size query
// with no buffer), again where it grew between the two calls.
template <class Call>
bool Read_Sized(Call call, std::string* out)
{
    for (int attempt = 0; attempt < kAttributeTries; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        out->assign(static_cast<size_t>(size), '\0');
        if (size == 0) return true;
        const ssize_t got = call(out->data(), out->size());
        if (got >= 0) {
            out->resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    errno = ERANGE;
    return false;
}

bool Read_Attribute(int fd, const char* name, std::string* value)
{
    return Read_Sized([&](char* p, size_t n) { return fgetxattr(fd, name, p, n); }, value);
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The extended attributes of `fd` that this process can see, its ACL among
// them. None where the file system keeps none; false when they cannot be read.
bool Read_Attributes(int fd, Attributes* out)
{
    out->clear();
    std::string names;
    if (!Read_Sized([&](char* p, size_t n) { return flistxattr(fd, p, n); }, &names)) return errno == ENOTSUP;
    for (size_t at = 0; at < names.size();) {
        std::string name(names.c_str() + at), value;
        at += name.size() + 1;
        if (name.empty()) continue;
        if (Read_Attribute(fd, name.c_str(), &value))
            out->emplace_back(std::move(name), std::move(value));
        else if (errno != ENODATA)  // not removed meanwhile
            return false;
    }
    return true;
}

// Gives `fd` the `attributes` it does not hold already, takes away an ACL
// they do not have (one inherited from the folder), then gives it `mode`:
// after the ACL, which the mode's permissions repeat, as an ACL may clear
// the set-group-ID bit. An attribute that cannot be given (a capability, to
// a saver who is not root) does not keep the mode and its set-id bits from
// being given; an ACL that cannot be given does, as the mode alone may let
// more than the ACL did. False when any of it cannot be given.
bool Give_Attributes_And_Mode(int fd, const Attributes& attributes, mode_t mode)
{
    bool acl = false, all = true;
    for (const auto& [name, value] : attributes) {
        const bool is_acl = name == kAccessAcl;
        acl = acl || is_acl;
        std::string now;
        if ((Read_Attribute(fd, name.c_str(), &now) && now == value) ||
            fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0)
            continue;
        if (is_acl) return false;
        all = false;
    }
    if (!acl && fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
    return fchmod(fd, mode & 07777) == 0 && all;
}

// The ACL of `fd` in *acl, empty when it has none.
bool Read_Acl(int fd, std::string* acl)
{
    if (Read_Attribute(fd, kAccessAcl, acl)) return true;
    acl->clear();
    return errno == ENODATA || errno == ENOTSUP;
}

// Gives the complete replacement `fd` what the destination `old` has
// besides its bytes: owner and group first (a new owner clears set-id bits
// and file capabilities), then extended attributes, ACL and mode. False when
// any of it cannot be given as it was: the replacement would lose something,
// or let someone do more than before.
bool Give_Identity(int fd, int old)
{
    struct stat was {}, now {};
    Attributes attributes;
    if (fstat(old, &was) != 0 || !Read_Attributes(old, &attributes)) return false;
    if (fchown(fd, was.st_uid, was.st_gid) != 0 || !Give_Attributes_And_Mode(fd, attributes, was.st_mode)) return false;
    std::string acl_was, acl_now;
    return fstat(fd, &now) == 0 && now.st_uid == was.st_uid && now.st_gid == was.st_gid &&
           (now.st_mode & 07777) == (was.st_mode & 07777) && Read_Acl(old, &acl_was) && Read_Acl(fd, &acl_now) &&
           acl_now == acl_was;
}

// Gives the file `fd` of `old_size` bytes room for `size` (more) bytes
// without touching a byte it holds: its blocks allocated, or where the file
// system cannot allocate ahead, zeros written past its end and synced, so a
// file system that counts late says so now. False, with the old length back,
// when the disk refuses.
bool Reserve_Length(int fd, off_t old_size, off_t size)
{
    int status;
    do status = fallocate(fd, 0, 0, size);
    while (status != 0 && errno == EINTR);
    if (status == 0) return true;
    bool ok = false;
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
        static const uint8_t zeros[65536] = {};
        ok = true;
        for (off_t at = old_size; ok && at < size;) {
            const auto n = static_cast<size_t>(std::min<off_t>(sizeof zeros, size - at));
            ok = Write_Fully(fd, zeros, n, at);
            at += static_cast<off_t>(n);
        }
        ok = ok && fdatasync(fd) == 0;
    }
    // An allocation or a write that stopped part way may have moved the end.
    if (!ok) (void)ftruncate(fd, old_size);
    return ok;
}

// An advisory write lock on all of `fd` until it is closed, the one every
// in-place save and every append of the file takes (Replacing_File's too),
// so that two never interleave. Each pause spends one of *tries: false
// once they are spent and another holder keeps it; true where the file
// system has no locks. The lock belongs to the open file, so taking it
// again through `fd` (or a copy of it) succeeds at once. `type` F_RDLCK
// takes a read lock instead, which only waits for writers.
bool Lock_Whole(int fd, int* tries, short type = F_WRLCK)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return true;
        if (*tries <= 0) return false;
        --*tries;
        std::this_thread::sleep_for(kLockPause);
    }
}

// Waits until no append holds the regular file that `name` in `dir` leads
// to (an append holds it from reading it until its result has the name)
// and keeps it from starting one: a read lock of that file, its descriptor
// in *held, until the caller's rename. True also where the name leads to
// nothing the lock applies to; false when another holder keeps it for
// about ten seconds.
bool Hold_Named(int dir, const std::string& name, Descriptor* held)
{
    int tries = kLockTries;
    for (int moves = 0; moves < kMoves; ++moves) {
        Descriptor fd(openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        struct stat file {}, named {};
        if (fd.Get() < 0 || fstat(fd.Get(), &file) != 0 || !S_ISREG(file.st_mode)) return true;
        if (!Lock_Whole(fd.Get(), &tries, F_RDLCK)) return false;
        // An append may have put its result under the name meanwhile.
        if (fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && Same_File(named, file)) {
            held->Reset(fd.Release());
            return true;
        }
    }
    return false;
}

// Overwrites the regular file `fd` with `size` bytes, its new length
// reserved first: a full disk refuses the save before anything is
// overwritten. IMG_OK; IMG_CANNOT_CREATE when another holder keeps the
// file's lock; IMG_SHORT_WRITE when the writing fails.
int Write_In_Place(int fd, const uint8_t* data, size_t size)
{
    int tries = kLockTries;
    if (!Lock_Whole(fd, &tries)) return IMG_CANNOT_CREATE;
    struct stat now {};
    if (fstat(fd, &now) != 0) return IMG_SHORT_WRITE;
    Attributes attributes;
    const bool restore = Read_Attributes(fd, &attributes);
    const auto length = static_cast<off_t>(size);
    if (length > now.st_size && !Reserve_Length(fd, now.st_size, length)) return IMG_SHORT_WRITE;
    if (!Write_Fully(fd, data, size, 0)) {
        // Back to the old length; the old bytes may be partly overwritten.
        (void)ftruncate(fd, now.st_size);
        return IMG_SHORT_WRITE;
    }
    if (ftruncate(fd, length) != 0) return IMG_SHORT_WRITE;
    // The write cleared set-id bits (a saver who is not root) and file
    // capabilities: given back where the saver may; another owner's set-id
    // bits stay cleared, as the kernel wants.
    if (restore) (void)Give_Attributes_And_Mode(fd, attributes, now.st_mode);
    return fsync(fd) == 0 ? IMG_OK : IMG_SHORT_WRITE;
}

// Writes the whole file `from` (a complete replacement) over the
// destination `to`, in place: Write_In_Place's result.
int Copy_In_Place(int from, int to)
{
    struct stat st {};
    if (fstat(from, &st) != 0 || static_cast<uint64_t>(st.st_size) > SIZE_MAX) return IMG_SHORT_WRITE;
    const auto count = static_cast<size_t>(st.st_size);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count ? count : 1]);
    size_t got = 0;
    while (bytes && got < count) {
        const ssize_t n = pread(from, bytes.get() + got, count - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return IMG_SHORT_WRITE;
        got += static_cast<size_t>(n);
    }
    return bytes ? Write_In_Place(to, bytes.get(), count) : IMG_SHORT_WRITE;
}

// False for a folder marked append-only or immutable (chattr +a, +i): a
// temporary made there could neither take the file's name nor be removed.
bool Takes_Temporaries(int dir)
{
    constexpr unsigned marks = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    struct statx st {};
    if (statx(dir, "", AT_EMPTY_PATH, 0, &st) == 0 && (st.stx_attributes_mask & marks) == marks)
        return (st.stx_attributes & marks) == 0;
    // A file system that does not report them: its own flags, where it has them.
    const Descriptor folder(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return folder.Get() < 0 || ioctl(folder.Get(), FS_IOC_GETFLAGS, &flags) != 0 ||
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

// Makes the file `name` in the folder `dir` and gives it the name already
// locked, so that an append that opens it meanwhile waits and then finds
// the whole of what this save writes: made as a temporary, locked and
// linked to the name (never over another file). Where the folder takes no
// temporaries or its file system no second links, it is created under the
// name and locked at once. Its descriptor, or -1 with *taken where another
// save made the name meanwhile.
int Create_Locked(int dir, const std::string& name, bool* taken)
{
    *taken = false;
    int tries = 0;  // nobody else holds a file just made
    std::string temp;
    Descriptor made(Takes_Temporaries(dir) ? Create_Temp(dir, name, &temp, 0666) : -1);
    if (made.Get() >= 0) {
        (void)Lock_Whole(made.Get(), &tries);
        const bool linked = linkat(dir, temp.c_str(), dir, name.c_str(), 0) == 0;
        const int why = errno;
        unlinkat(dir, temp.c_str(), 0);
        if (linked) return made.Release();
        *taken = why == EEXIST;
        if (why != EPERM && why != EOPNOTSUPP && why != EMLINK) return -1;
    }
    const int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    *taken = fd < 0 && errno == EEXIST;
    if (fd >= 0) (void)Lock_Whole(fd, &tries);
    return fd;
}

// Takes O_NONBLOCK off the FIFO or device `fd` (opened with it so that a
// FIFO without a reader does not hold the save): its writes wait for room.
bool Blocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool Close_Descriptor(int& fd)
{
    if (fd < 0) return true;
    const int status = ::close(fd);
    fd = -1;
    return status == 0;
}

}  // namespace

SaveFile::SaveFile(Mode mode, int dir, std::string name, std::string temp, int fd, std::unique_ptr<ImageIO> body)
    : mode_(mode), dir_(dir), name_(std::move(name)), temp_(std::move(temp)), fd_(fd), body_(std::move(body))
{
}

SaveFile::~SaveFile() { Close(); }

std::unique_ptr<SaveFile> SaveFile::Open(const char* name, Old_Content old)
{
    // The waits of every attempt share one span of about ten seconds.
    int lock_tries = kLockTries;
    for (int changes = 0, moves = 0; changes < kAttempts && moves < kMoves;) {
        Retry retry = Retry::no;
        std::unique_ptr<SaveFile> save = Try_Open(name, old == Old_Content::read, &lock_tries, &retry);
        if (save) save->appends_ = old == Old_Content::read;
        if (save || retry == Retry::no) return save;
        ++(retry == Retry::moved ? moves : changes);
    }
    return nullptr;
}

std::unique_ptr<SaveFile> SaveFile::Try_Open(const char* path, bool reads, int* lock_tries, Retry* retry)
{
    std::string name;
    bool by_kernel = false;
    Descriptor dir(Find_Place(path, &name, &by_kernel));
    if (dir.Get() < 0) return nullptr;
    auto make = [&](Mode mode, std::string temp, int fd, std::unique_ptr<ImageIO> body) {
        return std::unique_ptr<SaveFile>(
            new SaveFile(mode, dir.Release(), std::move(name), std::move(temp), fd, std::move(body)));
    };
    // A reader of the old content needs a file, opened to read it: a FIFO or
    // device has no old content and is refused without being opened.
    const int access = (reads ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat old {}, folder {}, file {};
    if (by_kernel) {
        // A link of /proc (what /dev/stdout leads to), opened once through
        // the kernel: what was opened decides. A file there is written in
        // place (its name may be gone, or not be the link's text).
        Descriptor fd(openat(dir.Get(), name.c_str(), access));
        if (fd.Get() < 0 || fstat(fd.Get(), &file) != 0) return nullptr;
        if (S_ISREG(file.st_mode) && reads && !Lock_Whole(fd.Get(), lock_tries)) return nullptr;
        if (S_ISREG(file.st_mode)) return make(Mode::in_place, {}, fd.Release(), std::make_unique<MemWriter>());
        if (reads || !(S_ISCHR(file.st_mode) || S_ISFIFO(file.st_mode)) || !Blocking(fd.Get())) return nullptr;
        return make(Mode::stream, {}, fd.Release(), std::make_unique<MemWriter>());
    }
    if (fstatat(dir.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return nullptr;
        // Made already locked, so that an append waits for the whole file.
        bool taken = false;
        const int fd = Create_Locked(dir.Get(), name, &taken);
        // Another save made it meanwhile: an append adds to what that one wrote.
        if (fd < 0 && taken) *retry = reads ? Retry::moved : Retry::changed;
        if (fd < 0) return nullptr;
        return make(Mode::created, {}, -1, FileIO::Adopt(fd));
    }
    if (S_ISLNK(old.st_mode)) *retry = Retry::changed;
    const bool stream = S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode);
    if ((!S_ISREG(old.st_mode) && !(stream && !reads)) || fstat(dir.Get(), &folder) != 0 ||
        !Shared_Folder_Allows(folder, old))
        return nullptr;
    // Opened once, not through a link: what is written (and read) is what
    // was opened, whatever the name holds by now; the open also refuses a
    // destination the caller may not write. A FIFO without a reader refuses
    // the save rather than waiting for one.
    Descriptor fd(openat(dir.Get(), name.c_str(), access | O_NOFOLLOW));
    if (fd.Get() < 0) {
        if (errno == ELOOP) *retry = Retry::changed;
        return nullptr;
    }
    if (fstat(fd.Get(), &file) != 0 || !Same_File(file, old) || (file.st_mode & S_IFMT) != (old.st_mode & S_IFMT)) {
        *retry = Retry::changed;
        return nullptr;
    }
    if (stream) {
        if (!Blocking(fd.Get())) return nullptr;
        return make(Mode::stream, {}, fd.Release(), std::make_unique<MemWriter>());
    }
    if (reads) {
        // The old pages are read under the lock, held until the result has
        // the name. Meanwhile another append may have put its result under
        // the name: then this one starts again on that file.
        struct stat named {};
        if (!Lock_Whole(fd.Get(), lock_tries)) return nullptr;
        if (fstatat(dir.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !Same_File(named, file)) {
            *retry = Retry::moved;
            return nullptr;
        }
        if (fstat(fd.Get(), &file) != 0) return nullptr;  // its links as they are now
    }
    if (file.st_nlink == 1 && Takes_Temporaries(dir.Get())) {
        // Written private; owner, attributes and mode come once it is complete.
        std::string temp;
        Descriptor made(Create_Temp(dir.Get(), name, &temp));
        if (made.Get() >= 0 && May_Take_Owner(made.Get(), file))
            return make(Mode::replace, std::move(temp), fd.Release(), FileIO::Adopt(made.Release()));
        if (made.Get() >= 0) unlinkat(dir.Get(), temp.c_str(), 0);
    }
    // Other hard links, another owner, no room for a temporary file in the
    // folder, or a folder marked append-only or immutable.
    return make(Mode::in_place, {}, fd.Release(), std::make_unique<MemWriter>());
}

bool SaveFile::Is_New() const { return mode_ == Mode::created; }

std::unique_ptr<ImageIO> SaveFile::Read_Old() const
{
    if (mode_ == Mode::created || mode_ == Mode::stream) return nullptr;
    // A second descriptor of the one open file, not a second open by name.
    const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return FileIO::Adopt(fd);
}

void SaveFile::Discard()
{
    if (!open_) return;
    open_ = false;
    if (mode_ == Mode::created) {
        // Removed only while the name still holds the file this save made.
        struct stat made {}, there {};
        const bool mine = fstat(static_cast<FileIO&>(*body_).Descriptor(), &made) == 0 &&
                          fstatat(dir_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && Same_File(made, there);
        if (mine) unlinkat(dir_, name_.c_str(), 0);
    }
    if (mode_ == Mode::replace) unlinkat(dir_, temp_.c_str(), 0);
    body_->Close();
    Close_Descriptor(fd_);
    Close_Descriptor(dir_);
}

bool SaveFile::Close()
{
    Discard();
    return true;
}

bool SaveFile::Keep()
{
    open_ = false;
    const bool closed = Close_Descriptor(fd_);
    Close_Descriptor(dir_);
    return closed;
}

int SaveFile::Commit(int result)
{
    if (!open_) return result == IMG_OK ? IMG_SHORT_WRITE : result;
    if (result != IMG_OK) {
        Discard();
        return result;
    }
    switch (mode_) {
    case Mode::created:
        if (!body_->Close()) break;
        Keep();
        return IMG_OK;
    case Mode::replace: {
        auto& body = static_cast<FileIO&>(*body_);
        // A replacement that cannot be all the old file was: its bytes go in place.
        if (!Give_Identity(body.Descriptor(), fd_)) {
            const int copied = Copy_In_Place(body.Descriptor(), fd_);
            Discard();
            return copied;
        }
        if (!body.Sync() || !body.Close()) break;
        // An append holds the file it read until its result has the name
        // (this save's own append already does).
        Descriptor named;
        if (!appends_ && !Hold_Named(dir_, name_, &named)) {
            Discard();
            return IMG_CANNOT_CREATE;
        }
        if (renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
            // A file mounted in place (a bind mount of one file) cannot be
            // renamed over: the complete temporary is written into it, under
            // the in-place write lock, which this save's own read lock of
            // the name would hold up.
            const bool mounted = errno == EBUSY || errno == EXDEV;
            named.Reset(-1);
            const Descriptor from(mounted ? openat(dir_, temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
            const int copied = !mounted ? IMG_CANNOT_CREATE
                               : from.Get() >= 0 ? Copy_In_Place(from.Get(), fd_)
                                                 : IMG_SHORT_WRITE;
            Discard();
            return copied;
        }
        Keep();
        return IMG_OK;
    }
    case Mode::in_place: {
        const auto& bytes = static_cast<const MemWriter&>(*body_);
        const int written = Write_In_Place(fd_, bytes.Data(), bytes.Size());
        if (written != IMG_OK) {
            Discard();
            return written;
        }
        if (!Keep()) break;
        return IMG_OK;
    }
    case Mode::stream: {
        const auto& bytes = static_cast<const MemWriter&>(*body_);
        if (!Write_Fully(fd_, bytes.Data(), bytes.Size(), -1) || !Keep()) break;
        return IMG_OK;
    }
    }
    Discard();
    return IMG_SHORT_WRITE;
}

std::unique_ptr<ImageIO> Open_Source_For_Write(const char* name)
{
    if (name) return SaveFile::Open(name);
    return std::make_unique<MemWriter>();
}

int Finish_Save(int result, const char* name, ImageIO& io, void** block, size_t* size)
{
    if (auto* file = dynamic_cast<SaveFile*>(&io)) return file->Commit(result);
    if (!name) {
        if (result == IMG_SHORT_WRITE) result = IMG_NO_MEMORY;
        if (result == IMG_OK && block && size) {
            auto* writer = dynamic_cast<MemWriter*>(&io);
            result = writer ? writer->Collect(block, size) : IMG_BAD_ARGUMENT;
        }
    }
    if (!io.Close() && result == IMG_OK) result = IMG_SHORT_WRITE;
    return result;
}

int Finish_Save(std::unique_lock<std::recursive_mutex> hold, int result, const char* name, ImageIO& io, void** block,
                size_t* size)
{
    if (hold.owns_lock()) hold.unlock();
    return Finish_Save(result, name, io, block, size);
}
