// quorvel: the main dialog, or with the argument
//   quorvel "<parameter file>;<start hour>;<end hour>;"
// an unattended detection run that closes itself (hours as YYYYMMDDHH or
// "YYYY MM DD HH", empty for the parameter file's range).
// The dialog is the program quorvel_dialog beside this one, started only
// where it can be shown (Choose_Window): a run nobody sees, one under a
// memory limit or a small open-file limit, or one whose display does not
// answer loads no toolkit, whose libraries take address space that a limit
// counts, which aborts where its display is not, and whose start-up can
// wait for ever once address space or open files run out.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/job_runner.h"
#include "app/run_argument.h"
#include "app/run_launch.h"
#include "app/window_choice.h"
#include "platform/standard_streams.h"

namespace {

// quorvel_dialog in the folder of this program; "" when that is unknown.
std::string Dialog_Program()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof self)) return "";
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "quorvel_dialog";
}

}  // namespace

int main(int argc, char** argv)
{
    platform::Open_Closed_Standard_Streams();
    const Run_Argument arg = Parse_Run_Argument(argc, argv);
    // A run started by the dialog writes its standard error into a pipe the
    // dialog reads; once the dialog is closed, a line there must not end the
    // run, which only loses the line. (Kept by the dialog program too.)
    if (arg.run) std::signal(SIGPIPE, SIG_IGN);
    const Window_Choice window = Choose_Window(arg);
    if (window.shown) {
        const std::string dialog = Dialog_Program();
        if (!dialog.empty()) {
            // The display answered: the dialog program need not ask it again
            // (where the mark cannot be set, it asks).
            setenv(kDisplay_Answered_Variable, Display_Answered_Mark().c_str(), 1);
            execv(dialog.c_str(), argv);
            const int err = errno;
            unsetenv(kDisplay_Answered_Variable);
            errno = err;
        }
        // A run goes on without its window.
        if (!arg.run) {
            std::fprintf(stderr, "quorvel: cannot start the dialog %s: %s\n", dialog.c_str(), std::strerror(errno));
            return 2;
        }
    } else if (!arg.run) {
        std::fputs((window.why + kRun_Usage).c_str(), stderr);
        return 2;
    }
    CMatchLoc_Runner runner;
    return static_cast<int>(Run_Hours(runner, arg.inp, arg.from, arg.to));
}
