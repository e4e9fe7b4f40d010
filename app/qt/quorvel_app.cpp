#include "app/qt/quorvel_app.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <unistd.h>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/qt/dialog_view.h"
#include "app/qt/qt_chooser.h"
#include "app/run_argument.h"
#include "app/run_launch.h"
#include "app/window_choice.h"

extern char** environ;

namespace {

// An unattended run tells how it ended in one line on standard error, or in
// none: the toolkit's notes on its environment (no XDG_RUNTIME_DIR under cron
// or a batch scheduler, fonts, the offscreen platform) are not for that
// stream. Only its critical and fatal messages still go there.
void Unattended_Qt_Messages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    const QByteArray line = text.toLocal8Bit();
    std::fprintf(stderr, "quorvel: %s\n", line.constData());
}

// While the toolkit starts: the command line as it was (the toolkit takes
// its own switches out of argv), whether it is a run's, and a run's
// critical messages, held until the window shows.
std::vector<char*> g_command;
bool g_run = false;
QtMessageHandler g_toolkit_messages = nullptr;
std::vector<QByteArray> g_held;
constexpr std::size_t kHeld_Most = 16;

// Starts this program again as where its dialog cannot be seen: a run then
// goes on without a window and the dialog alone says how to start one.
// Returns only when that cannot be done.
void Again_Without_Window()
{
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env_text.emplace_back(*e);
    env_text.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> env;
    for (std::string& v : env_text) env.push_back(v.data());
    env.push_back(nullptr);
    execve("/proc/self/exe", g_command.data(), env.data());
}

// A fatal message while the toolkit starts means it cannot show a window
// here, though the display answered (no platform it could load or start,
// no room for its descriptors): the program goes on without one rather
// than abort. Nothing has run yet.
void Start_Up_Qt_Messages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        if (!g_run && g_toolkit_messages) g_toolkit_messages(QtWarningMsg, context, text);  // why no dialog
        Again_Without_Window();
        return;
    }
    if (!g_run) {
        if (g_toolkit_messages) g_toolkit_messages(type, context, text);
        return;
    }
    if (type == QtCriticalMsg && g_held.size() < kHeld_Most) g_held.push_back(text.toLocal8Bit());
}

// Where no window shows: a run goes on without one, the dialog alone says
// why (`why`, "" or a line) and how to start a run.
int Without_Window(const Run_Argument& arg, const std::string& why)
{
    if (!arg.run) {
        std::fputs((why + kRun_Usage).c_str(), stderr);
        return 2;
    }
    CMatchLoc_Runner runner;
    return static_cast<int>(Run_Hours(runner, arg.inp, arg.from, arg.to));
}

}  // namespace

int CQuorvelApp::InitInstance(int argc, char** argv)
{
    const bool display_answered = Take_Display_Answered();
    const Run_Argument arg = Parse_Run_Argument(argc, argv);
    // A run started by the dialog writes its standard error into a pipe the
    // dialog reads; once the dialog is closed, a line there must not end the
    // run, which only loses the line.
    if (arg.run) std::signal(SIGPIPE, SIG_IGN);
    const Window_Choice window = Choose_Window(arg, display_answered);
    // An unattended run nobody sees, one under a memory or open-file limit,
    // or one whose display does not answer makes no window: nothing of it
    // waits on a toolkit thread that the limit kept from starting, nor ends
    // with the toolkit that found no display.
    if (!window.shown) return Without_Window(arg, window.why);
    g_command.assign(argv, argv + argc);
    g_command.push_back(nullptr);
    g_run = arg.run;
    g_toolkit_messages = qInstallMessageHandler(Start_Up_Qt_Messages);
    QApplication app(argc, argv);
    // A platform that starts without a screen (linuxfb with no framebuffer)
    // has nowhere to put the window, which would fault on the missing one:
    // the program starts again as without a display, free of the toolkit.
    if (!QGuiApplication::primaryScreen()) {
        if (!arg.run)
            std::fprintf(stderr, "quorvel: the platform \"%s\" has no screen for the dialog\n",
                         QGuiApplication::platformName().toLocal8Bit().constData());
        Again_Without_Window();
        return Without_Window(arg, "");
    }
    qInstallMessageHandler(arg.run ? Unattended_Qt_Messages : g_toolkit_messages);
    for (const QByteArray& line : g_held) std::fprintf(stderr, "quorvel: %s\n", line.constData());
    // The toolkit took the environment's locale; numbers the program reads
    // and writes (parameter files, logs, catalogues) keep the dot whatever
    // it is, as in a run without a window.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName("Korvane");
    QApplication::setApplicationName("Quorvel");

    CMatchLoc_Runner runner;
    Quorvel_Dialog_View dlg(runner);
    Qt_Chooser chooser(&dlg);
    platform::Chooser* previous = platform::Set_Current_Chooser(&chooser);
    if (arg.run) {
        dlg.Model().m_strMatchLocInp = arg.inp;
        dlg.Model().m_strFrom = arg.from;
        dlg.Model().m_strTo = arg.to;
        dlg.Model().m_bAutoClose = 1;
    }
    dlg.Init_Dialog();
    dlg.exec();
    platform::Set_Current_Chooser(previous);
    if (!arg.run) return 0;
    // The run's exit status; a window closed before its run began did not
    // start it, and says so in the run's one line.
    const int status = dlg.Model().Last_Run_Result();
    if (status >= 0) return status;
    std::fputs(Window_Closed_Line(arg.inp).c_str(), stderr);
    return static_cast<int>(Run_Status::not_started);
}
