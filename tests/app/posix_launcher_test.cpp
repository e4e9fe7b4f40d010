#include "app/posix_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/open_document.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace {

TEST(PosixLauncher, ChildrenGetTheArgumentWholeAndAreReaped)
{
    const Temp_Dir out;
    ASSERT_EQ(setenv("QUORVEL_STUB_OUT", out.Path().c_str(), 1), 0);
    // Blanks, quotes and shell syntax must reach the child untouched.
    const std::string args[] = {
        "/data/my runs/Match Loc.inp;2019030100;2019030124;",
        "/a b/it's \"x\" $(touch " + out.Path() + "INJECTED);0000000000;0000000500;",
    };
    Posix_Launcher launcher(QUORVEL_LAUNCH_STUB);
    for (const auto& a : args) {
        std::string error;
        ASSERT_TRUE(launcher.Launch(a, &error)) << error;
    }
    launcher.Wait_For_Children();

    const auto children = launcher.Children();
    ASSERT_EQ(children.size(), 2u);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Child_Run& c = children[i];
        EXPECT_EQ(c.argument, args[i]);
        EXPECT_TRUE(c.ended);
        ASSERT_TRUE(WIFEXITED(c.status));
        EXPECT_EQ(WEXITSTATUS(c.status), 2);  // argc
        const std::string expected = std::string("2") + '\0' + QUORVEL_LAUNCH_STUB + '\0' + args[i] + '\0';
        EXPECT_EQ(Read_All(out.Path() + std::to_string(c.pid) + ".argv"), expected);
        // Already waited for: no zombie is left behind.
        errno = 0;
        EXPECT_EQ(waitpid(c.pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    EXPECT_FALSE(std::filesystem::exists(out.Path() + "INJECTED"));

    // Each end is handed out once, with what the child said on standard error.
    const std::vector<Child_End> ends = launcher.Take_Ended();
    ASSERT_EQ(ends.size(), 2u);
    for (const Child_End& e : ends) {
        EXPECT_TRUE(e.argument == args[0] || e.argument == args[1]) << e.argument;
        EXPECT_EQ(WEXITSTATUS(e.status), 2);
        EXPECT_EQ(e.err, "stub 2\n");
    }
    EXPECT_TRUE(launcher.Take_Ended().empty());
}

TEST(PosixLauncher, StartFailuresAreReported)
{
    Posix_Launcher launcher("/no/such/folder/quorvel");
    std::string error;
    EXPECT_FALSE(launcher.Launch("p.inp;2019030100;2019030124;", &error));
    EXPECT_NE(error.find("cannot start /no/such/folder/quorvel: No such file"), std::string::npos) << error;
    EXPECT_TRUE(launcher.Children().empty());

    error.clear();
    EXPECT_EQ(Spawn_Reaped("quorvel-no-such-program", {"x"}, true, &error), -1);
    EXPECT_NE(error.find("cannot start quorvel-no-such-program: No such file"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(Open_Document("", &error));
    EXPECT_NE(error.find("no file to open"), std::string::npos) << error;
}

TEST(PosixLauncher, DefaultProgramIsOwnExecutable)
{
    EXPECT_EQ(Posix_Launcher().Program(), std::filesystem::read_symlink("/proc/self/exe").string());
}

}  // namespace

namespace {

// A shell script as the launcher's program; its argument is "$1".
std::string Write_Script(const Temp_Dir& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.Path() + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// Waits up to `seconds` for `count` ends; what ended by then.
std::vector<Child_End> Ends_Within(Launcher& launcher, std::size_t count, int seconds)
{
    std::vector<Child_End> ends;
    for (int i = 0; i < seconds * 20 && ends.size() < count; ++i) {
        for (Child_End& e : launcher.Take_Ended()) ends.push_back(std::move(e));
        if (ends.size() < count) usleep(50000);
    }
    return ends;
}

// Each end is told however the child used its standard error: one that
// leaves a process behind holding it open, one that writes more than the
// pipe holds, one killed by a signal.
TEST(PosixLauncher, EndsAreToldWhateverTheChildDidWithStandardError)
{
    const Temp_Dir dir;
    struct Case {
        const char* name;
        const char* body;
        int exit_status;  // -1: killed by SIGKILL
        const char* err_end;
    };
    const Case cases[] = {
        {"keeper.sh", "sleep 30 &\necho $! > \"$1\"\necho gone early >&2\nexit 3\n", 3, "gone early\n"},
        {"loud.sh",
         "i=0\nwhile [ $i -lt 2000 ]; do echo line $i of text on standard error >&2; i=$((i+1)); done\n"
         "echo last reason >&2\nexit 4\n",
         4, "line 1999 of text on standard error\nlast reason\n"},
        {"killed.sh", "echo dying >&2\nkill -9 $$\n", -1, "dying\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Posix_Launcher launcher(Write_Script(dir, c.name, c.body));
        std::string error;
        ASSERT_TRUE(launcher.Launch(dir.Path() + c.name + ".pid", &error)) << error;
        const std::vector<Child_End> ends = Ends_Within(launcher, 1, 10);
        const std::string left = Read_All(dir.Path() + c.name + ".pid");
        if (!left.empty()) kill(std::atoi(left.c_str()), SIGTERM);
        ASSERT_EQ(ends.size(), 1u);
        if (c.exit_status < 0) {
            ASSERT_TRUE(WIFSIGNALED(ends[0].status));
            EXPECT_EQ(WTERMSIG(ends[0].status), SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(ends[0].status));
            EXPECT_EQ(WEXITSTATUS(ends[0].status), c.exit_status);
        }
        EXPECT_LE(ends[0].err.size(), kStderr_Kept);
        const std::string end = c.err_end;
        ASSERT_GE(ends[0].err.size(), end.size());
        EXPECT_EQ(ends[0].err.substr(ends[0].err.size() - end.size()), end);
        // Reaped: no zombie left behind.
        EXPECT_EQ(launcher.Children().at(0).ended, true);
    }
}

// Our own standard error may lead into a pipe whose reader is gone (the
// dialog started as "quorvel 2>&1 | tee log", tee ended): passing a child's
// lines on must not end this process.
TEST(PosixLauncher, ChildLinesPassedOnToAClosedStandardError)
{
    const Temp_Dir dir;
    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    close(gone[0]);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    dup2(gone[1], 2);
    close(gone[1]);
    Posix_Launcher launcher(Write_Script(dir, "talks.sh", "echo a line for nobody >&2\nexit 5\n"));
    const bool started = launcher.Launch("x", nullptr);
    const std::vector<Child_End> ends = started ? Ends_Within(launcher, 1, 10) : std::vector<Child_End>();
    dup2(saved, 2);
    close(saved);
    ASSERT_TRUE(started);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(WEXITSTATUS(ends[0].status), 5);
    EXPECT_EQ(ends[0].err, "a line for nobody\n");
}

// A process the child left behind that keeps its standard error full: the
// child's end is still told, with what the child wrote.
TEST(PosixLauncher, EndIsToldWhileWhatTheChildLeftKeepsWriting)
{
    const Temp_Dir dir;
    const int saved = dup(2);  // the zeros passed on go nowhere
    ASSERT_GE(saved, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    dup2(null, 2);
    close(null);
    Posix_Launcher launcher(Write_Script(dir, "spews.sh", "cat /dev/zero >&2 &\necho $! > \"$1\"\nexit 6\n"));
    const bool started = launcher.Launch(dir.Path() + "left.pid", nullptr);
    const std::vector<Child_End> ends = started ? Ends_Within(launcher, 1, 10) : std::vector<Child_End>();
    const std::string left = Read_All(dir.Path() + "left.pid");
    if (!left.empty()) kill(std::atoi(left.c_str()), SIGTERM);
    dup2(saved, 2);
    close(saved);
    ASSERT_TRUE(started);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(WEXITSTATUS(ends[0].status), 6);
}

}  // namespace
