// Publics entered from several threads at once run one at a time, and a
// public may call publics while it holds the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "numlib/core/entry_frame.h"

namespace {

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

}  // namespace
