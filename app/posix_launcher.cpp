#include "app/posix_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// Passes `n` bytes of the child's standard error on to ours and keeps
// their end in *kept.
void Pass_On(const char* buf, std::size_t n, std::string* kept)
{
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = write(2, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    kept->append(buf, n);
    if (kept->size() > kStderr_Kept) kept->erase(0, kept->size() - kStderr_Kept);
}

// How often the drain looks whether the child has ended: a process it left
// behind may hold its standard error open long after it.
constexpr int kEnd_Look_Ms = 250;

// Reads the child's standard error (passing it on, keeping its end) until
// every writer closed it or the child has ended and what it wrote is read,
// then reaps the child. Returns its wait status; *kept gets the end of its
// standard error. `fd` < 0: no pipe, the child is just waited for.
int Drain_And_Reap(pid_t pid, int fd, std::string* kept)
{
    int status = 0;
    bool reaped = false;
    if (fd >= 0) {
        // Once the child has ended, the pipe holds at most this much of
        // what it wrote; more comes from what it left behind.
        const int capacity = fcntl(fd, F_GETPIPE_SZ);
        std::size_t left_after_end = capacity > 0 ? static_cast<std::size_t>(capacity) : 65536;
        char buf[4096];
        for (;;) {
            // Looked at before every read: a pipe kept full by what the
            // child left behind would never let the poll time out.
            if (!reaped) {
                const pid_t w = waitpid(pid, &status, WNOHANG);
                if (w == pid) reaped = true;
                if (w < 0 && errno != EINTR) break;
            }
            pollfd p = {fd, POLLIN, 0};
            const int ready = poll(&p, 1, reaped ? 0 : kEnd_Look_Ms);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (ready == 0 && reaped)) break;  // the ended child's bytes are all read
            if (ready == 0) continue;
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // every writer closed it
            Pass_On(buf, static_cast<std::size_t>(n), kept);
            if (!reaped) continue;
            if (static_cast<std::size_t>(n) >= left_after_end) break;
            left_after_end -= static_cast<std::size_t>(n);
        }
        close(fd);
    }
    while (!reaped && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Starts the child and a detached thread that waits for it, so it never
// stays a zombie; `on_end` receives its wait status and, with `capture`,
// the end of its standard error. -1 with *error when the child could not be
// started (no thread then).
pid_t Spawn_With_Reaper(const std::string& program, const std::vector<std::string>& args, bool search_path,
                        bool capture, std::string* error, std::function<void(int, std::string)> on_end)
{
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Both ends close on exec: only the child's descriptor 2 stays open, so
    // the pipe ends when the child does.
    int pipe_fds[2] = {-1, -1};
    if (capture && pipe2(pipe_fds, O_CLOEXEC) != 0) {
        if (error) *error = "cannot start " + program + ": " + std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);

    // The child starts with no blocked signals and SIGPIPE at its default,
    // whatever this process has set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipe);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = search_path ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                               : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (capture) close(pipe_fds[1]);
    if (rc != 0) {
        if (capture) close(pipe_fds[0]);
        if (error) *error = "cannot start " + program + ": " + std::strerror(rc);
        return -1;
    }
    std::thread([pid, read_fd = pipe_fds[0], on_end = std::move(on_end)] {
        // A standard error of ours that nobody reads any more fails the
        // write (EPIPE) instead of ending the dialog: the signal stays with
        // this thread, blocked, and goes with it.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        // Drained while it runs: a child blocked on a full pipe would never end.
        std::string err;
        const int status = Drain_And_Reap(pid, read_fd, &err);
        if (on_end) on_end(status, std::move(err));
    }).detach();
    return pid;
}

std::string Own_Executable(const std::string& program)
{
    if (program != "/proc/self/exe") return program;
    std::string path(4096, '\0');
    const ssize_t n = readlink(program.c_str(), path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return program;
    path.resize(static_cast<std::size_t>(n));
    return path;
}

}  // namespace

pid_t Spawn_Reaped(const std::string& program, const std::vector<std::string>& args, bool search_path,
                   std::string* error)
{
    return Spawn_With_Reaper(program, args, search_path, false, error, {});
}

// Shared with the reaper threads, which may outlive the launcher.
struct Posix_Launcher::State {
    mutable std::mutex mutex;
    mutable std::condition_variable ended;
    std::vector<Child_Run> children;
    std::vector<std::size_t> ended_order;  // indices of children, as they ended
    std::size_t reported = 0;              // of ended_order, handed out by Take_Ended
};

Posix_Launcher::Posix_Launcher(std::string program)
    : program_(Own_Executable(program)), state_(std::make_shared<State>())
{
}

Posix_Launcher::~Posix_Launcher() = default;

bool Posix_Launcher::Launch(const std::string& argument, std::string* error)
{
    // Held across the start so a quick child's reaper finds its record.
    std::lock_guard<std::mutex> lock(state_->mutex);
    const std::size_t index = state_->children.size();
    auto on_end = [state = state_, index](int status, std::string err) {
        std::lock_guard<std::mutex> end_lock(state->mutex);
        Child_Run& c = state->children[index];
        c.ended = true;
        c.status = status;
        c.err = std::move(err);
        state->ended_order.push_back(index);
        state->ended.notify_all();
    };
    const pid_t pid = Spawn_With_Reaper(program_, {argument}, false, true, error, on_end);
    if (pid < 0) return false;
    Child_Run run;
    run.pid = pid;
    run.argument = argument;
    state_->children.push_back(std::move(run));
    return true;
}

std::vector<Child_Run> Posix_Launcher::Children() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->children;
}

std::vector<Child_End> Posix_Launcher::Take_Ended()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<Child_End> ends;
    for (; state_->reported < state_->ended_order.size(); ++state_->reported) {
        Child_Run& c = state_->children[state_->ended_order[state_->reported]];
        ends.push_back({c.argument, c.status, c.err});
    }
    return ends;
}

void Posix_Launcher::Wait_For_Children() const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->ended.wait(lock, [&] {
        for (const auto& c : state_->children)
            if (!c.ended) return false;
        return true;
    });
}
