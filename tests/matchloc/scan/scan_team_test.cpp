#include "matchloc/scan/scan_threads.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#ifdef _OPENMP

extern char** environ;

namespace {

constexpr const char* kChildMark = "QUORVEL_BOUND_TEAM_CHILD";

// The team Scan_Team makes when asked for four threads.
int Team_Of_Four()
{
    int team = 0;
    Scan_Team(4, [&] { team = omp_get_num_threads(); });
    return team;
}

// The environment of this process with OpenMP told to bind threads to places.
std::vector<std::string> Bound_Environment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("OMP_PROC_BIND=") || entry.starts_with("OMP_PLACES=")) continue;
        env.emplace_back(entry);
    }
    env.emplace_back("OMP_PROC_BIND=close");
    env.emplace_back("OMP_PLACES=cores");
    env.emplace_back(std::string(kChildMark) + "=1");
    return env;
}

// With threads bound to places (a batch job's OMP_PROC_BIND) the first
// thread's own affinity is a single place: the team must still have all its
// threads. OpenMP reads the binding once as a program starts, so the test
// runs its own program again with the binding set, and that run checks.
TEST(Scan_Team, ThreadsBoundToPlacesKeepTheWholeTeam)
{
    if (std::getenv(kChildMark)) {
        ASSERT_NE(omp_get_proc_bind(), omp_proc_bind_false);
        EXPECT_EQ(Team_Of_Four(), 4);
        // Nor is the default count cut to that place.
        if (omp_get_num_procs() > 1 && omp_get_max_threads() > 1) {
            EXPECT_GT(Default_Thread_Count(), 1);
        }
        return;
    }
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=Scan_Team.ThreadsBoundToPlacesKeepTheWholeTeam"};
    std::vector<std::string> env = Bound_Environment();
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run with OMP_PROC_BIND set failed (its output is above)";
}

// Without binding the team never exceeds what was asked, nor is empty.
TEST(Scan_Team, NeverMoreThanAskedNorNone)
{
    const int team = Team_Of_Four();
    EXPECT_GE(team, 1);
    EXPECT_LE(team, 4);
}

// However many threads OpenMP is told to offer, a scan or a correlation
// takes no more than one per CPU this process may run on (each thread has
// buffers of its own); counts it is given are its callers'.
TEST(Scan_Team, DefaultCountIsCutToTheCpusOfTheProcess)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int cpus = CPU_COUNT(&set);
    const int before = omp_get_max_threads();
    for (const int offered : {1, 2, cpus, cpus + 1, 1000, 100000}) {
        SCOPED_TRACE(offered);
        omp_set_num_threads(offered);
        EXPECT_EQ(Default_Thread_Count(), std::min(offered, cpus));
        EXPECT_EQ(Scan_Thread_Count(Scan_Settings{}), std::min(offered, cpus));
        Scan_Settings told;
        told.threads = cpus + 3;
        EXPECT_EQ(Scan_Thread_Count(told), cpus + 3);
    }
    omp_set_num_threads(before);
}

}  // namespace

#endif  // _OPENMP
