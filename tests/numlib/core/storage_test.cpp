// Keyed storage, run-once flags and unit streams.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

TEST(Storage, KeysGrowTheTableAndKeepEarlierCells)
{
    std::vector<int> keys(130);
    for (int& key : keys) ASSERT_EQ(nml_tsd_key_new(&key, nullptr), 0);
    for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_EQ(keys[i], keys[i - 1] + 1);
    int cells[130];
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(nml_tsd_get(keys[i]), nullptr);
        ASSERT_EQ(nml_tsd_set(keys[i], &cells[i]), 0);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(nml_tsd_get(keys[i]), &cells[i]);
    // A key never handed out is refused.
    EXPECT_EQ(nml_tsd_set(keys.back() + 1, &cells[0]), 22);
    EXPECT_EQ(nml_tsd_get(keys.back() + 1), nullptr);
}

int g_calls = 0;
void Count_Call() { ++g_calls; }

TEST(Storage, RunOnceCallsOncePerFlag)
{
    int flag = 0, other = 0;
    for (int i = 0; i < 3; ++i) nml_run_once(&flag, Count_Call);
    nml_run_once(&other, Count_Call);
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(flag, 1);
}

std::atomic<int> g_thread_calls{0};
void Count_Thread_Call()
{
    std::this_thread::yield();
    ++g_thread_calls;
}

TEST(Storage, ThreadsShareKeysAndRunOnceSafely)
{
    constexpr int kThreads = 8;
    constexpr int kKeys = 200;
    int flag = 0;
    std::vector<std::vector<int>> keys(kThreads);
    std::vector<int> values(kThreads * kKeys);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kKeys; ++i) {
                nml_run_once(&flag, Count_Thread_Call);
                int key = 0;
                nml_tsd_key_new(&key, nullptr);
                nml_tsd_set(key, &values[static_cast<std::size_t>(t * kKeys + i)]);
                keys[static_cast<std::size_t>(t)].push_back(key);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(g_thread_calls.load(), 1);
    std::set<int> distinct;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kKeys; ++i) {
            const int key = keys[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)];
            distinct.insert(key);
            EXPECT_EQ(nml_tsd_get(key), &values[static_cast<std::size_t>(t * kKeys + i)]);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kKeys));
}

TEST(Storage, UnitStreamsReadAndReplace)
{
    FILE* stream = nullptr;
    nml_unit_stream(1, &stream);
    EXPECT_EQ(stream, stdin);
    FILE* file = std::tmpfile();
    nml_unit_stream(-2, &file);
    nml_unit_stream(2, &stream);
    EXPECT_EQ(stream, file);
    FILE* out = stdout;
    nml_unit_stream(-2, &out);
    std::fclose(file);

    nml_test::ErrorCapture capture;
    for (int unit : {0, 4, -4}) {
        capture.clear();
        nml_unit_stream(unit, &stream);
        ASSERT_TRUE(capture.has(NML_TERMINAL, 12010)) << unit;
        EXPECT_EQ(capture.posted().front().ints[1], unit);
    }
}

}  // namespace
