// A static-file HTTP server on 127.0.0.1 for tests of network input: Python's
// http.server serving one folder on a free port, stopped with the object.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class Loopback_Http_Server {
public:
    explicit Loopback_Http_Server(const std::string& folder)
    {
        // Loopback requests must not go to a proxy of the environment.
        setenv("no_proxy", "127.0.0.1", 1);
        setenv("NO_PROXY", "127.0.0.1", 1);
        for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
            port_ = Free_Port();
            if (port_ == 0 || !Start(folder)) continue;
            ready_ = Wait_Until_Answering();
            if (!ready_) Stop();
        }
    }
    ~Loopback_Http_Server() { Stop(); }
    Loopback_Http_Server(const Loopback_Http_Server&) = delete;
    Loopback_Http_Server& operator=(const Loopback_Http_Server&) = delete;

    bool Ready() const { return ready_; }

    // Address of `name` in the served folder.
    std::string Url(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }

private:
    static int Free_Port()
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(s);
        return port;
    }

    bool Start(const std::string& folder)
    {
#ifdef QUORVEL_SYSTEM_PYTHON
        std::string python = QUORVEL_SYSTEM_PYTHON;
#else
        std::string python = "/usr/bin/python3";
#endif
        std::string port = std::to_string(port_);
        const char* argv[] = {python.c_str(), "-m", "http.server", port.c_str(), "--bind",
                              "127.0.0.1", "--directory", folder.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, const_cast<char**>(argv),
                             environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }

    // Up to about 10 s for the interpreter to start listening.
    bool Wait_Until_Answering()
    {
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<unsigned short>(port_));
            bool up = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            if (s >= 0) close(s);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Stop()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
};
