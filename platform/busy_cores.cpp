#include "platform/busy_cores.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/task_stat.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSamples = 3;
constexpr auto kSampleGap = std::chrono::microseconds(200);
// The walk over every thread of the host ends after this much of its own
// CPU time (about 2000 threads), or this much time while it waits for CPUs
// other work keeps busy, even if unfinished: on a host of very many threads
// some neighbours are then missed (the team stays larger), but a window
// never waits long for its count.
constexpr std::int64_t kWalkCpuNs = 20'000'000;
constexpr auto kWalkWall = std::chrono::seconds(1);
// CPU numbers go up to this (affinity masks are tried up to this size).
constexpr int kMostCpus = 1 << 18;

// The CPUs the calling thread may run on, ascending; empty when the kernel
// does not say. The mask grows until it holds every CPU the kernel knows.
std::vector<int> Own_Cpus()
{
    for (int count = CPU_SETSIZE; count <= kMostCpus; count *= 2) {
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(count), [](cpu_set_t* s) { CPU_FREE(s); });
        if (!set) return {};
        const std::size_t size = CPU_ALLOC_SIZE(count);
        CPU_ZERO_S(size, set.get());
        if (sched_getaffinity(0, size, set.get()) == 0) {
            std::vector<int> cpus;
            for (int c = 0; c < count; ++c)
                if (CPU_ISSET_S(c, size, set.get())) cpus.push_back(c);
            return cpus;
        }
        if (errno != EINVAL) return {};
    }
    return {};
}

// Reads the file at `path` (a stat file: well under the buffer's size) and
// the thread state in it; false when it is gone or not one.
bool Read_Stat_File(const char* path, Task_Stat* stat)
{
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno != EINTR) return false;
    }
    if (fd < 0) return false;
    char text[2048];
    ssize_t got = -1;
    for (int attempt = 0; attempt < 3 && got < 0; ++attempt) {
        got = read(fd, text, sizeof text);
        if (got < 0 && errno != EINTR) break;
    }
    close(fd);
    return got > 0 && Read_Task_Stat(std::string_view(text, static_cast<std::size_t>(got)), stat);
}

// The number a /proc entry is named by; -1 when it is not a process or
// thread number.
long Pid_Of(const char* name)
{
    const std::size_t length = std::strlen(name);
    long pid = -1;
    if (length == 0 || length > 10) return -1;
    const auto [end, error] = std::from_chars(name, name + length, pid);
    return error == std::errc() && end == name + length && pid >= 0 ? pid : -1;
}

