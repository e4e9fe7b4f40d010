// Where the dialog's commands meet the code that does their work: wiring a
// command is one line here.
#include "app/dialog_model.h"

#include <utility>

#include "app/dialog_fields.h"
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
    // Only the fields it sets are written: values typed in the others stay.
    d.Window().Set_Text(IDC_MATCHLOC_INP, d.m_strMatchLocInp);
    d.Window().Set_Text(IDC_FROM, d.m_strFrom);
    d.Window().Set_Text(IDC_TO, d.m_strTo);
    d.Window().Set_Text(IDC_RUN_RANGE, d.m_strRunRange);
    std::string error;
    if (!open(path, &error)) d.Show_Status_Only(error);
}

// Asks for the parameter file when none is set; false when cancelled.
bool Have_Parameter_File(CQuorvelDlg& d)
{
    if (d.m_strMatchLocInp.empty())
        d.m_strMatchLocInp = Select_File("Select the MatchLoc.inp file.", "(*.inp)|*.inp||");
    return !d.m_strMatchLocInp.empty();
}

// Counts `started` new children and watches for their ends.
void Watch_Started(CQuorvelDlg& d, Child_Series& series, int started)
{
    if (started <= 0) return;
    series.started += started;
    d.Watch_Children(true);
}

// Tells in the status how the children that ended since the last look
// ended; the watch stops once none runs.
void Watch_Children(CQuorvelDlg& d, Launcher& launcher, Child_Series& series)
{
    const std::vector<Child_End> ends = launcher.Take_Ended();  // never blocks
    if (ends.empty()) return;
    for (const Child_End& end : ends) series.Note_End(end);
    d.Show_Status_Only(series.Status());
    if (series.Running() > 0) return;
    d.Watch_Children(false);
    series = Child_Series();
}

void Run_Lunch(CQuorvelDlg& d, Launcher& launcher, Child_Series& series)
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
    Watch_Started(d, series, plan.argument.empty() ? 0 : 1);
    // Timer 1 runs the file's own range here only when no child took the run.
    d.Start_Timer(1);
}

void Go(CQuorvelDlg& d, Launcher& launcher, const std::function<void(int)>& wait, Child_Series& series)
{
    const Go_Plan plan = Plan_Go(d.m_strMatchLocInp, d.m_strFrom, d.m_strRunRange);
    if (plan.refused) {
        d.ShowStatus(plan.status.c_str());
        return;
    }
    const Launch_Report report =
        Launch_Runs(launcher, plan.arguments, wait, [&d](const std::string& s) { d.ShowStatus(s.c_str()); });
    d.ShowStatus(report.status.c_str());
    // A series that stopped at a start failure still says so when the
    // children it did start have ended.
    if (report.failed && report.started > 0) series.Note_Start_Failure(report.status);
    Watch_Started(d, series, report.started);
}

}  // namespace

Dialog_Commands Quorvel_Commands(std::shared_ptr<Launcher> launcher, std::function<void(int)> wait,
                                 Document_Opener open)
{
    Dialog_Commands c;
    c.input_file = [open](CQuorvelDlg& d) { Input_File(d, open); };
    // The children of "Run / Lunch" and "Go" are watched as one series.
    auto series = std::make_shared<Child_Series>();
    c.run_launch = [launcher, series](CQuorvelDlg& d) { Run_Lunch(d, *launcher, *series); };
    c.go = [launcher, series, wait = std::move(wait)](CQuorvelDlg& d) { Go(d, *launcher, wait, *series); };
    c.watch_children = [launcher, series](CQuorvelDlg& d) {
        if (launcher) Watch_Children(d, *launcher, *series);
    };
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
