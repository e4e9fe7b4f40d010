// Where the dialog's commands meet the code that does their work: wiring a
// command is one line here.
#include "app/dialog_model.h"

#include <utility>

#include "app/event_commands.h"
#include "app/file_tool_commands.h"
#include "app/open_document.h"
#include "app/posix_launcher.h"
#include "app/run_launch.h"
#include "platform/busy_wait.h"
#include "signal/choosers.h"

namespace {

void Input_File(CQuorvelDlg& d, const Document_Opener& open)
{
    const std::string path = Select_File("Select the MatchLoc*.inp file.", "(*.inp)|*.inp||");
    if (path.empty()) return;
    d.m_strMatchLocInp = path;
    const Input_File_Presets presets = Input_File_Presets_For(path);
    d.m_strFrom = presets.from;
    d.m_strTo = presets.to;
    d.m_strRunRange = presets.run_range;
    d.DoDataExchange(false);
    std::string error;
    if (!open(path, &error)) d.ShowStatus(error.c_str());
}

// Asks for the parameter file when none is set; false when cancelled.
bool Have_Parameter_File(CQuorvelDlg& d)
{
    if (d.m_strMatchLocInp.empty())
        d.m_strMatchLocInp = Select_File("Select the MatchLoc.inp file.", "(*.inp)|*.inp||");
    return !d.m_strMatchLocInp.empty();
}

void Run_Lunch(CQuorvelDlg& d, Launcher& launcher)
{
    if (!Have_Parameter_File(d)) return;
    const Run_Lunch_Plan plan = Plan_Run_Lunch(d.m_strMatchLocInp, d.m_strFrom, d.m_strTo);
    if (plan.refused) {
        if (!plan.status.empty()) d.ShowStatus(plan.status.c_str());
        return;
    }
    std::string error;
    if (!plan.argument.empty() && !launcher.Launch(plan.argument, &error)) {
        d.ShowStatus(error.c_str());
        return;
    }
    d.ShowStatus(plan.status.c_str());
    d.DoDataExchange(false);
    // Timer 1 runs the file's own range here only when no child took the run.
    d.Start_Timer(1);
}

void Go(CQuorvelDlg& d, Launcher& launcher, const std::function<void(int)>& wait)
{
    const Go_Plan plan = Plan_Go(d.m_strMatchLocInp, d.m_strFrom, d.m_strRunRange);
    if (plan.refused) {
        d.ShowStatus(plan.status.c_str());
        return;
    }
    const Launch_Report report =
        Launch_Runs(launcher, plan.arguments, wait, [&d](const std::string& s) { d.ShowStatus(s.c_str()); });
    d.ShowStatus(report.status.c_str());
}

}  // namespace

Dialog_Commands Quorvel_Commands(std::shared_ptr<Launcher> launcher, std::function<void(int)> wait,
                                 Document_Opener open)
{
    Dialog_Commands c;
    c.input_file = [open](CQuorvelDlg& d) { Input_File(d, open); };
    c.run_launch = [launcher](CQuorvelDlg& d) { Run_Lunch(d, *launcher); };
    c.go = [launcher, wait = std::move(wait)](CQuorvelDlg& d) { Go(d, *launcher, wait); };
    c.test_run = Test_Run;
    c.full_run = Full_Run;
    c.clusterize = Clusterize;
    c.run_dt_cc = Run_Dt_CC;
    c.inp_file_dt_cc = [open = std::move(open)](CQuorvelDlg& d) { Inp_File_Dt_CC(d, open); };
    c.do_convert = Do_Convert;
    c.do_event_sacs = Do_Event_Sacs;
    return c;
}

Dialog_Commands Quorvel_Commands()
{
    return Quorvel_Commands(std::make_shared<Posix_Launcher>(), Busy_Wait, Open_Document);
}
