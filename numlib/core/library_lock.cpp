// The library lock: one thread in the library at a time. A thread that
// holds it only counts its nested entries; taking it free costs one atomic
// exchange and giving it back one more.
#include <atomic>

#include "numlib/core/entry_frame.h"

namespace {

// 0 free, 1 held, 2 held with a thread waiting.
std::atomic<int> g_word{0};
thread_local int t_depth = 0;

void Take()
{
    int expected = 0;
    if (g_word.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
    // Contended: mark a waiter and sleep until the holder wakes us.
    while (g_word.exchange(2, std::memory_order_acquire) != 0) g_word.wait(2, std::memory_order_relaxed);
}

void Give()
{
    if (g_word.exchange(0, std::memory_order_release) == 2) g_word.notify_one();
}

}  // namespace

namespace nml::detail {

void Library_Enter()
{
    if (t_depth++ == 0) Take();
}

void Library_Leave()
{
    if (--t_depth == 0) Give();
}

int Library_Depth() { return t_depth; }

void Library_Set_Depth(int depth)
{
    if (depth < 0) depth = 0;
    if (depth == t_depth) return;
    if (t_depth == 0) {
        Take();
    } else if (depth == 0) {
        Give();
    }
    t_depth = depth;
}

}  // namespace nml::detail
