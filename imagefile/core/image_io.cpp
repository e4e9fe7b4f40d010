#include "imagefile/core/image_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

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

std::unique_ptr<FileIO> FileIO::Open_Write(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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

// Where a name that does not exist yet leads: through the symbolic links of
// its last part (a link whose target is missing). Empty for a loop.
std::string Follow_Links(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) return {};
        link.resize(static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        if (link[0] != '/' && slash != std::string::npos) link = path.substr(0, slash + 1) + link;
        path = link;
    }
    return {};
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
    const auto length = static_cast<off_t>(size);
    if (length > now.st_size && !Reserve_Length(fd, now.st_size, length)) return false;
    if (!Write_Fully(fd, data, size, 0)) {
        // Back to the old length; the old bytes may be partly overwritten.
        (void)ftruncate(fd, now.st_size);
        return false;
    }
    return ftruncate(fd, length) == 0 && fsync(fd) == 0;
}

// A file mounted in place (a bind mount of one file) cannot be renamed
// over: the complete temporary is written into it instead.
bool Copy_Over_Mount(const std::string& temp, const std::string& target)
{
    std::unique_ptr<FileIO> body = FileIO::Open_Read(temp.c_str());
    if (!body) return false;
    const int64_t size = body->Seek(0, ImageIO::from_end);
    if (size < 0 || static_cast<uint64_t>(size) > SIZE_MAX || body->Seek(0, ImageIO::from_start) != 0) return false;
    const auto count = static_cast<size_t>(size);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count ? count : 1]);
    if (!bytes || !body->Read_All(bytes.get(), count)) return false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Write_In_Place(fd, bytes.get(), count);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool Close_Descriptor(int& fd)
{
    if (fd < 0) return true;
    const int status = ::close(fd);
    fd = -1;
    return status == 0;
}

}  // namespace

SaveFile::SaveFile(Mode mode, std::string target, std::string temp, int fd, std::unique_ptr<ImageIO> body)
    : mode_(mode), target_(std::move(target)), temp_(std::move(temp)), fd_(fd), body_(std::move(body))
{
}

SaveFile::~SaveFile() { Close(); }

std::unique_ptr<SaveFile> SaveFile::Open(const char* name)
{
    auto make = [](Mode mode, std::string target, std::string temp, int fd, std::unique_ptr<ImageIO> body) {
        return std::unique_ptr<SaveFile>(new SaveFile(mode, std::move(target), std::move(temp), fd, std::move(body)));
    };
    struct stat old {};
    if (stat(name, &old) != 0) {
        if (errno != ENOENT) return nullptr;
        std::string target = Follow_Links(name);
        if (target.empty()) return nullptr;
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        return make(Mode::created, std::move(target), {}, -1, FileIO::Adopt(fd));
    }
    if (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode)) {
        // A FIFO without a reader refuses the save rather than waiting for one.
        const int fd = ::open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return nullptr;
        }
        return make(Mode::stream, name, {}, fd, std::make_unique<MemWriter>());
    }
    if (!S_ISREG(old.st_mode)) return nullptr;
    char* real = realpath(name, nullptr);
    if (!real) return nullptr;
    std::string target = real;
    std::free(real);
    // A file the caller may not write is not replaced behind its back.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;
    if (old.st_nlink == 1) {
        std::string temp = target + ".NEWXXXXXX";
        const int fd = mkostemp(temp.data(), O_CLOEXEC);
        // The owner first (changing it clears the set-id bits of the mode);
        // a replacement that cannot have the old owner and mode is not made.
        if (fd >= 0 && fchown(fd, old.st_uid, old.st_gid) == 0 && fchmod(fd, old.st_mode & 07777) == 0)
            return make(Mode::replace, std::move(target), std::move(temp), -1, FileIO::Adopt(fd));
        if (fd >= 0) {
            ::close(fd);
            unlink(temp.c_str());
        }
    }
    // Other hard links, another owner, or no room for a temporary file in
    // the folder.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return make(Mode::in_place, std::move(target), {}, fd, std::make_unique<MemWriter>());
}

void SaveFile::Discard()
{
    if (!open_) return;
    open_ = false;
    body_->Close();
    Close_Descriptor(fd_);
    if (mode_ == Mode::created) unlink(target_.c_str());
    if (mode_ == Mode::replace) unlink(temp_.c_str());
}

bool SaveFile::Close()
{
    Discard();
    return true;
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
        open_ = false;
        return IMG_OK;
    case Mode::replace:
        if (!static_cast<FileIO&>(*body_).Sync() || !body_->Close()) break;
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
            const bool mounted = errno == EBUSY || errno == EXDEV;
            const bool copied = mounted && Copy_Over_Mount(temp_, target_);
            Discard();
            if (copied) return IMG_OK;
            return mounted ? IMG_SHORT_WRITE : IMG_CANNOT_CREATE;
        }
        open_ = false;
        return IMG_OK;
    case Mode::in_place: {
        const auto& bytes = static_cast<const MemWriter&>(*body_);
        if (!Write_In_Place(fd_, bytes.Data(), bytes.Size()) || !Close_Descriptor(fd_)) break;
        open_ = false;
        return IMG_OK;
    }
    case Mode::stream: {
        const auto& bytes = static_cast<const MemWriter&>(*body_);
        if (!Write_Fully(fd_, bytes.Data(), bytes.Size(), -1) || !Close_Descriptor(fd_)) break;
        open_ = false;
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
