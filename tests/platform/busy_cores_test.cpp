#include "platform/busy_cores.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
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

// What a job bound to some CPUs counted.
struct Bound_Counts {
    int best = 0;         // the largest count
    int free_tries = 0;   // counts taken while its CPUs were free of other work
    int best_free = 0;    // the largest of those
};

// Nanoseconds of CPU time the thread `t` has used; -1 when unknown.
long long Cpu_Ns(std::thread& t)
{
    clockid_t clock;
    timespec ts{};
    if (pthread_getcpuclockid(t.native_handle(), &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

long long Now_Ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Cores_Not_Busy_Elsewhere() in a child process bound to `cpus`, up to
// `tries` times 20 ms apart, while a thread of the child spins on each of
// those CPUs as a scan's team does between windows. A CPU counts as free
// of other work around a count when its spinning thread got 80 % of it
// since the count before (a neighbour of the same priority would take half):
// the machine's other work, which this test does not control, is told
// apart so. The test process itself stays unbound; {-1, ...} when the child
// fails.
Bound_Counts Count_In_Bound_Child(const std::vector<int>& cpus, int tries)
{
    Bound_Counts counts;
    counts.best = -1;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return counts;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        const cpu_set_t set = Set_Of(cpus);
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(1);
        std::vector<std::thread> team;
        for (int c : cpus)
            team.emplace_back([c] {
                const cpu_set_t one = Set_Of({c});
                if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(1);
                Spin();
            });
        Bound_Counts found;
        std::vector<long long> before(team.size());
        for (int t = 0; t < tries && found.best_free < static_cast<int>(cpus.size()); ++t) {
            const long long start = Now_Ns();
            for (std::size_t i = 0; i < team.size(); ++i) before[i] = Cpu_Ns(team[i]);
            usleep(20000);
            const int count = platform::Cores_Not_Busy_Elsewhere();
            const long long span = Now_Ns() - start;
            bool free = true;
            for (std::size_t i = 0; i < team.size(); ++i) free = free && Cpu_Ns(team[i]) - before[i] >= span * 8 / 10;
            found.best = std::max(found.best, count);
            if (free) {
                ++found.free_tries;
                found.best_free = std::max(found.best_free, count);
            }
        }
        const bool sent = write(pipe_fds[1], &found, sizeof found) == static_cast<ssize_t>(sizeof found);
        _exit(sent ? 0 : 1);
    }
    close(pipe_fds[1]);
    Bound_Counts found;
    const bool got = pid > 0 && read(pipe_fds[0], &found, sizeof found) == static_cast<ssize_t>(sizeof found);
    close(pipe_fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? found : counts;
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
    Spinners others;
    for (std::size_t i = 2; i < cpus.size(); ++i) ASSERT_TRUE(others.On(cpus[i], true));
    const Bound_Counts counts = Count_In_Bound_Child(pair, 50);
    ASSERT_GE(counts.best, 1);
    if (counts.free_tries == 0) GTEST_SKIP() << "other work kept CPU " << pair[0] << " or " << pair[1] << " busy";
    EXPECT_EQ(counts.best_free, 2) << "in " << counts.free_tries << " counts with both CPUs free";
}

// Load on the job's own CPUs still counts, beside a busy host or not.
TEST(BusyCores, NeighbourOnItsOwnCpuTakesItAway)
{
    const std::vector<int> cpus = Our_Cpus();
    if (cpus.size() < 4) GTEST_SKIP() << "needs four CPUs";
    const std::vector<int> pair = {cpus[0], cpus[1]};
    Spinners others;
    ASSERT_TRUE(others.On(cpus[1]));
    EXPECT_EQ(Count_In_Bound_Child(pair, 3).best, 1);
    for (std::size_t i = 2; i < cpus.size(); ++i) ASSERT_TRUE(others.On(cpus[i]));
    EXPECT_EQ(Count_In_Bound_Child(pair, 3).best, 1);
    // Never none, even when every CPU of the job is busy.
    ASSERT_TRUE(others.On(cpus[0]));
    EXPECT_EQ(Count_In_Bound_Child(pair, 3).best, 1);
}

// The job's own threads spinning on its CPUs (a thread team waiting for
// work) are not neighbours.
TEST(BusyCores, OwnThreadsAreNotOthersWork)
{
    const std::vector<int> cpus = Our_Cpus();
    if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs";
    const std::vector<int> pair = {cpus[0], cpus[1]};
    const Bound_Counts counts = Count_In_Bound_Child(pair, 50);
    ASSERT_GE(counts.best, 1);
    if (counts.free_tries == 0) GTEST_SKIP() << "other work kept CPU " << pair[0] << " or " << pair[1] << " busy";
    EXPECT_EQ(counts.best_free, 2) << "in " << counts.free_tries << " counts with both CPUs free";
}

}  // namespace
