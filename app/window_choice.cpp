#include "app/window_choice.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/display_probe.h"
#include "matchloc/run/run_threads.h"

long Open_File_Room(long enough)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return enough;
    const long most = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1L << 30));
    long open = 0;
    for (int fd = 0; fd < std::min(most, 4096L); ++fd) open += fcntl(fd, F_GETFD) != -1;
    return std::min(most - open, enough);
}

std::string Display_Answered_Mark() { return std::to_string(getpid()); }

bool Take_Display_Answered()
{
    const char* mark = std::getenv(kDisplay_Answered_Variable);
    const bool ours = mark && Display_Answered_Mark() == mark;
    unsetenv(kDisplay_Answered_Variable);
    return ours;
}

Window_Choice Choose_Window(const Run_Argument& arg, bool display_answered)
{
    Display_Names names;
    names.display = std::getenv("DISPLAY");
    names.wayland = std::getenv("WAYLAND_DISPLAY");
    names.platform = std::getenv("QT_QPA_PLATFORM");
    names.runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    Window_Choice choice;
    if (!Dialog_Can_Be_Seen(names.display, names.wayland, names.platform)) return choice;
    if (arg.run && Address_Space_Limited()) return choice;
    const long room = Open_File_Room(kDialog_Open_Files);
    if (room < kDialog_Open_Files) {
        choice.why = "quorvel: the dialog needs room to open " + std::to_string(kDialog_Open_Files) +
                     " files; the open-file limit (ulimit -n) leaves " + std::to_string(room) + "\n";
        return choice;
    }
    bool refused = false;
    const std::string silent = display_answered ? "" : Silent_Displays(names, kDisplay_Answer_Ms, &refused);
    if (!silent.empty()) {
        choice.why = refused ? "quorvel: no display accepts the connection: " + silent + "\n"
                             : "quorvel: no display answers within " + std::to_string(kDisplay_Answer_Ms / 1000) +
                                   " s: " + silent + "\n";
        return choice;
    }
    choice.shown = true;
    return choice;
}
