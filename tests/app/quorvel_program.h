// Starting the built quorvel program as a launcher starts it: the run
// argument as one argv element, no shell, no display (a run makes no
// window), standard error kept in a file of `folder`; the dialog starting it
// as its children; or as a batch scheduler starts it under a memory limit.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The environment as a batch scheduler or cron starts the program: no
// display, no session; `more` ("NAME=value") added.
inline std::vector<std::string> Batch_Environment(const std::vector<std::string>& more = {})
{
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            env_text.push_back(v);
    }
    env_text.insert(env_text.end(), more.begin(), more.end());
    return env_text;
}

// Pointers to `text` as argv or envp want them, null-ended.
inline std::vector<char*> C_Strings(std::vector<std::string>& text)
{
    std::vector<char*> c;
    for (std::string& v : text) c.push_back(v.data());
    c.push_back(nullptr);
    return c;
}

inline std::string Read_Error(const std::string& err_path)
{
    std::ifstream in(err_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `more` ("NAME=value") is added to the batch environment.
inline Outcome Start(const std::vector<std::string>& args, const std::string& folder,
                     const std::vector<std::string>& more = {})
{
    const std::string err_path = folder + "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv_text{QUORVEL_APP};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv = C_Strings(argv_text);
    std::vector<std::string> env_text = Batch_Environment(more);
    std::vector<char*> env = C_Strings(env_text);
    Outcome out;
    pid_t pid = 0;
    const int started = posix_spawn(&pid, QUORVEL_APP, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(started, 0);
    if (started != 0) return out;
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.err = Read_Error(err_path);
    return out;
}

// How a program started under a limit ended.
struct Limited_Outcome : Outcome {
    bool in_time = true;  // ended before the deadline (else killed)
    int signal = 0;       // the signal that ended it, 0 when it exited
};

// The program started as Start does, with `more` in its environment and an
// address-space limit of `limit` bytes (RLIMIT_AS, as `ulimit -v` or a
// batch scheduler's memory limit sets it; or `resource`, RLIMIT_DATA as
// `ulimit -d` sets it), killed when it has not ended after `deadline_s`
// seconds. `watch`, when given, is called with the program's process id
// once it is started.
inline Limited_Outcome Start_Limited(const std::vector<std::string>& args, const std::string& folder, rlim_t limit,
                                     const std::vector<std::string>& more, int deadline_s,
                                     const std::function<void(pid_t)>& watch = {}, int resource = RLIMIT_AS)
{
    const std::string err_path = folder + "stderr.txt";
    std::vector<std::string> argv_text{QUORVEL_APP};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv = C_Strings(argv_text);
    std::vector<std::string> env_text = Batch_Environment(more);
    std::vector<char*> env = C_Strings(env_text);
    Limited_Outcome out;
    // Only async-signal-safe calls between fork and exec.
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open("/dev/null", O_WRONLY);
        if (err < 0 || none < 0 || dup2(err, 2) < 0 || dup2(none, 1) < 0) _exit(126);
        // Only 0, 1 and 2 open, as a shell starts it: an open-file limit
        // then counts as `ulimit -n` does, whatever the test runner left open.
        if (close_range(3, ~0U, 0) != 0)
            for (int fd = 3; fd < 4096; ++fd) close(fd);
        const rlimit bound{limit, limit};
        if (setrlimit(resource, &bound) != 0) _exit(126);
        execve(QUORVEL_APP, argv.data(), env.data());
        _exit(127);
    }
    EXPECT_GT(pid, 0);
    if (pid <= 0) return out;
    if (watch) watch(pid);
    int status = 0;
    pid_t ended = 0;
    for (int waited_ms = 0; ended == 0 && waited_ms < deadline_s * 1000; waited_ms += 20) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(20000);
    }
    if (ended == 0) {
        out.in_time = false;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    out.err = Read_Error(err_path);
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

// LSAN_OPTIONS for the children: the toolkit's D-Bus thread, which a window
// on a display starts, leaves a read buffer behind when a run ends at once.
// The suppressions in use are kept (written with that one into `folder`).
inline std::string Lsan_Options_Beside_DBus(const std::string& folder)
{
    const char* set = std::getenv("LSAN_OPTIONS");
    std::string options = set ? set : "", kept;
    const std::size_t at = options.find("suppressions=");
    if (at != std::string::npos) {
        const std::size_t end = std::min(options.find(':', at), options.size());
        kept = Read(options.substr(at + 13, end - at - 13));
        options.erase(at, end - at + 1);
    }
    const std::string file = folder + "lsan.supp";
    std::ofstream(file) << kept << "\nleak:libdbus-1.so\n";
    // Standard error must hold the run's line alone.
    return options + (options.empty() || options.back() == ':' ? "" : ":") + "print_suppressions=0:suppressions=" +
           file;
}

// Writes `inp`, the parameter file of a run that only reports the hours
// (run_flat 2, no template needed) from `dir` + "data/", which gets one of
// the example's hour files, into `dir` + "out/"; begun over
// 2019010100..2019010101 it writes its log and completes.
inline void Write_Report_Hours_Run(const std::string& dir, const std::string& inp)
{
    std::filesystem::create_directories(dir + "out");
    std::filesystem::create_directories(dir + "data");
    std::filesystem::copy(QUORVEL_EXAMPLES "continuous/2019010100.XX.KAN.BHZ.sac", dir + "data/");
    std::ofstream(inp) << "path_templ= none/\npath_cont= " + dir + "data/\npath_out= " + dir +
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
