#include "platform/task_stat.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A stat line as the kernel writes it: pid, name, state, then fields 4 to 52
// with the thread count (20) and CPU (39) where given.
std::string Stat_Line(const std::string& name, const std::string& state, const std::string& threads,
                      const std::string& cpu, int last_field = 52)
{
    std::string s = "4242 (" + name + ") " + state;
    for (int field = 4; field <= last_field; ++field)
        s += " " + (field == 20 ? threads : field == 39 ? cpu : std::to_string(field * 3));
    return s + "\n";
}

TEST(TaskStat, ReadsStateThreadsAndCpuWhateverTheName)
{
    struct Case {
        std::string text;
        bool ok;
        char state;
        long threads;
        int cpu;
    } cases[] = {
        {Stat_Line("bash", "R", "1", "5"), true, 'R', 1, 5},
        {Stat_Line("a b) S 1 2 (c", "S", "12", "0"), true, 'S', 12, 0},
        {Stat_Line(")))", "D", "3", "1023"), true, 'D', 3, 1023},
        {Stat_Line("new\nline", "R", "2", "7"), true, 'R', 2, 7},
        {Stat_Line("x", "R", "1", "2147483647"), true, 'R', 1, 2147483647},
        {Stat_Line("x", "R", "1", "7", 39), true, 'R', 1, 7},
        // Not a stat line, or one cut short.
        {"", false, 0, 0, 0},
        {"4242 (x R 1 2 3", false, 0, 0, 0},
        {"4242 (x) R", false, 0, 0, 0},
        {Stat_Line("x", "R", "1", "7", 38), false, 0, 0, 0},
        {Stat_Line("x", "R", "1", "7").substr(0, 40), false, 0, 0, 0},
        // Fields that are not plain decimals within range.
        {Stat_Line("x", "RR", "1", "7"), false, 0, 0, 0},
        {Stat_Line("x", std::string(1, '\0'), "1", "7"), false, 0, 0, 0},
        {Stat_Line("x", "7", "1", "7"), false, 0, 0, 0},
        {Stat_Line("x", "R", "1", "-1"), false, 0, 0, 0},
        {Stat_Line("x", "R", "1", "2147483648"), false, 0, 0, 0},
        {Stat_Line("x", "R", "1", "99999999999999999999999"), false, 0, 0, 0},
        {Stat_Line("x", "R", "1", "7x"), false, 0, 0, 0},
        {Stat_Line("x", "R", "+1", "7"), false, 0, 0, 0},
        {Stat_Line("x", "R", "-2", "7"), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        platform::Task_Stat stat;
        stat.cpu = -7;
        ASSERT_EQ(platform::Read_Task_Stat(c.text, &stat), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(stat.cpu, -7) << "changed on failure: " << c.text;
            continue;
        }
        EXPECT_EQ(stat.state, c.state) << c.text;
        EXPECT_EQ(stat.num_threads, c.threads) << c.text;
        EXPECT_EQ(stat.cpu, c.cpu) << c.text;
    }
}

int Entries(const char* folder)
{
    int n = 0;
    if (DIR* d = opendir(folder)) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// The kernel's own stat file of a running thread bound to one CPU, under
// names a program might choose to confuse readers.
TEST(TaskStat, AgreesWithTheKernel)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int cpu = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpu = c;
    const std::vector<std::string> names = {"plain", ") S 1 2 3 (", "a)b)c", "x\ny) R 9", " "};
    std::vector<std::string> texts;
    int threads = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0) return;
        const std::string path = "/proc/self/task/" + std::to_string(gettid()) + "/stat";
        for (const std::string& name : names) {
            prctl(PR_SET_NAME, name.c_str());
            std::ifstream in(path);
            std::ostringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
        threads = Entries("/proc/self/task");
    }).join();
    ASSERT_EQ(texts.size(), names.size()) << "could not bind a thread to CPU " << cpu;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        platform::Task_Stat stat;
        ASSERT_TRUE(platform::Read_Task_Stat(texts[i], &stat)) << texts[i];
        EXPECT_EQ(stat.state, 'R') << texts[i];
        EXPECT_EQ(stat.cpu, cpu) << texts[i];
        EXPECT_EQ(stat.num_threads, threads) << texts[i];
    }
}

}  // namespace
