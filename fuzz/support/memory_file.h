// Bytes as an anonymous file in memory, named through /proc: for readers
// that take paths only, with nothing left on disk whichever way the fuzzer
// ends.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <string>

class Memory_File {
public:
    Memory_File(const void* data, std::size_t size) : fd_(memfd_create("quorvel-fuzz", MFD_CLOEXEC))
    {
        if (fd_ < 0) std::abort();
        const char* at = static_cast<const char*>(data);
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = write(fd_, at + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    Memory_File(const Memory_File&) = delete;
    Memory_File& operator=(const Memory_File&) = delete;
    ~Memory_File() { close(fd_); }

    const std::string& Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};
