// The main dialog without its window: the members bound to the controls,
// their exchange and validation, start-up, the timer that runs a detection
// in this process, and every command handler. The window (Dialog_Window)
// shows the members; choosers come from platform::Current_Chooser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_window.h"
#include "app/job_runner.h"
#include "app/launcher.h"
#include "wavedata/station.h"

class CQuorvelDlg;

// The commands whose work lives elsewhere. Each is called with the dialog
// after the controls were read and validated, so what the user typed
// survives a command that writes the window back ("Input file..." excepted:
// it reads nothing and writes back only the fields it sets); an empty one
// shows that the command is not available yet.
struct Dialog_Commands {
    using Handler = std::function<void(CQuorvelDlg&)>;
    Handler input_file;      // 1000 "Input file..."
    Handler run_launch;      // 1002 "Run / Lunch"
    Handler go;              // 1004 "Go"
    Handler test_run;        // 1016 "Test Run"
    Handler full_run;        // 1017 "Full Run.."
    Handler clusterize;      // 1029 "Clusterize"
    Handler run_dt_cc;       // 1030 "Run.."
    Handler inp_file_dt_cc;  // 1031 "Inp file.."
    Handler do_event_sacs;   // 1053 "Do..." with combo 1054
    Handler do_convert;      // 1046 "Do..." with combo 1058
    Handler watch_children;  // timer kWatch_Timer: tells how child runs ended
};

// The timer that watches the child runs the dialog started (1 and 2 run
// detections in the dialog).
constexpr unsigned kWatch_Timer = 3;
constexpr int kWatch_Period_Ms = 1000;

// Opens a document with its associated program; false with *error on failure.
using Document_Opener = std::function<bool(const std::string& path, std::string* error)>;

// The commands of this program as far as they are built; child runs start
// through `launcher`, "Go" paces them with `wait` (Busy_Wait), and "Input
// file..." shows the chosen file through `open`.
Dialog_Commands Quorvel_Commands(std::shared_ptr<Launcher> launcher, std::function<void(int)> wait,
                                 Document_Opener open);
// The same with a launcher of this program, Busy_Wait and Open_Document.
Dialog_Commands Quorvel_Commands();

class CQuorvelDlg {
public:
    // Every member at its default, no timer. The window, timers and runner
    // are not owned and must outlive the dialog.
    CQuorvelDlg(Dialog_Window& window, Dialog_Timers& timers, Job_Runner& runner,
                Dialog_Commands commands = Quorvel_Commands());

    // --- members bound to controls (exchange order)
    std::string m_strMatchLocInp;        // 1001
    std::string m_strStatus;             // 1003
    int m_bAutoClose = 0;                // 1005
    float m_fTimeBeforeP = 0.5f;         // 1006
    float m_fTimeAfterP = 2.5f;          // 1007
    float m_fTaper = 0.0f;               // 1008
    float m_fCCDetect = 0.4f;            // 1039
    std::string m_strOutPath;            // 1012
    std::string m_strTemplPath;          // 1018
    float m_fTimeShift = 1.0f;           // 1020
    float m_fTimeWindow = 2.5f;          // 1021
    int m_bEW = 1;                       // 1022
    int m_bNS = 1;                       // 1023
    int m_bUD = 1;                       // 1024
    std::uint32_t m_nMaxEvents = 200;    // 1027
    std::int16_t m_nNumRefSta = 3;       // 1028
    std::string m_strCC2DtInp;           // 1032
    std::string m_strFrom;               // 1044
    std::string m_strTo;                 // 1045
    std::int16_t m_nSamplingRate = 50;   // 1047
    float m_fBandFL = 0.0f;              // 1048
    float m_fBandFH = 10.0f;             // 1049
    float m_fTimeZone = 8.0f;            // 1051
    std::string m_strRunRange = "day=1,31,+=1";  // 1052
    float m_fIIRfL = 0.0f;               // 1055
    float m_fIIRfH = 0.0f;               // 1056
    float m_fCCRepEvt = 0.95f;           // 1040
    std::string m_strMMDD = "0101 1231"; // 1057
    std::uint32_t m_nNumTemplates = 0;   // 1033
    std::uint32_t m_nRangeFrom = 0;      // 1060
    std::uint32_t m_nRangeTo = 100;      // 1061
    float m_fMagMin = 0.0f;              // 1062
    float m_fMagMax = 8.0f;              // 1063

