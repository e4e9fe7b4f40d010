#include "platform/busy_cores.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

TEST(BusyCores, NeverMoreThanThisProcessMayUseAndNeverNone)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int free = platform::Cores_Not_Busy_Elsewhere();
    EXPECT_GE(free, 1);
    EXPECT_LE(free, CPU_COUNT(&set));
}

TEST(BusyCores, OwnThreadsAreNotOthersWork)
{
    EXPECT_EQ(platform::Runnable_Elsewhere(9, 8), 1);
    EXPECT_EQ(platform::Runnable_Elsewhere(3, 3), 0);
    // The two counts are read one after the other: never a negative count.
    EXPECT_EQ(platform::Runnable_Elsewhere(2, 5), 0);
}

}  // namespace
