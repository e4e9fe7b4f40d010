#include "app/dialog_model.h"

#include "app/dialog_fields.h"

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
    ShowStatus("In calculation, taking a few hours to days...");
    Start_Timer(2);
}

void CQuorvelDlg::Start_Timer(unsigned id)
{
    if (m_nTimerID != 0 && m_nTimerID != id) timers_.Kill_Timer(m_nTimerID);
    m_nTimerID = id;
    timers_.Set_Timer(id, id == 2 ? 1000 : 500);
}

void CQuorvelDlg::OnTimer(unsigned)
{
    if (m_nTimerID == 0) return;  // a late tick of a timer already handled
    timers_.Kill_Timer(m_nTimerID);
    window_.Wait_Cursor(true);
    if (m_nTimerID == 2) {
        last_run_result_ = static_cast<int>(runner_.Run(m_strMatchLocInp, m_strFrom.c_str(), m_strTo.c_str()));
    } else {
        // "Run / Lunch" hands a start of 4 or more characters to a child;
        // only without one does this process run, over the file's range.
        if (m_strFrom.size() < 4) last_run_result_ = static_cast<int>(runner_.Run(m_strMatchLocInp, nullptr, nullptr));
        m_strStatus = "Ended!";
    }
    window_.Wait_Cursor(false);
    m_nTimerID = 0;
    DoDataExchange(false);
    if (m_bAutoClose) window_.End_Dialog(1);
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
    m_StationList.clear();
}
