// A reader that drains a FIFO on a thread while it lives, counting what it
// read, so that a writer's open finds a reader and its writes never wait
// for long.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

class Fifo_Reader {
public:
    explicit Fifo_Reader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (fd_ >= 0) thread_ = std::thread([this] { Drain(); });
    }
    ~Fifo_Reader()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }
    std::size_t Bytes() const { return bytes_; }

private:
    void Drain()
    {
        unsigned char buffer[4096];
        while (!stop_) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0)
                bytes_ += static_cast<std::size_t>(n);
            else
                usleep(100);
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> bytes_{0};
    std::thread thread_;
};
