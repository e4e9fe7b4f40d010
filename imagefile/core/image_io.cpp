#include "imagefile/core/image_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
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
// Reads of an attribute list or value that keeps growing meanwhile.
constexpr int kAttributeTries = 4;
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

// The folder part of `path` (a path relative to `at`) opened to work in.
int Open_Folder(int at, const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The last part of `path`.
std::string Name_Of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the folder of `path` and follows the links of its last part, each
// read in the folder it stands in, to the name of a file or a free name (a
// dangling link's). Returns the folder with the name in *name, or -1 for a
// loop, a link another user planted in a shared sticky folder, a folder
// that cannot be opened or a name that cannot be looked up.
int Find_Place(const std::string& path, std::string* name)
{
    Descriptor dir(Open_Folder(AT_FDCWD, path));
    *name = Name_Of(path);
    for (int hops = 0; dir.Get() >= 0 && !name->empty() && hops <= kMaxLinkHops; ++hops) {
        struct stat st {}, here {};
        if (fstatat(dir.Get(), name->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? dir.Release() : -1;
        if (!S_ISLNK(st.st_mode)) return dir.Release();
        if (fstat(dir.Get(), &here) != 0 || !Shared_Folder_Allows(here, st)) return -1;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlinkat(dir.Get(), name->c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return -1;
        link.resize(static_cast<size_t>(n));
        *name = Name_Of(link);
        // Relative to the folder the link stands in; an absolute one from the root.
        if (link.find('/') != std::string::npos) dir.Reset(Open_Folder(dir.Get(), link));
    }
    return -1;
}

// A temporary's name for the file `name`: the name and ".part-<pid>-<n>",
// the name cut (at a character boundary) where the whole would be longer
// than `longest` bytes.
std::string Temp_Name(const std::string& name, long longest, unsigned n)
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

// Creates a private temporary for the file `name` in the folder `dir`:
// its descriptor (read and write) with its name in *temp, or -1.
int Create_Temp(int dir, const std::string& name, std::string* temp)
{
    long longest = fpathconf(dir, _PC_NAME_MAX);
    if (longest <= 0) longest = NAME_MAX;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = Temp_Name(name, longest, temp_counter.fetch_add(1));
        const int fd = openat(dir, temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    if (fstat(fd, &made) != 0 || fchown(fd, old.st_uid, old.st_gid) != 0) return false;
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
// the set-group-ID bit. False when any of it cannot be given.
bool Give_Attributes_And_Mode(int fd, const Attributes& attributes, mode_t mode)
{
    bool acl = false;
    for (const auto& [name, value] : attributes) {
        acl = acl || name == kAccessAcl;
        std::string now;
        if (Read_Attribute(fd, name.c_str(), &now) && now == value) continue;
        if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    if (!acl && fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
    return fchmod(fd, mode & 07777) == 0;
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

// Overwrites the regular file `fd` with `size` bytes, its new length
// reserved first: a full disk refuses the save before anything is
// overwritten. False on failure.
bool Write_In_Place(int fd, const uint8_t* data, size_t size)
{
    struct stat now {};
    if (fstat(fd, &now) != 0) return false;
    Attributes attributes;
    const bool restore = Read_Attributes(fd, &attributes);
    const auto length = static_cast<off_t>(size);
    if (length > now.st_size && !Reserve_Length(fd, now.st_size, length)) return false;
    if (!Write_Fully(fd, data, size, 0)) {
        // Back to the old length; the old bytes may be partly overwritten.
        (void)ftruncate(fd, now.st_size);
        return false;
    }
    if (ftruncate(fd, length) != 0) return false;
    // The write cleared set-id bits (a saver who is not root) and file
    // capabilities: given back where the saver may; another owner's set-id
    // bits stay cleared, as the kernel wants.
    if (restore) (void)Give_Attributes_And_Mode(fd, attributes, now.st_mode);
    return fsync(fd) == 0;
}

// Writes the whole file `from` (a complete replacement) over the
// destination `to`, in place.
bool Copy_In_Place(int from, int to)
{
    struct stat st {};
    if (fstat(from, &st) != 0 || static_cast<uint64_t>(st.st_size) > SIZE_MAX) return false;
    const auto count = static_cast<size_t>(st.st_size);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count ? count : 1]);
    size_t got = 0;
    while (bytes && got < count) {
        const ssize_t n = pread(from, bytes.get() + got, count - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return bytes && Write_In_Place(to, bytes.get(), count);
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

std::unique_ptr<SaveFile> SaveFile::Open(const char* name)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool changed = false;
        std::unique_ptr<SaveFile> save = Try_Open(name, &changed);
        if (save || !changed) return save;
    }
    return nullptr;
}

std::unique_ptr<SaveFile> SaveFile::Try_Open(const char* path, bool* changed)
{
    std::string name;
    Descriptor dir(Find_Place(path, &name));
    if (dir.Get() < 0) return nullptr;
    auto make = [&](Mode mode, std::string temp, int fd, std::unique_ptr<ImageIO> body) {
        return std::unique_ptr<SaveFile>(
            new SaveFile(mode, dir.Release(), std::move(name), std::move(temp), fd, std::move(body)));
    };
    struct stat old {}, folder {}, file {};
    if (fstatat(dir.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return nullptr;
        const int fd = openat(dir.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        *changed = fd < 0 && errno == EEXIST;
        if (fd < 0) return nullptr;
        return make(Mode::created, {}, -1, FileIO::Adopt(fd));
    }
    *changed = S_ISLNK(old.st_mode);
    const bool stream = S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode);
    if ((!S_ISREG(old.st_mode) && !stream) || fstat(dir.Get(), &folder) != 0 || !Shared_Folder_Allows(folder, old))
        return nullptr;
    // Opened once, not through a link: what is written is what was opened,
    // whatever the name holds by now; the open also refuses a destination
    // the caller may not write. A FIFO without a reader refuses the save
    // rather than waiting for one.
    Descriptor fd(openat(dir.Get(), name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        *changed = errno == ELOOP;
        return nullptr;
    }
    if (fstat(fd.Get(), &file) != 0 || !Same_File(file, old) || (file.st_mode & S_IFMT) != (old.st_mode & S_IFMT)) {
        *changed = true;
        return nullptr;
    }
    if (stream) {
        const int flags = fcntl(fd.Get(), F_GETFL);
        if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
        return make(Mode::stream, {}, fd.Release(), std::make_unique<MemWriter>());
    }
    if (file.st_nlink == 1) {
        // Written private; owner, attributes and mode come once it is complete.
        std::string temp;
        Descriptor made(Create_Temp(dir.Get(), name, &temp));
        if (made.Get() >= 0 && May_Take_Owner(made.Get(), file))
            return make(Mode::replace, std::move(temp), fd.Release(), FileIO::Adopt(made.Release()));
        if (made.Get() >= 0) unlinkat(dir.Get(), temp.c_str(), 0);
    }
    // Other hard links, another owner, or no room for a temporary file in
    // the folder.
    return make(Mode::in_place, {}, fd.Release(), std::make_unique<MemWriter>());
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
            const bool copied = Copy_In_Place(body.Descriptor(), fd_);
            Discard();
            return copied ? IMG_OK : IMG_SHORT_WRITE;
        }
        if (!body.Sync() || !body.Close()) break;
        if (renameat(dir_, temp_.c_str(), dir_, name_.c_str()) != 0) {
            // A file mounted in place (a bind mount of one file) cannot be
            // renamed over: the complete temporary is written into it.
            const bool mounted = errno == EBUSY || errno == EXDEV;
            const Descriptor from(mounted ? openat(dir_, temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
            const bool copied = from.Get() >= 0 && Copy_In_Place(from.Get(), fd_);
            Discard();
            if (copied) return IMG_OK;
            return mounted ? IMG_SHORT_WRITE : IMG_CANNOT_CREATE;
        }
        Keep();
        return IMG_OK;
    }
    case Mode::in_place: {
        const auto& bytes = static_cast<const MemWriter&>(*body_);
        if (!Write_In_Place(fd_, bytes.Data(), bytes.Size()) || !Keep()) break;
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
