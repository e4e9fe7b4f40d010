// A stand-in writer of a FIFO while code under test runs: a reader whose
// open of it would wait for a writer for ever goes on (it then reads the end
// of the input), so a regression fails instead of hanging; Opened() says
// whether a reader had the FIFO open.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class Fifo_Writer_Guard {
public:
    explicit Fifo_Writer_Guard(std::string path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
    ~Fifo_Writer_Guard() { Stop(); }
    bool Opened()
    {
        Stop();
        return opened_;
    }

private:
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    void Watch()
    {
        // Opening for writing without waiting succeeds only while a reader
        // has the FIFO open.
        while (!stop_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string path_;
    std::atomic<bool> stop_{false}, opened_{false};
    std::thread thread_;
};
