// quorvel: an unattended detection run from the command line,
//   quorvel "<parameter file>;<start hour>;<end hour>;"
// with hours as YYYYMMDDHH or "YYYY MM DD HH". The dialog comes later.
#include <cstdio>

#include "app/run_argument.h"
#include "matchloc/match_loc.h"

int main(int argc, char** argv)
{
    const Run_Argument arg = Parse_Run_Argument(argc, argv);
    if (!arg.run) {
        std::fprintf(stderr,
                     "quorvel: the dialog is not built yet; start a run with\n"
                     "  quorvel \"<parameter file>;<start hour>;<end hour>;\"\n"
                     "hours as YYYYMMDDHH or \"YYYY MM DD HH\" (empty: the parameter file's)\n");
        return 2;
    }
    CMatchLoc job;
    if (!job.Run(arg.inp, arg.from.c_str(), arg.to.c_str())) return 1;
    std::printf("quorvel: run ended; log %s\n", job.LogPath().c_str());
    return 0;
}
