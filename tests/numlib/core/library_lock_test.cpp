// Publics entered from several threads at once run one at a time, and a
// public may call publics while it holds the lock. The caller's own code
// that a public calls back (residuals, error callback, printer) runs
// without any of the library's locks, and a call left from there by a
// long jump holds nothing afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "numlib/core/entry_frame.h"
#include "numlib/core/keyed_cell.h"
#include "numlib/nml.h"
#include "tests/numlib/core/trap_test_support.h"

namespace {

using trap_test::Public_With_Callback;

TEST(LibraryLock, OneThreadInTheLibraryAtATime)
{
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    long total = 0;  // plain: only the lock keeps the increments whole
    auto run = [&] {
        for (int i = 0; i < 20000; ++i) {
            nml::detail::Entry_Frame("nml_outer", [&] {
                if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                nml::detail::Entry_Frame("nml_inner", [&] { ++total; });
                inside.fetch_sub(1);
            });
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(run);
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(total, 4 * 20000);
}

// Runs body on each of threads threads; true when all end within a
// minute. Threads still stuck then are left behind with their state.
template <class Body>
bool All_End(int threads, Body body)
{
    struct Shared {
        explicit Shared(Body b) : body(std::move(b)) {}
        Body body;
        std::atomic<int> ended{0};
    };
    auto shared = std::make_shared<Shared>(std::move(body));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([shared, t] {
            shared->body(t);
            shared->ended.fetch_add(1);
        });
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shared->ended.load() < threads && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const bool all = shared->ended.load() == threads;
    for (auto& t : running) {
        if (all) {
            t.join();
        } else {
            t.detach();
        }
    }
    return all;
}

struct Meeting {
    std::atomic<bool> first_inside{false};
    std::atomic<bool> second_done{false};
    std::atomic<bool> met{false};
};

// Waits in the caller's code of one call until another thread has been
// through a public.
void Wait_For_The_Other(void* arg)
{
    auto* m = static_cast<Meeting*>(arg);
    m->first_inside.store(true);
    for (int i = 0; i < 5000 && !m->second_done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m->met.store(m->second_done.load());
}

TEST(LibraryLock, CallerCodeRunsWithoutTheLock)
{
    auto m = std::make_shared<Meeting>();
    const bool ended = All_End(2, [m](int t) {
        if (t == 0) {
            Public_With_Callback(&Wait_For_The_Other, m.get());
        } else {
            while (!m->first_inside.load()) std::this_thread::yield();
            Public_With_Callback(&trap_test::Nothing, nullptr);
            m->second_done.store(true);
        }
    });
    ASSERT_TRUE(ended);
    EXPECT_TRUE(m->met.load());
}

thread_local sigjmp_buf t_out;
void Jump_Out(void*) { siglongjmp(t_out, 1); }

[[gnu::noinline]] void Leave_By_A_Long_Jump()
{
    if (sigsetjmp(t_out, 0) == 0) Public_With_Callback(&Jump_Out, nullptr);
}

// Threads that leave every other call by a long jump out of its callback,
// beside threads that call normally.
TEST(LibraryLock, CallsLeftByALongJumpHoldNothing)
{
    auto inside = std::make_shared<std::atomic<int>>(0);
    auto overlaps = std::make_shared<std::atomic<int>>(0);
    const bool ended = All_End(4, [inside, overlaps](int t) {
        for (int i = 0; i < 2000; ++i) {
            if (t % 2 == 0 && i % 2 == 0) {
                Leave_By_A_Long_Jump();
                continue;
            }
            nml::detail::Entry_Frame("nml_outer", [&] {
                if (inside->fetch_add(1) != 0) overlaps->fetch_add(1);
                nml::detail::Entry_Frame("nml_inner", [] {});
                inside->fetch_sub(1);
            });
        }
    });
    ASSERT_TRUE(ended);
    EXPECT_EQ(overlaps->load(), 0);
    EXPECT_EQ(nml::detail::Library_Depth(), 0);
}

// An error callback or printer that leaves by a long jump while an
// out-of-memory posting of a keyed cell runs; another thread then needs a
// cell of its own.
using CallerCodeLockDeathTest = testing::Test;

sigjmp_buf g_cell_out;
void Jumping_Callback(int, int code, const char*)
{
    if (code == 200) siglongjmp(g_cell_out, 1);
}
void Jumping_Printer(int, int code, const char*, char*)
{
    if (code == 200) siglongjmp(g_cell_out, 1);
}

int g_huge_flag = 0, g_huge_key = 0, g_small_flag = 0, g_small_key = 0;
void Huge_Key() { nml_tsd_key_new(&g_huge_key, nullptr); }
void Small_Key() { nml_tsd_key_new(&g_small_key, nullptr); }

void Leave_An_Out_Of_Memory_Posting(bool by_printer)
{
    if (by_printer) {
        nml_error_options(NML_ERROR_PRINTER, &Jumping_Printer, 0);
    } else {
        nml_err_set_callback(&Jumping_Callback);
    }
    if (sigsetjmp(g_cell_out, 1) == 0) {
        nml::detail::Entry_Frame("nml_i_huge_cell", [] {
            nml::detail::Keyed_Cell(&g_huge_flag, &Huge_Key, &g_huge_key, SIZE_MAX / 2);
        });
        trap_test::Require(false, "the caller's code did not jump out");
    }
    nml_err_set_callback(nullptr);
    nml_error_options(NML_ERROR_PRINTER, nullptr, 0);
    // Left behind when the thread stays stuck: the child ends soon.
    auto* done = new std::atomic<bool>(false);
    std::thread other([done] {
        nml::detail::Entry_Frame("nml_i_small_cell", [] {
            nml::detail::Keyed_Cell(&g_small_flag, &Small_Key, &g_small_key, sizeof(int));
        });
        done->store(true);
    });
    for (int i = 0; i < 5000 && !done->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    trap_test::Require(done->load(), "another thread waits for the keyed-cell lock");
    other.join();
    _exit(0);
}

TEST_F(CallerCodeLockDeathTest, CallerCodeLeavingAKeyedCellsPostingHoldsNoLock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sanitizers' allocators refuse the huge cell by returning NULL,
    // as the heap does, instead of ending the child.
    const char* const kNames[] = {"ASAN_OPTIONS", "TSAN_OPTIONS"};
    std::vector<std::pair<bool, std::string>> was;
    for (const char* name : kNames) {
        const char* value = std::getenv(name);
        was.emplace_back(value != nullptr, value != nullptr ? value : "");
        setenv(name, (was.back().second + ":allocator_may_return_null=1").c_str(), 1);
    }
    for (const bool by_printer : {false, true}) {
        SCOPED_TRACE(by_printer ? "printer" : "error callback");
        EXPECT_EXIT(Leave_An_Out_Of_Memory_Posting(by_printer), testing::ExitedWithCode(0), "");
    }
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (was[i].first) {
            setenv(kNames[i], was[i].second.c_str(), 1);
        } else {
            unsetenv(kNames[i]);
        }
    }
}

}  // namespace
