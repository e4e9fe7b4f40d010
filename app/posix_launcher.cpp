#include "app/posix_launcher.h"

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

// Starts the child and a detached thread that waits for it, so it never
// stays a zombie; `on_end` receives its wait status. -1 with *error when
// the child could not be started (no thread then).
pid_t Spawn_With_Reaper(const std::string& program, const std::vector<std::string>& args, bool search_path,
                        std::string* error, std::function<void(int)> on_end)
{
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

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
    const int rc = search_path ? posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ)
                               : posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = "cannot start " + program + ": " + std::strerror(rc);
        return -1;
    }
    std::thread([pid, on_end = std::move(on_end)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (on_end) on_end(status);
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
    return Spawn_With_Reaper(program, args, search_path, error, {});
}

// Shared with the reaper threads, which may outlive the launcher.
struct Posix_Launcher::State {
    mutable std::mutex mutex;
    mutable std::condition_variable ended;
    std::vector<Child_Run> children;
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
    auto on_end = [state = state_, index](int status) {
        std::lock_guard<std::mutex> end_lock(state->mutex);
        state->children[index].ended = true;
        state->children[index].status = status;
        state->ended.notify_all();
    };
    const pid_t pid = Spawn_With_Reaper(program_, {argument}, false, error, on_end);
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

void Posix_Launcher::Wait_For_Children() const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->ended.wait(lock, [&] {
        for (const auto& c : state_->children)
            if (!c.ended) return false;
        return true;
    });
}
