#include "app/qt/quorvel_app.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/qt/dialog_view.h"
#include "app/qt/qt_chooser.h"
#include "app/run_argument.h"
#include "app/run_launch.h"

namespace {

bool Set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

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

}  // namespace

int CQuorvelApp::InitInstance(int argc, char** argv)
{
    const Run_Argument arg = Parse_Run_Argument(argc, argv);
    // A run started by the dialog writes its standard error into a pipe the
    // dialog reads; once the dialog is closed, a line there must not end the
    // run, which only loses the line.
    if (arg.run) std::signal(SIGPIPE, SIG_IGN);
    if (!Dialog_Can_Be_Seen(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
        if (!arg.run) {
            std::fprintf(stderr,
                         "quorvel: no display for the dialog; start a run with\n"
                         "  quorvel \"<parameter file>;<start hour>;<end hour>;\"\n"
                         "hours as YYYYMMDDHH or \"YYYY MM DD HH\" (empty: the parameter file's)\n");
            return 2;
        }
        // An unattended run needs no screen.
        if (!Set("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (arg.run) qInstallMessageHandler(Unattended_Qt_Messages);
    QApplication app(argc, argv);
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
