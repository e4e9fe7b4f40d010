// Starting the built quorvel program as a launcher starts it: the run
// argument as one argv element, no shell, no display (a run goes
// offscreen), standard error kept in a file of `folder`; and the dialog
// starting it as its children.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include "app/dialog_model.h"
#include "app/posix_launcher.h"
#include "tests/app/dialog_fakes.h"

extern char** environ;

struct Outcome {
    int status = -1;
    std::string err;
};

inline Outcome Start(const std::vector<std::string>& args, const std::string& folder)
{
    const std::string err_path = folder + "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(QUORVEL_APP)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // As a batch scheduler or cron starts it: no display, no session.
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            env_text.push_back(v);
    }
    std::vector<char*> env;
    for (std::string& v : env_text) env.push_back(v.data());
    env.push_back(nullptr);
    Outcome out;
    pid_t pid = 0;
    const int started = posix_spawn(&pid, QUORVEL_APP, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(started, 0);
    if (started != 0) return out;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err_path);
    std::stringstream s;
    s << in.rdbuf();
    out.err = s.str();
    return out;
}

inline std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines of standard error: a run that did not complete writes one, and
// nothing else may (the toolkit's warnings included).
inline std::vector<std::string> Run_Lines(const std::string& err)
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Sets an environment variable for one test (null: unsets it).
struct Scoped_Env {
    std::string name;
    bool had = false;
    std::string old;
    Scoped_Env(const char* n, const char* value) : name(n)
    {
        if (const char* v = std::getenv(n)) {
            had = true;
            old = v;
        }
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~Scoped_Env()
    {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// A parameter file of a run that only reports the hours (run_flat 2, no
// template needed) from the data folder `dir` + "data/" into `dir` + "out/";
// begun over 2019010100..2019010101 it writes its log and completes.
inline std::string Report_Hours_Inp(const std::string& dir)
{
    return "path_templ= none/\npath_cont= " + dir + "data/\npath_out= " + dir +
           "out/\n1D_velmod= none.txt\nf_naming= YYYYMMDDHH.sta\nscan_start= 2019 01 01 00\n"
           "scan_end= 2019 01 01 02\nnum_templ= 1\nchn_flag= 7\nphase= 2\nsampl_rate= 10\n"
           "filter_fl= 1\nfilter_fh= 4\nfilt_flag= 0\nlen_fft= 14\nt_before= 1\nt_after= 4\n"
           "t_mask= 3\nCCmi= 0.5\nSNRmi= 3\nSearch R_H= 2\nGrid_num_H= 4\nSearch R_V= 2\n"
           "Grid_num_V= 4\nrun_flat= 2\nout_flat= 3\ntime_zone= 0\ntz_seed_fn= 0\nMmi=0, Mmx=8\n";
}

// The dialog with its commands wired to real children of the built program.
struct Launching_Dialog {
    Fake_Window window;
    Fake_Timers timers;
    Fake_Runner runner;
    std::shared_ptr<Posix_Launcher> launcher = std::make_shared<Posix_Launcher>(QUORVEL_APP);
    CQuorvelDlg dlg{window, timers, runner,
                    Quorvel_Commands(launcher, [](int) {}, [](const std::string&, std::string*) { return true; })};

    // With the parameter file `inp`.
    explicit Launching_Dialog(const std::string& inp)
    {
        dlg.m_strMatchLocInp = inp;
        dlg.DoDataExchange(false);
    }
    // The status once every child started has ended.
    std::string Ended()
    {
        launcher->Wait_For_Children();
        dlg.OnTimer(kWatch_Timer);
        return dlg.m_strStatus;
    }
};
