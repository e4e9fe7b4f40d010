// The command-line argument of an unattended detection run:
// "<parameter file>;<start hour>;<end hour>;" as one argument.
#pragma once

#include <string>

#include "app/qpa_platform_name.h"

struct Run_Argument {
    bool run = false;   // a run argument was found
    std::string inp;    // parameter-file path
    std::string from;   // start hour text, "" when not given
    std::string to;     // end hour text, "" when not given
};

// Splits one argument at its ';'. Not a run when it holds no ';' or begins
// with one. The start and end fields end at the next ';' or at the end of
// the text (a missing ';' leaves the later fields empty); text after the
// third ';' is ignored. Fields are kept whole, blanks included.
inline Run_Argument Split_Run_Argument(const std::string& arg)
{
    Run_Argument r;
    const std::size_t p = arg.find(';');
    if (p == std::string::npos || p == 0) return r;
    r.run = true;
    r.inp = arg.substr(0, p);
    std::size_t at = p + 1;
    auto field = [&](std::string* out) {
        if (at > arg.size()) return;
        const std::size_t end = arg.find(';', at);
        *out = arg.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? arg.size() + 1 : end + 1;
    };
    field(&r.from);
    field(&r.to);
    return r;
}

// The run argument of a command line: the first argument that is neither
// empty (a launcher's "" is no argument) nor a switch (only '-' starts one;
// '/' starts an absolute path), split by Split_Run_Argument. Not a run when
// there is no such argument.
inline Run_Argument Parse_Run_Argument(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || argv[i][0] == '\0' || argv[i][0] == '-') continue;
        return Split_Run_Argument(argv[i]);
    }
    return {};
}

// What the program says where it cannot open its dialog and has no run
// argument.
inline constexpr const char* kRun_Usage =
    "quorvel: no display for the dialog; start a run with\n"
    "  quorvel \"<parameter file>;<start hour>;<end hour>;\"\n"
    "hours as YYYYMMDDHH or \"YYYY MM DD HH\" (empty: the parameter file's)\n";

// Whether the dialog can be seen, from the environment's DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM (null or empty when unset): a display
// or a platform named, but not the "offscreen" or "minimal" platforms, whose
// windows nobody sees and so nobody closes. Of a list of platforms
// ("offscreen;xcb") the toolkit takes the first that starts: these always do.
// Names are matched in any case, as the toolkit does.
inline bool Dialog_Can_Be_Seen(const char* display, const char* wayland, const char* platform)
{
    auto set = [](const char* v) { return v && *v; };
    if (set(platform)) {
        const std::string name = platform;
        const std::string kind = Qpa_Platform_Name(name.substr(0, name.find(';')));
        return kind != "offscreen" && kind != "minimal";
    }
    return set(display) || set(wayland);
}
