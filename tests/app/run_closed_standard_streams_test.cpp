// The program started with some of standard input, output and error closed
// (`quorvel >&- 2>&-`): the display probe's pipe took those numbers, its
// child put /dev/null over them, and a display that answered was taken for
// one that did not (the dialog said how to start a run and ended with 2).
// The dialog shows as with the streams open.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/app/quorvel_program.h"
#include "tests/app/virtual_display.h"

namespace {

TEST(ClosedStandardStreams, DialogShowsWhereTheDisplayAnswers)
{
    Virtual_Display display;
    ASSERT_TRUE(display.Ok()) << display.Error();
    const std::vector<std::vector<int>> closed_sets = {{0, 1}, {1, 2}, {0, 1, 2}};
    for (const std::vector<int>& closed : closed_sets) {
        std::string named;
        for (const int fd : closed) named += std::to_string(fd) + " ";
        SCOPED_TRACE("closed: " + named);
        std::vector<std::string> argv_text{QUORVEL_APP};
        std::vector<char*> argv = C_Strings(argv_text);
        std::vector<std::string> env_text = Batch_Environment({"DISPLAY=" + display.Name()});
        std::vector<char*> env = C_Strings(env_text);
        const pid_t pid = fork();
        if (pid == 0) {
            for (const int fd : closed) close(fd);
            execve(QUORVEL_APP, argv.data(), env.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        Window shown = 0;
        int status = 0;
        pid_t ended = 0;
        for (int waited_ms = 0; !shown && ended == 0 && waited_ms < 20000; waited_ms += 200) {
            shown = display.Wait_For_Window(pid, 200);
            ended = waitpid(pid, &status, WNOHANG);
        }
        kill(pid, SIGKILL);
        if (ended == 0) waitpid(pid, &status, 0);
        EXPECT_NE(shown, 0u) << (ended == pid && WIFEXITED(status) ? "ended with " + std::to_string(WEXITSTATUS(status))
                                                                   : std::string("no window"));
    }
}

}  // namespace
