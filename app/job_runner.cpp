#include "app/job_runner.h"

#include "matchloc/match_loc.h"

Run_Status CMatchLoc_Runner::Run(const std::string& inp, const char* from, const char* to)
{
    CMatchLoc job;
    job.Run(inp, from, to);
    const Run_Outcome& outcome = job.Outcome();
    last_reason_ = outcome.Status() == Run_Status::completed ? "" : outcome.Line(inp, job.LogPath());
    return outcome.Status();
}

int CMatchLoc_Runner::Run_Template_On_File(const std::string& inp, const std::string& target,
                                           const std::string& templ, std::string* message)
{
    CMatchLoc job;
    MatchLocParams params;
    std::string error;
    if (!job.ReadMatchLocInp(inp, &params, &error)) {
        *message = error;
        return 0;
    }
    const int scanned = job.RunTemplateOnFile(target, templ, &params);
    *message = scanned ? "ended; log " + job.LogPath() : "the scan did not run; see " + job.LogPath();
    if (job.Outcome().Status() != Run_Status::completed) *message += "; " + job.Outcome().Reason();
    return scanned;
}
