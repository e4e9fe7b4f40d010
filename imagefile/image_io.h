// Byte I/O of the format readers and writers: one interface over a named
// file or a block of memory, so that one worker serves both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImageIO {
public:
    enum Origin { from_start = 0, from_current = 1, from_end = 2 };

    virtual ~ImageIO() = default;

    // Reads up to `count` bytes; *got is what was read (short at the end).
    // False on an error.
    virtual bool Read(void* destination, size_t count, size_t* got) = 0;
    // Writes `count` bytes; *put is what was written. False on an error.
    virtual bool Write(const void* source, size_t count, size_t* put) = 0;
    // The new position, or -1 when it would be negative or the seek failed.
    virtual int64_t Seek(int64_t distance, int origin) = 0;
    // False when the bytes written could not be kept.
    virtual bool Close() = 0;

    // True when exactly `count` bytes were read.
    bool Read_All(void* destination, size_t count);
    // True when exactly `count` bytes were written.
    bool Write_All(const void* source, size_t count);
    int64_t Position() { return Seek(0, from_current); }
};

// A POSIX file with 64-bit offsets; partial transfers and EINTR are retried.
class FileIO final : public ImageIO {
public:
    // Null when the file cannot be opened (reading) or created (writing).
    static std::unique_ptr<FileIO> Open_Read(const char* path);
    static std::unique_ptr<FileIO> Open_Write(const char* path);
    ~FileIO() override;

    bool Read(void* destination, size_t count, size_t* got) override;
    bool Write(const void* source, size_t count, size_t* put) override;
    int64_t Seek(int64_t distance, int origin) override;
    bool Close() override;

private:
    explicit FileIO(int fd) : fd_(fd) {}
    int fd_;
};

// Reads a caller's block of known size; never past its end or before its start.
class MemReader final : public ImageIO {
public:
    MemReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    bool Read(void* destination, size_t count, size_t* got) override;
    bool Write(const void* source, size_t count, size_t* put) override;
    int64_t Seek(int64_t distance, int origin) override;
    bool Close() override { return true; }

private:
    const uint8_t* data_;
    size_t size_;
    uint64_t position_ = 0;
};

// Collects written bytes in a growable malloc'd buffer whose size is the
// extent of what was written (a seek back and rewrite does not lengthen it).
class MemWriter final : public ImageIO {
public:
    MemWriter() = default;
    ~MemWriter() override;
    MemWriter(const MemWriter&) = delete;
    MemWriter& operator=(const MemWriter&) = delete;

    bool Read(void* destination, size_t count, size_t* got) override;
    bool Write(const void* source, size_t count, size_t* put) override;
    int64_t Seek(int64_t distance, int origin) override;
    bool Close() override { return true; }

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    // A copy of the bytes written so far.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data_, data_ + size_); }
    // Hands the bytes over as one malloc'd block (freed by FreeImageMemory):
    // 0, or -14 when nothing was written.
    int Collect(void** block, size_t* size);

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    uint64_t position_ = 0;
};

// Opens a named file, or with no name the memory block: null when neither
// can be had.
std::unique_ptr<ImageIO> Open_Source_For_Read(const char* name, const void* block, size_t size);
// The memory-source rule of the BMP, GIF and JPEG readers: with no name the
// block must hold at least 100 bytes. IMG_OK or IMG_SHORT_MEMORY_BLOCK.
int Check_Memory_Source(const char* name, const void* block, size_t size);
// Creates a named file, or with no name a memory writer: null on failure.
std::unique_ptr<ImageIO> Open_Source_For_Write(const char* name);

// Ends a save: a memory destination reports a short write as -14 and on
// success hands its bytes to *block / *size; the destination is closed, and a
// named file whose save failed is removed. Returns the save's result.
int Finish_Save(int result, const char* name, ImageIO& io, void** block, size_t* size);
