#include "app/dialog_model.h"

#include "app/dialog_fields.h"
#include "app/run_launch.h"

CQuorvelDlg::CQuorvelDlg(Dialog_Window& window, Dialog_Timers& timers, Job_Runner& runner,
                         Dialog_Commands commands)
    : window_(window), timers_(timers), runner_(runner), commands_(std::move(commands))
{
}

void CQuorvelDlg::OnInitDialog()
{
    DoDataExchange(false);
    window_.Enable(IDC_MATCHLOC_INP, false);
    window_.Enable(IDC_FROM, m_strMatchLocInp.empty());
    window_.Enable(IDC_TO, m_strMatchLocInp.empty());
    window_.Fill_Combo(IDC_EVENT_SACS_LIST, Event_Sacs_Items(), 0);
    window_.Fill_Combo(IDC_CONVERT_LIST, Convert_Items(), 0);
    if (m_strMatchLocInp.empty()) return;
    // A run's own window: its timer runs the run. A button that started
    // another run would take that one's place or run beside it.
    Enable_Run_Buttons(false);
    ShowStatus("In calculation, taking a few hours to days...");
    Start_Timer(2);
}

void CQuorvelDlg::Enable_Run_Buttons(bool on)
{
    window_.Enable(IDC_RUN_LAUNCH, on);
    window_.Enable(IDC_GO, on);
}

void CQuorvelDlg::Start_Timer(unsigned id)
{
    if (m_nTimerID != 0 && m_nTimerID != id) timers_.Kill_Timer(m_nTimerID);
    m_nTimerID = id;
    timers_.Set_Timer(id, id == 2 ? 1000 : 500);
}

void CQuorvelDlg::OnTimer(unsigned id)
{
    if (id == kWatch_Timer) {
        if (commands_.watch_children) commands_.watch_children(*this);
        return;
    }
    if (m_nTimerID == 0) return;  // a late tick of a timer already handled
    const unsigned timer = m_nTimerID;
    timers_.Kill_Timer(timer);
    // "Run / Lunch" hands a start of 4 or more characters to a child; only
    // without one does this process run, over the file's range.
    const bool runs_here = timer == 2 || m_strFrom.size() < 4;
    if (runs_here) {
        window_.Wait_Cursor(true);
        const Run_Status status =
            timer == 2 ? runner_.Run(m_strMatchLocInp, Carry_Run_Hour(m_strFrom).c_str(),
                                     Carry_Run_Hour(m_strTo).c_str())
                       : runner_.Run(m_strMatchLocInp, nullptr, nullptr);
        last_run_result_ = static_cast<int>(status);
        window_.Wait_Cursor(false);
        if (timer == 1) m_strStatus = Dialog_Run_End_Text(status, runner_.Last_Reason());
    }
    m_nTimerID = 0;
    if (timer == 2) Enable_Run_Buttons(true);
    // The window is written back only after a run here, which the user
    // could not type through.
    if (runs_here) DoDataExchange(false);
    if (m_bAutoClose) window_.End_Dialog(1);
}

void CQuorvelDlg::Watch_Children(bool on)
{
    if (on)
        timers_.Set_Timer(kWatch_Timer, kWatch_Period_Ms);
    else
        timers_.Kill_Timer(kWatch_Timer);
}

void CQuorvelDlg::Show_Status_Only(const std::string& text)
{
    m_strStatus = text;
    window_.Set_Text(IDC_STATUS, m_strStatus);
    window_.Repaint();
}

void CQuorvelDlg::ShowStatus(const char* text)
{
    if (text) m_strStatus = text;
    DoDataExchange(false);
    window_.Repaint();
}

void CQuorvelDlg::OnSysCommand(unsigned id)
{
    if ((id & 0xFFF0u) == kAboutCommand) window_.Show_About();
}

void CQuorvelDlg::OnOK()
{
    if (DoDataExchange(true)) window_.End_Dialog(1);
}

void CQuorvelDlg::OnCancel() { window_.End_Dialog(2); }

void CQuorvelDlg::OnDestroy()
{
    if (m_nTimerID != 0) timers_.Kill_Timer(m_nTimerID);
    m_nTimerID = 0;
    Watch_Children(false);
    m_StationList.clear();
}
