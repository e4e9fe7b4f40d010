#include "platform/busy_cores.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// The CPUs this test may run on.
std::vector<int> Our_Cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

cpu_set_t Set_Of(const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    return set;
}

volatile int spin_sink;

[[noreturn]] void Spin()
{
    for (;;) spin_sink = 1;
}

// Other processes, each spinning on one CPU until the test ends (or dies).
class Spinners {
public:
    Spinners() = default;
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;
    ~Spinners()
    {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }

    // False when the process cannot be made or bound to `cpu`. A spinner
    // `in_background` runs only while nothing else wants its CPU (it does
    // not push the machine's other work onto the CPUs under test).
    bool On(int cpu, bool in_background = false)
    {
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            Spin();
        }
        if (pid < 0) return false;
        pids_.push_back(pid);
        const cpu_set_t one = Set_Of({cpu});
        const sched_param none{};
        return sched_setaffinity(pid, sizeof one, &one) == 0 &&
               (!in_background || sched_setscheduler(pid, SCHED_IDLE, &none) == 0);
    }

private:
    std::vector<pid_t> pids_;
};

// Cores_Not_Busy_Elsewhere() in a child process bound to `cpus`, with
// `own_spinners` threads of its own spinning: the largest of up to `tries`
// counts 10 ms apart (other work on the machine can only lower a count, and
// a count never exceeds the CPUs). -1 when the child fails. The test process
// itself stays unbound.
int Count_In_Bound_Child(const std::vector<int>& cpus, int own_spinners, int tries)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        const cpu_set_t set = Set_Of(cpus);
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(1);
        for (int t = 0; t < own_spinners; ++t) std::thread(Spin).detach();
        int best = 0;
        for (int t = 0; t < tries && best < static_cast<int>(cpus.size()); ++t) {
            if (t > 0) usleep(10000);
            best = std::max(best, platform::Cores_Not_Busy_Elsewhere());
        }
        const bool sent = write(pipe_fds[1], &best, sizeof best) == static_cast<ssize_t>(sizeof best);
        _exit(sent ? 0 : 1);
    }
    close(pipe_fds[1]);
    int best = -1;
    if (pid < 0 || read(pipe_fds[0], &best, sizeof best) != static_cast<ssize_t>(sizeof best)) best = -1;
    close(pipe_fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? best : -1;
}

// True when a job bound to `cpus` finds them all free within half a second:
// other work on the machine (tests run beside this one) may keep them busy
// on its own, and a test has nothing to learn then. Asked before a count and
// again after a count that came out low.
bool Free_Now(const std::vector<int>& cpus)
{
    return Count_In_Bound_Child(cpus, 0, 50) == static_cast<int>(cpus.size());
}

// A thread as a process table shows it.
struct Thread_Row {
    long tid;
    char state;
    int cpu;
};

// A process of `threads`, the first its leader.
struct Process_Row {
    long pid;
    std::vector<Thread_Row> threads;
};

// A process table laid out as /proc, so that counts do not depend on the
// machine: this process is 100, its threads ready to run on CPUs 0 and 1.
class Fake_Proc {
public:
    explicit Fake_Proc(int host_running)
    {
        std::filesystem::create_directory_symlink("100", dir_.Path() + "self");
        Add({100, {{100, 'R', 0}, {101, 'R', 1}}});
        std::ofstream(dir_.Path() + "stat") << "cpu  1 2 3 4 5 6 7 8 9 10\nctxt 99\nprocs_running " << host_running
                                             << "\nprocs_blocked 0\n";
    }

    void Add(const Process_Row& p)
    {
        const std::string folder = dir_.Path() + std::to_string(p.pid);
        std::filesystem::create_directories(folder + "/task");
        std::ofstream(folder + "/stat") << Line(p.threads.front(), p.threads.size());
        for (const Thread_Row& t : p.threads) {
            std::filesystem::create_directory(folder + "/task/" + std::to_string(t.tid));
            std::ofstream(folder + "/task/" + std::to_string(t.tid) + "/stat") << Line(t, p.threads.size());
        }
    }

    std::string Root() const { return dir_.Path().substr(0, dir_.Path().size() - 1); }
    std::string Path() const { return dir_.Path(); }

private:
    // A stat line as the kernel writes it (fields 20 and 39: thread count
    // and CPU).
    static std::string Line(const Thread_Row& t, std::size_t threads)
    {
        std::string s = std::to_string(t.tid) + " (worker) " + t.state;
        for (int field = 4; field <= 52; ++field)
            s += " " + std::to_string(field == 20 ? static_cast<long>(threads) : field == 39 ? t.cpu : field);
        return s + "\n";
    }

    Temp_Dir dir_;
};

