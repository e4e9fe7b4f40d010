// An HTTP server on 127.0.0.1 for tests of network input: Python's http.server
// serving one folder on a free port, stopped with the object. Besides the
// files it answers with a redirect, and with a stream of bytes of no announced
// length, sent at once or trickled.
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

    // An address answered by a redirect (302) to `target`, which must be a
    // 127.0.0.1 or file:// address holding no '&', '#' or blank.
    std::string Redirect_Url(const std::string& target) const
    {
        return Url("redirect?to=" + target);
    }

    // An address answered by `bytes` bytes 'x' without a Content-Length, one
    // byte every `delay_ms` milliseconds when that is above 0.
    std::string Stream_Url(long bytes, long delay_ms = 0) const
    {
        return Url("stream?bytes=" + std::to_string(bytes) + "&delay_ms=" + std::to_string(delay_ms));
    }

    // A port on 127.0.0.1 that was free a moment ago: nothing listens there.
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

private:
    static constexpr const char* kServer = R"(
import functools, http.server, os, sys, threading, time, urllib.parse

# Ends with the test process, also when that is killed before it stops us.
def leave_with_parent(parent=os.getppid()):
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)

threading.Thread(target=leave_with_parent, daemon=True).start()

class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        if url.path == '/redirect':
            to = urllib.parse.urlsplit(query['to'])
            if to.scheme != 'file' and to.hostname != '127.0.0.1':
                self.send_error(400)
                return
            self.send_response(302)
            self.send_header('Location', query['to'])
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif url.path == '/stream':
            count, delay = int(query['bytes']), int(query['delay_ms']) / 1000
            self.send_response(200)
            self.send_header('Connection', 'close')
            self.end_headers()
            try:
                while count > 0:
                    piece = 1 if delay > 0 else min(count, 65536)
                    self.wfile.write(b'x' * piece)
                    self.wfile.flush()
                    count -= piece
                    time.sleep(delay)
            except OSError:
                pass  # the client gave up
        else:
            super().do_GET()

handler = functools.partial(Handler, directory=sys.argv[2])
server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), handler)
server.daemon_threads = True
server.serve_forever()
)";

    bool Start(const std::string& folder)
    {
#ifdef QUORVEL_SYSTEM_PYTHON
        std::string python = QUORVEL_SYSTEM_PYTHON;
#else
        std::string python = "/usr/bin/python3";
#endif
        std::string port = std::to_string(port_);
        const char* argv[] = {python.c_str(), "-c", kServer, port.c_str(), folder.c_str(), nullptr};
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
