// The dialog's command handlers: the folder buttons and "2 SACex" here, the
// others handed to Dialog_Commands.
#include <algorithm>

#include "app/dialog_fields.h"
#include "app/dialog_model.h"
#include "platform/list_files.h"
#include "signal/choosers.h"
#include "signal/paths.h"

void CQuorvelDlg::Command(int id, const Dialog_Commands::Handler& handler, bool read_first)
{
    // A command never works on values the user has just been told are bad.
    if (read_first && !DoDataExchange(true)) return;
    if (handler) {
        handler(*this);
        return;
    }
    ShowStatus(("\"" + std::string(Button_Caption(id)) + "\" is not available yet.").c_str());
}

void CQuorvelDlg::OnBnClickedInputFile() { Command(1000, commands_.input_file, false); }
// In a run's own window these start nothing until its timer has run it.
void CQuorvelDlg::OnBnClickedRunLaunch()
{
    if (!Own_Run_Pending()) Command(1002, commands_.run_launch, true);
}
void CQuorvelDlg::OnBnClickedGo()
{
    if (!Own_Run_Pending()) Command(1004, commands_.go, true);
}
void CQuorvelDlg::OnBnClickedTestRun() { Command(1016, commands_.test_run, true); }
void CQuorvelDlg::OnBnClickedFullRun() { Command(1017, commands_.full_run, true); }
void CQuorvelDlg::OnBnClickedClusterize() { Command(1029, commands_.clusterize, true); }
void CQuorvelDlg::OnBnClickedRunDtCC() { Command(1030, commands_.run_dt_cc, true); }
void CQuorvelDlg::OnBnClickedInpFileDtCC() { Command(1031, commands_.inp_file_dt_cc, true); }
void CQuorvelDlg::OnBnClickedDoConvert() { Command(1046, commands_.do_convert, true); }
void CQuorvelDlg::OnBnClickedDoEventSacs() { Command(1053, commands_.do_event_sacs, true); }

// The folder buttons write every field back: they read them first, so
// nothing typed is lost. A cancelled choice changes no field.
void CQuorvelDlg::OnBnClickedOutPath()
{
    if (!DoDataExchange(true)) return;
    const std::string folder = Select_Folder("Select the output path for detected event", 0);
    if (folder.empty()) return;
    m_strOutPath = folder;
    ShowStatus(nullptr);
}

void CQuorvelDlg::OnBnClickedTemplatesPath()
{
    if (!DoDataExchange(true)) return;
    const std::string folder = Select_Folder("Select the path of template files", 0);
    if (folder.empty()) return;
    m_strTemplPath = folder;
    if (m_strOutPath.empty()) m_strOutPath = Path_Folder(folder.substr(0, folder.size() - 1));
    const std::size_t count = platform::List_Files(folder, "*.sacs").size();
    m_nNumTemplates = static_cast<std::uint32_t>(count);
    m_nMaxEvents = m_nNumTemplates;
    m_nRangeFrom = 1;
    m_nRangeTo = std::min<std::uint32_t>(m_nNumTemplates, 100);
    ShowStatus(nullptr);
}

void CQuorvelDlg::OnBnClicked2SACex()
{
    if (!DoDataExchange(true)) return;
    window_.Repaint();
    if (m_strMatchLocInp.empty()) {
        m_strMatchLocInp = Select_File("Select the MatchLoc.inp file.", "(*.inp)|*.inp||");
        if (m_strMatchLocInp.empty()) return;
    }
    const std::string templ = Select_File("Select template SACex file", "(*.sacs)|*.sacs||");
    if (templ.empty()) return;
    const std::string target = Select_File("Select SACex file to scan", "(*.sacs)|*.sacs||");
    if (target.empty()) return;
    window_.Wait_Cursor(true);
    std::string message;
    const int scanned = runner_.Run_Template_On_File(m_strMatchLocInp, target, templ, &message);
    window_.Wait_Cursor(false);
    (void)scanned;  // the message tells either outcome
    m_strStatus = "2 SACex: " + message;
    DoDataExchange(false);
}

bool CQuorvelDlg::On_Command(int id)
{
    switch (id) {
    case 1000: OnBnClickedInputFile(); return true;
    case 1002: OnBnClickedRunLaunch(); return true;
    case 1004: OnBnClickedGo(); return true;
    case 1005: OnBnClickedAutoClose(); return true;
    case 1015: OnBnClickedOutPath(); return true;
    case 1016: OnBnClickedTestRun(); return true;
    case 1017: OnBnClickedFullRun(); return true;
    case 1019: OnBnClickedTemplatesPath(); return true;
    case 1029: OnBnClickedClusterize(); return true;
    case 1030: OnBnClickedRunDtCC(); return true;
    case 1031: OnBnClickedInpFileDtCC(); return true;
    case 1046: OnBnClickedDoConvert(); return true;
    case 1053: OnBnClickedDoEventSacs(); return true;
    case 1059: OnBnClicked2SACex(); return true;
    case IDOK_CLOSE: OnOK(); return true;
    default: return false;
    }
}
