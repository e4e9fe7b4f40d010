#include "imagefile/image_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imagefile/image_errors.h"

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

std::unique_ptr<ImageIO> Open_Source_For_Write(const char* name)
{
    if (name) return FileIO::Open_Write(name);
    return std::make_unique<MemWriter>();
}

int Finish_Save(int result, const char* name, ImageIO& io, void** block, size_t* size)
{
    if (!name) {
        if (result == IMG_SHORT_WRITE) result = IMG_NO_MEMORY;
        if (result == IMG_OK && block && size) {
            auto* writer = dynamic_cast<MemWriter*>(&io);
            result = writer ? writer->Collect(block, size) : IMG_BAD_ARGUMENT;
        }
    }
    if (!io.Close() && result == IMG_OK) result = IMG_SHORT_WRITE;
    if (name && result != IMG_OK) std::remove(name);
    return result;
}
