#include "platform/busy_cores.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace platform {

namespace {

// The "procs_running" count of /proc/stat; -1 when it cannot be read.
int Procs_Running()
{
    std::ifstream in("/proc/stat");
    std::string line;
    while (std::getline(in, line)) {
        int n = 0;
        if (std::sscanf(line.c_str(), "procs_running %d", &n) == 1) return n;
    }
    return -1;
}

// Threads of this process in state R; -1 when the task list cannot be read.
int Own_Running()
{
    std::error_code ec;
    std::filesystem::directory_iterator tasks("/proc/self/task", ec);
    if (ec) return -1;
    int running = 0;
    for (const auto& task : tasks) {
        std::ifstream in(task.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // The command name in parentheses may hold anything: the state
        // follows the last ')'.
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'R') ++running;
    }
    return running;
}

}  // namespace

int Runnable_Elsewhere(int procs_running, int own_running)
{
    return std::max(procs_running - own_running, 0);
}

int Cores_Not_Busy_Elsewhere()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    const int cores = CPU_COUNT(&set);
    int fewest = INT_MAX;
    for (int sample = 0; sample < 3; ++sample) {
        if (sample > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        const int all = Procs_Running();
        const int own = Own_Running();
        if (all < 0 || own < 0) return 0;
        fewest = std::min(fewest, Runnable_Elsewhere(all, own));
    }
    return std::max(cores - fewest, 1);
}

}  // namespace platform
