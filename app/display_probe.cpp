#include "app/display_probe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/qpa_platform_name.h"

namespace {

// A display the toolkit would try: an X display name or a Wayland socket.
struct Target {
    bool x11 = true;
    std::string name;  // X: DISPLAY's value; Wayland: the socket's path ("" when none can be named)
    std::string shown;  // as the line names it
};

bool Set(const char* v) { return v && *v; }

Target X_Target(const char* display)
{
    Target t;
    t.x11 = true;
    t.name = Set(display) ? display : "";
    t.shown = Set(display) ? "X display \"" + t.name + "\"" : "X display (DISPLAY not set)";
    return t;
}

// Where the compositor listens, as its client library finds it.
Target Wayland_Target(const Display_Names& names)
{
    Target t;
    t.x11 = false;
    const std::string socket = Set(names.wayland) ? names.wayland : "wayland-0";
    if (socket[0] == '/') {
        t.name = socket;
    } else if (Set(names.runtime_dir)) {
        t.name = std::string(names.runtime_dir) + "/" + socket;
    }
    t.shown = t.name.empty() ? "Wayland display \"" + socket + "\" (XDG_RUNTIME_DIR not set)"
                             : "Wayland display \"" + t.name + "\"";
    return t;
}

// The displays the toolkit tries in `names`, in its order; false when it
// would come to a platform this cannot try before any of them answered.
bool Targets(const Display_Names& names, std::vector<Target>* targets)
{
    if (!Set(names.platform)) {
        if (Set(names.display)) targets->push_back(X_Target(names.display));
        if (Set(names.wayland)) targets->push_back(Wayland_Target(names));
        return true;
    }
    // "name:options;name:options...": the toolkit takes the first that starts.
    const std::string list = names.platform;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(';', at), list.size());
        const std::string entry = list.substr(at, end - at);
        const std::string kind = Qpa_Platform_Name(entry);
        at = end + 1;
        if (kind.empty()) continue;
        if (kind == "xcb") {
            targets->push_back(X_Target(names.display));
        } else if (kind.rfind("wayland", 0) == 0) {
            targets->push_back(Wayland_Target(names));
        } else if (kind == "offscreen" || kind == "minimal") {
            break;  // it starts, and nobody sees its window
        } else {
            return false;
        }
    }
    return true;
}

// In the probing child: whether the X server completes the connection
// set-up, through the X library the toolkit uses (loaded only here, so no
// run carries it).
bool X_Answers(const std::string& display)
{
    if (display.empty()) return false;
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return false;
    using Connect = void* (*)(const char*, int*);
    using Has_Error = int (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto has_error = reinterpret_cast<Has_Error>(dlsym(xcb, "xcb_connection_has_error"));
    if (!connect || !has_error) return false;
    void* c = connect(display.c_str(), nullptr);
    // A failed connection is an error object too; the process ends soon.
    return c && has_error(c) == 0;
}

// In the probing child: whether a compositor listens at `path` and answers
// a round trip (wl_display.sync on object 1, its callback as object 2).
bool Wayland_Answers(const std::string& path)
{
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return false;
    const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
    if (write(fd, sync, sizeof sync) != static_cast<ssize_t>(sizeof sync)) return false;
    char reply = 0;
    ssize_t got = 0;
    do got = read(fd, &reply, 1);
    while (got < 0 && errno == EINTR);
    return got == 1;
}

long Now_Ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Whether one of `targets` answers within `answer_ms`, asked in a child
// that is killed at the bound (connecting can wait for minutes, reading a
// silent server's set-up for ever). *refused tells, where none answers,
// that the child found each refused before the bound.
bool One_Answers(const std::vector<Target>& targets, int answer_ms, bool* refused)
{
    *refused = false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // Reaped here, whatever the caller set for its children.
    struct sigaction dfl{}, old{};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &dfl, &old);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        // The X library writes a server's refusal on standard error, which
        // belongs to the run.
        const int null = open("/dev/null", O_WRONLY);
        char answered = '0';
        if (null >= 0 && dup2(null, 1) >= 0 && dup2(null, 2) >= 0)
            for (const Target& t : targets)
                if (t.x11 ? X_Answers(t.name) : Wayland_Answers(t.name)) {
                    answered = '1';
                    break;
                }
        (void)!write(fds[1], &answered, 1);
        _exit(0);
    }
    close(fds[1]);
    char answered = '0';
    if (child > 0) {
        const long end = Now_Ms() + answer_ms;
        pollfd p{fds[0], POLLIN, 0};
        for (long left = answer_ms; left > 0; left = end - Now_Ms()) {
            const int ready = poll(&p, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready > 0 && read(fds[0], &answered, 1) != 1) answered = '0';
            else if (ready > 0) *refused = answered == '0';
            break;
        }
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(fds[0]);
    sigaction(SIGCHLD, &old, nullptr);
    return answered == '1';
}

}  // namespace

std::string Silent_Displays(const Display_Names& names, int answer_ms, bool* refused)
{
    bool none_took = false;
    if (refused) *refused = false;
    std::vector<Target> targets;
    if (!Targets(names, &targets)) return "";
    if (!targets.empty() && One_Answers(targets, answer_ms, &none_took)) return "";
    if (refused) *refused = none_took;
    std::string tried;
    for (const Target& t : targets) tried += (tried.empty() ? "" : ", ") + t.shown;
    return tried.empty() ? "QT_QPA_PLATFORM \"" + std::string(names.platform ? names.platform : "") + "\""
                         : tried;
}