    // --- members without a control
    std::uint32_t m_nTimerID = 0;  // 0 none, 1 "Run / Lunch", 2 command-line run
    std::vector<std::unique_ptr<CStationObj>> m_StationList;  // filled by the station-file tool

    // --- exchange
    // save false: writes every member into its control; returns true.
    // save true: reads and validates the controls in exchange order; at the
    // first bad one shows the validation message, focuses that control and
    // returns false (members before it keep their new values, it and those
    // after keep their old ones). Returns true when all were read.
    bool DoDataExchange(bool save);
    // The validation range of number field `id` as it stands now: the event
    // maximum's top grows with the template count.
    void Field_Range(int id, double* min, double* max) const;

    // --- life cycle
    // First exchange into the controls, the parameter path disabled, the
    // hour fields enabled only without a parameter path, the two combos
    // filled; with a parameter path (command-line run) the status
    // "In calculation, taking a few hours to days...", timer 2, and "Run /
    // Lunch" and "Go" disabled until timer 2 has run (Own_Run_Pending).
    void OnInitDialog();
    // Timer kWatch_Timer: the watch_children command. Any other id runs the
    // detection of the armed timer: timer 2 runs the parameter file over
    // m_strFrom..m_strTo (hours carried as Carry_Run_Hour does); timer 1
    // runs the file's own range when no child took the run (start text
    // shorter than 4 characters) and shows "Ended!" when it completed, how
    // it ended otherwise; a child's end is told by the watch. Then enables
    // "Run / Lunch" and "Go" after timer 2, and ends the dialog with OK when
    // Auto close is on.
    void OnTimer(unsigned id);
    // Arms (on) or kills the watch timer kWatch_Timer.
    void Watch_Children(bool on);
    // Shows `text` in the status field alone: the other fields keep what
    // the user is typing.
    void Show_Status_Only(const std::string& text);
    // Arms timer `id` (1: 500 ms, 2: 1000 ms) and keeps it in m_nTimerID.
    void Start_Timer(unsigned id);
    // Sets the status when `text` is not null, writes every member into its
    // control and repaints at once.
    void ShowStatus(const char* text);
    // Opens the About box for the About command (low four bits ignored).
    void OnSysCommand(unsigned id);
    // "Close": ends with OK when every field validates.
    void OnOK();
    // Escape and the window's close: ends with Cancel.
    void OnCancel();
    // Kills the timers still armed and drops the loaded stations.
    void OnDestroy();
    // Exit status of the last detection run of a timer (Run_Status): -1
    // none.
    int Last_Run_Result() const { return last_run_result_; }
    // True while a command-line run waits for timer 2: "Run / Lunch" and
    // "Go" then start nothing.
    bool Own_Run_Pending() const { return m_nTimerID == 2; }

    // --- commands
    void OnBnClickedInputFile();       // 1000
    void OnBnClickedRunLaunch();       // 1002
    void OnBnClickedGo();              // 1004
    void OnBnClickedAutoClose() {}     // 1005: the state arrives by exchange
    void OnBnClickedOutPath();         // 1015
    void OnBnClickedTestRun();         // 1016
    void OnBnClickedFullRun();         // 1017
    void OnBnClickedTemplatesPath();   // 1019
    void OnBnClickedClusterize();      // 1029
    void OnBnClickedRunDtCC();         // 1030
    void OnBnClickedInpFileDtCC();     // 1031
    void OnBnClickedDoConvert();       // 1046
    void OnBnClickedDoEventSacs();     // 1053
    void OnBnClicked2SACex();          // 1059
    // Calls the handler of the button with control id `id`; false when no
    // button has that id.
    bool On_Command(int id);

    // The selected item of combo `id` (1054 or 1058).
    int Selected_Item(int id) { return window_.Combo_Selection(id); }
    Dialog_Window& Window() { return window_; }

private:
    // Reads the controls; runs `handler` when they validate, else nothing.
    // An empty handler shows that the command `caption` is not available yet.
    void Command(int id, const Dialog_Commands::Handler& handler, bool read_first);
    // Enables or disables "Run / Lunch" and "Go".
    void Enable_Run_Buttons(bool on);

    Dialog_Window& window_;
    Dialog_Timers& timers_;
    Job_Runner& runner_;
    Dialog_Commands commands_;
    int last_run_result_ = -1;
};
