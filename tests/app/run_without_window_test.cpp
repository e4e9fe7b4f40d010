// A run where the dialog program cannot show its window: a display named
// but not there (no server, one inherited from ssh -X, a compositor gone, a
// server that refuses or never answers), a platform the toolkit cannot
// start, too few open files. The toolkit ended such runs with SIGABRT, or
// waited for ever; a run goes on without its window instead, with the
// status, line and catalogue of a run without a display, and the program
// without a run argument says how to start one (status 2). Each is started
// as a batch scheduler starts it and killed at a deadline, so a hang fails.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_argument.h"
#include "tests/app/quorvel_program.h"
#include "tests/app/silent_listener.h"
#include "tests/app/unattended_example.h"
#include "tests/app/virtual_display.h"  // last: Xlib's macros

namespace {

// Long enough for a loaded machine; a run that waits on its toolkit is
// killed there.
constexpr int kDeadline_S = 60;

// Whether something takes connections on 127.0.0.1:`port`.
bool Tcp_Taken(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool taken = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    return taken;
}

// The first X display number from `from` on that no local server holds.
int Free_Display_Number(int from)
{
    int n = from;
    while (n < from + 100 && (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                              std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")))
        ++n;
    return n;
}

// How the run and the bare program ended.
struct Both {
    Limited_Outcome run;
    Limited_Outcome bare;
};

class RunWithoutWindow : public UnattendedExample {
protected:
    // Started with `env` added to the batch environment and the open-file
    // limit `files` (0: none set; core files are off then).
    Limited_Outcome Start_Run(const std::string& inp, const std::vector<std::string>& env, rlim_t files)
    {
        std::filesystem::remove(Out() + "ML_detect.eqt");
        std::filesystem::remove(Log());
        return Start_Limited({inp + ";2019010100;2019010101;"}, dir.Path(), files, env, kDeadline_S, {},
                             files ? RLIMIT_NOFILE : RLIMIT_CORE);
    }
    Both Start_Both(const std::string& inp, const std::vector<std::string>& env, rlim_t files = 0)
    {
        Both b;
        b.run = Start_Run(inp, env, files);
        b.bare = Start_Limited({}, dir.Path(), files, env, kDeadline_S, {}, files ? RLIMIT_NOFILE : RLIMIT_CORE);
        return b;
    }
    std::vector<std::string> Catalogue() { return Detection_Lines(Read(Out() + "ML_detect.eqt")); }

    // The bare program ends in time with its usage line, after a line of
    // its own or the toolkit's on why no dialog shows.
    static void Expect_Usage(const Limited_Outcome& bare)
    {
        EXPECT_TRUE(bare.in_time) << "killed at the deadline";
        EXPECT_EQ(bare.signal, 0);
        EXPECT_EQ(bare.status, 2) << bare.err;
        const std::string usage = kRun_Usage;
        EXPECT_GE(bare.err.size(), usage.size()) << bare.err;
        EXPECT_EQ(bare.err.substr(bare.err.size() - std::min(bare.err.size(), usage.size())), usage) << bare.err;
    }
};

TEST_F(RunWithoutWindow, DisplayNamedButNotThereRunsAsWithoutOne)
{
    const std::string inp = Inp(Out());
    ASSERT_FALSE(Plain_Catalogue().empty());

    // A server that lets in only clients with its cookie: without it the
    // toolkit is refused; with it the display answers, and the toolkit
    // cannot load the platform named.
    const std::string cookie = dir.Path() + "Xauthority";
    Virtual_Display guarded(cookie);
    ASSERT_TRUE(guarded.Ok()) << guarded.Error();
    const Scoped_Env no_authority("XAUTHORITY", nullptr);
    const Scoped_Env lsan("LSAN_OPTIONS", Lsan_Options_Beside_DBus(dir.Path()).c_str());

    const std::string runtime = dir.Path() + "runtime/";
    std::filesystem::create_directories(runtime);
    Silent_Listener quiet_x, quiet_wayland;
    const int port = Listen_Tcp(&quiet_x);
    ASSERT_GT(port, 6000);
    ASSERT_TRUE(Listen_Unix(&quiet_wayland, runtime + "wayland-hung"));
    int forwarded = 10;  // ssh -X's first display number
    while (forwarded < 100 && Tcp_Taken(6000 + forwarded)) ++forwarded;

    const struct {
        const char* what;
        std::vector<std::string> env;
    } cases[] = {
        {"DISPLAY naming no server", {"DISPLAY=:" + std::to_string(Free_Display_Number(99))}},
        {"DISPLAY left by ssh -X", {"DISPLAY=localhost:" + std::to_string(forwarded) + ".0"}},
        {"WAYLAND_DISPLAY alone, no compositor", {"WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR=" + runtime}},
        {"QT_QPA_PLATFORM=xcb without a display", {"QT_QPA_PLATFORM=xcb"}},
        {"an X server that refuses the connection",
         {"DISPLAY=" + guarded.Name(), "XAUTHORITY=" + dir.Path() + "no-cookie"}},
        {"an X server that never answers", {"DISPLAY=127.0.0.1:" + std::to_string(port - 6000)}},
        {"a compositor that never answers", {"WAYLAND_DISPLAY=wayland-hung", "XDG_RUNTIME_DIR=" + runtime}},
        {"a platform the toolkit cannot load",
         {"DISPLAY=" + guarded.Name(), "XAUTHORITY=" + cookie, "QT_QPA_PLATFORM=quorvel-none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Both b = Start_Both(inp, c.env);
        EXPECT_TRUE(b.run.in_time) << "killed at the deadline";
        EXPECT_EQ(b.run.signal, 0);
        EXPECT_EQ(b.run.status, 0);
        EXPECT_EQ(b.run.err, "");
        EXPECT_EQ(Catalogue(), Plain_Catalogue());
        Expect_Usage(b.bare);
    }
}

// With a display that answers, a small open-file limit left the toolkit
// without descriptors: it aborted, trapped in its event library, or waited
// for ever, and at 13 and 16 took those the run needed. The run ends as
// the same run without a display under that limit.
TEST_F(RunWithoutWindow, SmallOpenFileLimitWithADisplayRunsAsWithoutOne)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own checks need files open (a pipe to probe memory)";
#endif
    Virtual_Display display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    const std::string inp = Inp(Out());
    for (const rlim_t files : {4, 6, 8, 13, 16}) {
        SCOPED_TRACE("ulimit -n " + std::to_string(files));
        const Limited_Outcome alone = Start_Run(inp, {}, files);
        ASSERT_TRUE(alone.in_time);
        const std::vector<std::string> alone_catalogue = Catalogue();
        if (files >= 6) {
            EXPECT_EQ(alone.status, 0) << alone.err;
            EXPECT_EQ(alone_catalogue, Plain_Catalogue());
        }
        const Both b = Start_Both(inp, {"DISPLAY=" + display.Name()}, files);
        EXPECT_TRUE(b.run.in_time) << "killed at the deadline";
        EXPECT_EQ(b.run.signal, 0);
        EXPECT_EQ(b.run.status, alone.status);
        EXPECT_EQ(b.run.err, alone.err);
        EXPECT_EQ(Catalogue(), alone_catalogue);
        Expect_Usage(b.bare);
    }
}

// The probe must not keep a window from a display that answers: one that
// takes only clients with its cookie shows the run's window to one that
// presents it, and the run completes as without it.
TEST_F(RunWithoutWindow, DisplayThatAnswersShowsTheRunsWindow)
{
    const std::string cookie = dir.Path() + "Xauthority";
    Virtual_Display guarded(cookie);
    ASSERT_TRUE(guarded.Ok()) << guarded.Error();
    const Scoped_Env no_authority("XAUTHORITY", nullptr);
    const Scoped_Env lsan("LSAN_OPTIONS", Lsan_Options_Beside_DBus(dir.Path()).c_str());
    const std::string inp = Inp(Out());
    Window shown = 0;
    const Limited_Outcome run =
        Start_Limited({inp + ";2019010100;2019010101;"}, dir.Path(), 0,
                      {"DISPLAY=" + guarded.Name(), "XAUTHORITY=" + cookie}, kDeadline_S,
                      [&](pid_t pid) { shown = guarded.Wait_For_Window(pid, 20000); }, RLIMIT_CORE);
    EXPECT_NE(shown, 0u) << "the run showed no window";
    EXPECT_TRUE(run.in_time);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Catalogue(), Plain_Catalogue());
}

}  // namespace
