#include "platform/omp_thread_variable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// What the OpenMP runtime alone writes on standard error when started with
// OMP_NUM_THREADS=`value` (the rest of the environment as this test's).
std::string Runtime_Warning(const std::string& value)
{
#ifdef QUORVEL_OMP_PROBE
    std::vector<std::string> env{"OMP_NUM_THREADS=" + value};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("OMP_NUM_THREADS=", 0) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    int err[2];
    if (pipe(err) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(QUORVEL_OMP_PROBE), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, QUORVEL_OMP_PROBE, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; started == 0 && (n = read(err[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    if (started != 0 || waitpid(pid, &status, 0) != pid) return "probe not run";
    return text;
#else
    (void)value;
    return "no OpenMP";
#endif
}

// libgomp's verdicts (g++ 12): a list of counts strtoul reads, from 1 to
// LONG_MAX once a '-' has negated them modulo 2^64, blanks allowed around
// each, nothing else.
TEST(OmpThreadVariable, TakesWhatTheOpenMPRuntimeTakes)
{
#ifndef QUORVEL_OMP_PROBE
    GTEST_SKIP() << "built without OpenMP";
#endif
    const struct {
        const char* value;
        bool taken;
    } cases[] = {
        {"4", true},
        {"04", true},
        {"+4", true},
        {" 4", true},
        {"4 ", true},
        {"\t4\n", true},
        {"2,3", true},
        {"4, 2", true},
        {"4 ,2", true},
        {"9223372036854775807", true},
        {"-18446744073709551614", true},
        {"-18446744073709551615", true},
        {"-9223372036854775809", true},
        {" -18446744073709551614 ", true},
        {"2,-18446744073709551614", true},
        {"0", false},
        {"-0", false},
        {"-1", false},
        {"abc", false},
        {"4abc", false},
        {"4,abc", false},
        {"", false},
        {" ", false},
        {"8,0", false},
        {"1,0", false},
        {"4,", false},
        {",4", false},
        {"2,,3", false},
        {"+", false},
        {"++4", false},
        {"+ 4", false},
        {"4 2", false},
        {"0x4", false},
        {"1e3", false},
        {"3.5", false},
        {"4,-1", false},
        {"9223372036854775808", false},
        {"18446744073709551615", false},
        {"99999999999999999999", false},
        {"-9223372036854775808", false},
        {"-18446744073709551616", false},
        {"-99999999999999999999", false},
        {"- 4", false},
        {"-+4", false},
        {"+-4", false},
        {"-4,-18446744073709551614", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("OMP_NUM_THREADS=\"") + c.value + "\"");
        EXPECT_EQ(platform::Omp_Num_Threads_Valid(c.value), c.taken);
        const std::string warning = Runtime_Warning(c.value);
        EXPECT_EQ(warning.find("OMP_NUM_THREADS") == std::string::npos, c.taken) << warning;
    }
    EXPECT_FALSE(platform::Omp_Num_Threads_Valid(nullptr));
}

// Only the entry the runtime would read decides; a rejected one goes with
// every other of its name, the rest stay in order.
TEST(OmpThreadVariable, HidesARejectedValueFromTheEnvironment)
{
    const struct {
        std::vector<std::string> env, left;
        const char* hidden;
    } cases[] = {
        {{"A=1", "OMP_NUM_THREADS=abc", "B=2", "OMP_NUM_THREADS=3"}, {"A=1", "B=2"}, "abc"},
        {{"OMP_NUM_THREADS=", "A=1"}, {"A=1"}, ""},
        {{"OMP_NUM_THREADS=4", "OMP_NUM_THREADS=0"}, {"OMP_NUM_THREADS=4", "OMP_NUM_THREADS=0"}, nullptr},
        {{"OMP_NUM_THREADSX=0", "XOMP_NUM_THREADS=0", "OMP_NUM_THREADS"},
         {"OMP_NUM_THREADSX=0", "XOMP_NUM_THREADS=0", "OMP_NUM_THREADS"},
         nullptr},
        {{}, {}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> env = c.env;
        std::vector<char*> envp;
        for (std::string& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        const char* hidden = platform::Hide_Rejected_Omp_Num_Threads(envp.data());
        std::vector<std::string> left;
        for (char** e = envp.data(); *e; ++e) left.push_back(*e);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(hidden == nullptr, c.hidden == nullptr);
        if (hidden && c.hidden) {
            EXPECT_STREQ(hidden, c.hidden);
        }
    }
    EXPECT_EQ(platform::Hide_Rejected_Omp_Num_Threads(nullptr), nullptr);
}

}  // namespace