TEST(BusyCores, CountsOnlyOtherThreadsReadyOnItsOwnCpus)
{
    const std::vector<Process_Row> busy_host = {{200, {{200, 'R', 2}}}, {201, {{201, 'R', 3}}},
                                                {202, {{202, 'R', 4}}}, {203, {{203, 'R', 5}}},
                                                {204, {{204, 'R', 6}}}, {205, {{205, 'R', 7}}}};
    struct Case {
        const char* what;
        std::vector<int> cpus;
        std::vector<Process_Row> others;
        int free;
    } cases[] = {
        {"bound to two idle CPUs of a busy host", {0, 1}, busy_host, 2},
        {"all eight CPUs of that host", {0, 1, 2, 3, 4, 5, 6, 7}, busy_host, 2},
        {"a neighbour on one of its CPUs", {0, 1}, {{300, {{300, 'R', 1}}}}, 1},
        {"a neighbour's second thread (its first asleep)", {0, 1}, {{300, {{300, 'S', 1}, {301, 'R', 1}}}}, 1},
        {"two neighbours on one CPU, one on another",
         {0, 1, 2, 3},
         {{300, {{300, 'R', 1}}}, {301, {{301, 'S', 0}, {302, 'R', 1}, {303, 'R', 3}}}},
         2},
        {"sleeping, waiting and ended threads", {0, 1}, {{300, {{300, 'S', 0}}}, {301, {{301, 'D', 1}}}, {302, {{302, 'Z', 0}}}}, 2},
        {"every CPU busy: never none", {0, 1}, {{300, {{300, 'R', 0}}}, {301, {{301, 'R', 1}}}}, 1},
        {"repeated, negative and impossible CPU numbers", {1, 1, -3, 0, 2147483647}, {{300, {{300, 'R', 5}}}}, 2},
        {"no CPU", {}, {}, 0},
    };
    for (const Case& c : cases) {
        Fake_Proc proc(9);
        for (const Process_Row& p : c.others) proc.Add(p);
        EXPECT_EQ(platform::Cores_Not_Busy_Elsewhere(c.cpus, proc.Root()), c.free) << c.what;
    }
}

TEST(BusyCores, UnreadableTablesSayNothing)
{
    EXPECT_EQ(platform::Cores_Not_Busy_Elsewhere({0, 1}, "/nonexistent/proc"), 0);
    Fake_Proc no_self(9);
    std::filesystem::remove(no_self.Path() + "self");
    EXPECT_EQ(platform::Cores_Not_Busy_Elsewhere({0, 1}, no_self.Root()), 0);
    // A stat file that is not one is passed over.
    Fake_Proc garbage(9);
    garbage.Add({300, {{300, 'R', 1}}});
    for (const char* pid : {"301", "302"}) std::filesystem::create_directory(garbage.Path() + pid);
    std::ofstream(garbage.Path() + "301/stat") << "301 (x R 1";
    std::ofstream(garbage.Path() + "302/stat");
    std::ofstream(garbage.Path() + "notapid") << "x";
    EXPECT_EQ(platform::Cores_Not_Busy_Elsewhere({0, 1}, garbage.Root()), 1);
}

TEST(BusyCores, NeverMoreThanThisProcessMayUseAndNeverNone)
{
    const int free = platform::Cores_Not_Busy_Elsewhere();
    EXPECT_GE(free, 1);
    EXPECT_LE(free, static_cast<int>(Our_Cpus().size()));
}

// A job bound to two CPUs of a host whose other CPUs are all busy keeps both.
TEST(BusyCores, BoundJobKeepsItsIdleCpusBesideABusyHost)
{
    const std::vector<int> cpus = Our_Cpus();
    if (cpus.size() < 4) GTEST_SKIP() << "needs four CPUs";
    const std::vector<int> pair = {cpus[0], cpus[1]};
    if (!Free_Now(pair)) GTEST_SKIP() << "other work keeps CPU " << pair[0] << " or " << pair[1] << " busy";
    int free = 0;
    {
        Spinners others;
        for (std::size_t i = 2; i < cpus.size(); ++i) ASSERT_TRUE(others.On(cpus[i], true));
        free = Count_In_Bound_Child(pair, 0, 50);
    }
    if (free < 2 && !Free_Now(pair)) GTEST_SKIP() << "other work took CPU " << pair[0] << " or " << pair[1];
    EXPECT_EQ(free, 2);
}

// Load on the job's own CPUs still counts, beside a busy host or not.
TEST(BusyCores, NeighbourOnItsOwnCpuTakesItAway)
{
    const std::vector<int> cpus = Our_Cpus();
    if (cpus.size() < 4) GTEST_SKIP() << "needs four CPUs";
    Spinners others;
    ASSERT_TRUE(others.On(cpus[1]));
    EXPECT_EQ(Count_In_Bound_Child({cpus[0], cpus[1]}, 0, 1), 1);
    for (std::size_t i = 2; i < cpus.size(); ++i) ASSERT_TRUE(others.On(cpus[i]));
    EXPECT_EQ(Count_In_Bound_Child({cpus[0], cpus[1]}, 0, 1), 1);
    // Never none, even when every CPU of the job is busy.
    ASSERT_TRUE(others.On(cpus[0]));
    EXPECT_EQ(Count_In_Bound_Child({cpus[0], cpus[1]}, 0, 1), 1);
}

// The job's own threads spinning on its CPUs (a thread team waiting for
// work) are not neighbours.
TEST(BusyCores, OwnThreadsAreNotOthersWork)
{
    const std::vector<int> cpus = Our_Cpus();
    if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs";
    const std::vector<int> pair = {cpus[0], cpus[1]};
    if (!Free_Now(pair)) GTEST_SKIP() << "other work keeps CPU " << pair[0] << " or " << pair[1] << " busy";
    const int free = Count_In_Bound_Child(pair, 3, 50);
    if (free < 2 && !Free_Now(pair)) GTEST_SKIP() << "other work took CPU " << pair[0] << " or " << pair[1];
    EXPECT_EQ(free, 2);
}

}  // namespace