// This thread's CPU time in nanoseconds; -1 when unknown.
std::int64_t Thread_Cpu_Ns()
{
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return -1;
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Tells the walk when to stop: after kWalkCpuNs of its own CPU time (of
// time, when the kernel keeps no CPU time for threads) or kWalkWall of
// time, looked at every few files.
class Walk_Budget {
public:
    // True once the budget is spent (and from then on).
    bool Spent()
    {
        if (!spent_ && ++files_ % 8 == 0) {
            const Clock::duration taken = Clock::now() - start_;
            const std::int64_t cpu = Thread_Cpu_Ns();
            const std::int64_t used = cpu >= 0 && cpu_start_ >= 0
                                          ? cpu - cpu_start_
                                          : std::chrono::duration_cast<std::chrono::nanoseconds>(taken).count();
            spent_ = taken > kWalkWall || used > kWalkCpuNs;
        }
        return spent_;
    }

private:
    bool spent_ = false;
    std::int64_t cpu_start_ = Thread_Cpu_Ns();
    Clock::time_point start_ = Clock::now();
    unsigned files_ = 0;
};

struct Dir_Closer {
    void operator()(DIR* d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, Dir_Closer>;

// Threads of other processes ready to run on this process's CPUs.
class Neighbour_Count {
public:
    Neighbour_Count(const std::vector<int>& cpus, const std::string& proc) : proc_(proc)
    {
        int highest = -1;
        for (int c : cpus)
            if (c < kMostCpus) highest = std::max(highest, c);
        ours_.assign(static_cast<std::size_t>(highest + 1), 0);
        marks_.assign(ours_.size(), 0);
        for (int c : cpus)
            if (c >= 0 && c < kMostCpus && !ours_[static_cast<std::size_t>(c)]) {
                ours_[static_cast<std::size_t>(c)] = 1;
                ++cores_;
            }
    }

    // Our CPUs.
    int Cores() const { return cores_; }

    // Walks every thread /proc shows but those of process `self`, newest
    // processes first (a walk cut short then misses the kernel's own
    // long-lived threads), keeping the stat files of those ready to run on
    // our CPUs. Returns the number of our CPUs they wait for or run on; -1
    // when /proc cannot be listed.
    int Walk(long self)
    {
        std::vector<long> pids;
        {
            const Dir table(opendir(proc_.c_str()));
            if (!table) return -1;
            while (const dirent* entry = readdir(table.get())) {
                const long pid = Pid_Of(entry->d_name);
                if (pid >= 0 && pid != self) pids.push_back(pid);
            }
        }
        std::sort(pids.begin(), pids.end(), std::greater<>());
        Walk_Budget budget;
        Clear_Marks();
        int busy = 0;
        for (std::size_t i = 0; i < pids.size() && !budget.Spent(); ++i) {
            const std::string process = proc_ + "/" + std::to_string(pids[i]);
            std::string path = process + "/stat";
            Task_Stat stat;
            if (!Read_Stat_File(path.c_str(), &stat)) continue;
            if (stat.num_threads <= 1) {
                busy += Note(path, stat);
                continue;
            }
            // The process's own line shows only its first thread.
            const Dir tasks(opendir((process + "/task").c_str()));
            if (!tasks) continue;
            while (const dirent* task = readdir(tasks.get())) {
                if (Pid_Of(task->d_name) < 0) continue;
                path = process + "/task/" + task->d_name + "/stat";
                if (Read_Stat_File(path.c_str(), &stat)) busy += Note(path, stat);
                if (budget.Spent()) break;
            }
        }
        return busy;
    }

    // Reads again the threads the walk kept; returns the number of our CPUs
    // those still ready to run on our CPUs wait for or run on.
    int Again()
    {
        Clear_Marks();
        int busy = 0;
        for (const std::string& path : ready_) {
            Task_Stat stat;
            if (Read_Stat_File(path.c_str(), &stat)) busy += Mark(stat);
        }
        return busy;
    }

private:
    // True when `stat` is ready to run on one of our CPUs.
    bool Ready_On_Ours(const Task_Stat& stat) const
    {
        return stat.state == 'R' && stat.cpu >= 0 && static_cast<std::size_t>(stat.cpu) < ours_.size() &&
               ours_[static_cast<std::size_t>(stat.cpu)];
    }

    // 1 when `stat` is ready to run on one of our CPUs that no thread seen
    // so far in this sample waits for; 0 otherwise.
    int Mark(const Task_Stat& stat)
    {
        if (!Ready_On_Ours(stat) || marks_[static_cast<std::size_t>(stat.cpu)]) return 0;
        marks_[static_cast<std::size_t>(stat.cpu)] = 1;
        return 1;
    }

    // Mark(), keeping `path` for the later samples when its thread is ready.
    int Note(const std::string& path, const Task_Stat& stat)
    {
        if (Ready_On_Ours(stat)) ready_.emplace_back(path);
        return Mark(stat);
    }

    void Clear_Marks() { std::fill(marks_.begin(), marks_.end(), 0); }

    std::string proc_;                // the process table's folder
    std::vector<char> ours_;          // ours_[c]: this process may run on CPU c
    int cores_ = 0;                   // CPUs c with ours_[c]
    std::vector<char> marks_;         // marks_[c]: a neighbour is seen on CPU c in this sample
    std::vector<std::string> ready_;  // stat files of neighbours the walk saw ready on our CPUs
};

// Threads of this process ready to run; -1 when the table does not say.
int Own_Running(const std::string& proc)
{
    const Dir tasks(opendir((proc + "/self/task").c_str()));
    if (!tasks) return -1;
    int running = 0;
    while (const dirent* task = readdir(tasks.get())) {
        if (Pid_Of(task->d_name) < 0) continue;
        Task_Stat stat;
        if (Read_Stat_File((proc + "/self/task/" + task->d_name + "/stat").c_str(), &stat) && stat.state == 'R')
            ++running;
    }
    return running;
}

// Threads ready to run on the whole host (the "procs_running" line of
// /proc/stat); -1 when the table does not say.
int Host_Running(const std::string& proc)
{
    std::ifstream in(proc + "/stat");
    std::string line;
    // The file has a line per CPU and a few more.
    for (int lines = 0; lines < kMostCpus + 64 && std::getline(in, line); ++lines) {
        int n = 0;
        if (std::sscanf(line.c_str(), "procs_running %d", &n) == 1) return n;
    }
    return -1;
}

// True when no thread of another process is ready to run anywhere on the
// host right now (then none is on our CPUs, and the walk over every thread
// can be spared). Our own count is taken before and after the host's, and
// the smaller kept: a thread of ours that wakes or sleeps in between must
// not hide a neighbour.
bool Host_Has_Only_Us_Running(const std::string& proc)
{
    const int before = Own_Running(proc);
    const int host = Host_Running(proc);
    const int after = Own_Running(proc);
    return before >= 0 && host >= 0 && after >= 0 && host <= std::min(before, after);
}

// This process's number as /proc shows it (not getpid(): /proc may belong to
// another PID namespace); -1 when the table does not say.
long Self_In_Proc(const std::string& proc)
{
    char name[32];
    const ssize_t n = readlink((proc + "/self").c_str(), name, sizeof name - 1);
    if (n <= 0) return -1;
    name[n] = '\0';
    return Pid_Of(name);
}

}  // namespace

int Cores_Not_Busy_Elsewhere(const std::vector<int>& cpus, const std::string& proc)
{
    const long self = Self_In_Proc(proc);
    Neighbour_Count count(cpus, proc);
    if (count.Cores() == 0 || self < 0) return 0;
    if (Host_Has_Only_Us_Running(proc)) return count.Cores();
    int fewest = count.Walk(self);
    if (fewest < 0) return 0;
    for (int sample = 1; sample < kSamples && fewest > 0; ++sample) {
        std::this_thread::sleep_for(kSampleGap);
        fewest = std::min(fewest, count.Again());
    }
    return std::max(count.Cores() - fewest, 1);
}

int Cores_Not_Busy_Elsewhere()
{
    return Cores_Not_Busy_Elsewhere(Own_Cpus(), "/proc");
}

}  // namespace platform
