// The jobs the dialog starts in its own process, behind an interface so
// the dialog can be exercised without running detections.
#pragma once

#include <string>

#include "matchloc/run/run_outcome.h"

class Job_Runner {
public:
    virtual ~Job_Runner() = default;

    // One detection run over the parameter file `inp` (CMatchLoc::Run);
    // null or empty hours keep the file's range. Returns how it ended; unless
    // it completed, the reason is one line on standard error.
    virtual Run_Status Run(const std::string& inp, const char* from, const char* to) = 0;
    // The line on standard error of the last Run that did not complete; ""
    // when it completed or the runner does not keep it.
    virtual std::string Last_Reason() const { return {}; }

    // "2 SACex": reads `inp`, then scans the SACS file `target` with the
    // template file `templ` (CMatchLoc::RunTemplateOnFile). Returns 1 when
    // scanned, *message then naming the log; 0 with the reason in *message:
    // the parameter file unreadable (naming it) or the scan refused (naming
    // the log). What else the scan met (output it could not write, a
    // velocity model replaced by IASPEI91) is said after the log.
    virtual int Run_Template_On_File(const std::string& inp, const std::string& target,
                                     const std::string& templ, std::string* message) = 0;
};

// The runner of this program: a fresh CMatchLoc job per call.
class CMatchLoc_Runner final : public Job_Runner {
public:
    Run_Status Run(const std::string& inp, const char* from, const char* to) override;
    std::string Last_Reason() const override { return last_reason_; }
    int Run_Template_On_File(const std::string& inp, const std::string& target, const std::string& templ,
                             std::string* message) override;

private:
    std::string last_reason_;
};
