// Byte I/O of the format readers and writers: one interface over a named
// file or a block of memory, so that one worker serves both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
    // Null when the file cannot be opened. Files are written through
    // SaveFile only.
    static std::unique_ptr<FileIO> Open_Read(const char* path);
    // Takes over an open descriptor.
    static std::unique_ptr<FileIO> Adopt(int fd);
    ~FileIO() override;
    // The open descriptor, -1 once closed.
    int Descriptor() const { return fd_; }

    bool Read(void* destination, size_t count, size_t* got) override;
    bool Write(const void* source, size_t count, size_t* put) override;
    int64_t Seek(int64_t distance, int origin) override;
    bool Close() override;
    // Puts what was written on the disk; false on failure.
    bool Sync();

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
// The destination of a save to a named file. The bytes go where the name
// leads (through symbolic links), and only a save that succeeds changes what
// was there. The save follows the path a part at a time and opens the
// folder it ends in once, then does every step relative to it, so a folder
// renamed or swapped for a link meanwhile does not move it, and a path as
// long as open(2) takes is saved.
//  - a new file is created, and removed again when the save fails;
//  - an existing regular file is replaced by a private temporary written
//    beside it ("<name>.part-<pid>-<n>", the name shortened where the
//    suffix would not fit; n a count, or a random number where those names
//    are taken), which once complete takes the old file's owner, group,
//    extended attributes and ACL, then its mode (set-id bits too: a write,
//    a new owner or an ACL would clear them if given earlier), and is
//    synced and renamed over it;
//  - a file with other hard links, one whose owner or group the saver
//    cannot give a new file, one with an attribute or ACL a replacement
//    cannot take as it was, or one in a folder where no temporary file can
//    be created or left (one marked append-only or immutable), is encoded
//    into memory first (or written as a temporary) and then written in
//    place over the old bytes, its full length reserved beforehand so that
//    a full disk refuses the save before anything is overwritten, under the
//    write lock every in-place save of the file takes (Replacing_File's
//    too), so that two never interleave; its mode and attributes are given
//    back where the write cleared them and the saver may (an attribute that
//    cannot be given does not keep the mode from being given);
//  - a file mounted in place (a bind mount of one file), which a rename
//    cannot replace, gets the complete temporary's bytes the same way;
//  - a character device or a FIFO (with a reader) is written in place once
//    the encoding is complete, decided by what the save opened; other kinds
//    of file are refused;
//  - a name of the process's own descriptors (/dev/stdout, /dev/fd/N,
//    /proc/self/fd/N), whose link text need not be a path ("pipe:[7]",
//    "/data/name (deleted)"), is opened once through the kernel, and what
//    it opened decides: a regular file is written in place, never a new
//    file named after the link's text; a FIFO or device is written as one.
// No save leaves a file wider permissions than it had. Nothing is written
// into an existing file in a sticky folder that everyone may write (/tmp)
// that belongs neither to the saver nor to the folder's owner (the
// kernel's protected_regular rule), nor through such a user's link there,
// wherever it stands in the path, as a folder too, or in another link's
// text (its protected_symlinks rule): another user may have put it there
// to catch what is saved. Such a destination is refused (-10).
// What a save cannot promise:
//  - on a file system that copies on write (btrfs), reserved blocks are not
//    the blocks an overwrite uses, so a full disk can still fail an in-place
//    save after some old bytes have changed;
//  - a save killed outright (SIGKILL, a power cut) leaves its temporary
//    behind, or the new file it was making, and one killed while writing in
//    place leaves a file part old and part new;
//  - extended attributes the saver cannot see (trusted.* to a saver who is
//    not root) are not given to a replacement, and file capabilities, which
//    any write clears, come back only for a saver who may set them;
//  - an in-place save or an append honours other programs' advisory locks
//    of the file: one that anybody who may read the file holds (a read
//    lock) for more than about ten seconds fails the save (-10: the
//    destination cannot be written now), which leaves the file as it was;
//    a replacement renames over the file only once no write lock of it is
//    held (an append holds one until its result has the name), and fails
//    the same way after about ten seconds;
//  - a saver who writes a file through its group (not its owner) cannot
//    give back set-id bits that the write cleared, nor an owner the
//    set-group-ID bit of a group it is not in (the kernel's rules);
//  - the rule on planted files and links covers sticky folders that
//    everyone may write, as the kernel's does: not a sticky folder that only
//    a group may write (1770), nor one everyone may write without the
//    sticky bit (0777), where whoever may write it may replace any name;
//  - an in-place save holds the whole encoded file in memory first;
//  - a new file in a folder marked append-only cannot be removed again
//    when its save fails.
class SaveFile final : public ImageIO {
public:
    // Whether the save reads what the destination holds (an append).
    enum class Old_Content { unread, read };
    // Null when the destination cannot be written (or, to be read, cannot
    // be read or is a FIFO or device).
    // With Old_Content::read (an append) the file is locked (the in-place
    // write lock) before anything of it is read, until the save ends, so
    // appends from any process follow one another: the open waits for the
    // lock, null after about ten seconds; once it has it and the name leads
    // to another file by then (another append's result), it starts again
    // on that one. A file not yet made (by any save) takes the name already
    // locked, so that an append waits for all of it.
    static std::unique_ptr<SaveFile> Open(const char* name, Old_Content old = Old_Content::unread);
    ~SaveFile() override;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    bool Read(void* destination, size_t count, size_t* got) override { return body_->Read(destination, count, got); }
    bool Write(const void* source, size_t count, size_t* put) override { return body_->Write(source, count, put); }
    int64_t Seek(int64_t distance, int origin) override { return body_->Seek(distance, origin); }
    // Closes without keeping anything: the same as a failed save.
    bool Close() override;
    // Ends the save: with `result` 0 the bytes take the destination's place
    // (-3 or -10 when that fails); otherwise the destination stays as it was.
    int Commit(int result);
    // Whether the save makes a new file (nothing was there).
    bool Is_New() const;
    // With Old_Content::read, the destination's old content as the save
    // opened it, read through the descriptor the save holds, never by its
    // name again (which may lead elsewhere by now); null for a new file or
    // when no reader can be had.
    std::unique_ptr<ImageIO> Read_Old() const;

private:
    enum class Mode { created, replace, in_place, stream };
    SaveFile(Mode mode, int dir, std::string name, std::string temp, int fd, std::unique_ptr<ImageIO> body);
    // Why an attempt is made again: the destination changed under it, or
    // another save's result took the name while an append waited for it.
    enum class Retry { no, changed, moved };
    // One attempt; the lock's waits spend *lock_tries.
    static std::unique_ptr<SaveFile> Try_Open(const char* path, bool reads, int* lock_tries, Retry* retry);
    // Ends a failed save: what it made is removed.
    void Discard();
    // Ends a save that took its place; false when the destination's
    // descriptor reports a failure on closing.
    bool Keep();

    Mode mode_;
    int dir_;             // the destination's folder, open while the save lasts
    std::string name_;    // the destination's name in it (its links followed)
    std::string temp_;    // the replacement's name in it (replace)
    int fd_;              // the existing destination, open for writing (replace, in_place, stream)
    std::unique_ptr<ImageIO> body_;
    bool open_ = true;
    bool appends_ = false;  // opened to read the old content, its file locked
};

// Opens the destination of a named save (a SaveFile), or with no name a
// memory writer: null when the destination cannot be written.
std::unique_ptr<ImageIO> Open_Source_For_Write(const char* name);

// Ends a save: a memory destination reports a short write as -14 and on
// success hands its bytes to *block / *size; a named destination is
// committed when the save succeeded and left as it was when it failed.
// Returns the save's result.
int Finish_Save(int result, const char* name, ImageIO& io, void** block, size_t* size);
// The same for a save under its format's lock, which is let go first: the
// commit may wait for another program's lock of the file, and that holds
// up no other work of the format.
int Finish_Save(std::unique_lock<std::recursive_mutex> hold, int result, const char* name, ImageIO& io, void** block,
                size_t* size);
