#include "matchloc/scan/scan_threads.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

#endif  // _OPENMP
