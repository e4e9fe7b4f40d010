// Each thread's error state is its own: codes, levels and the routine stack
// read after a call are those of the caller's own call, whatever other
// threads do in the library meanwhile, and trapped faults land in the
// thread that faulted.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "numlib/core/entry_frame.h"
#include "numlib/nml.h"

namespace {

// A public that posts FATAL code (0: succeeds) from an inner routine, or
// faults there when fault is set.
int Posting_Public(int code, bool fault)
{
    return nml::detail::Entry_Frame("nml_i_posting", -1, [&] {
        nml_err_push_name("l_posting_inner");
        if (fault) std::raise(SIGSEGV);
        if (code != 0) {
            nml_err_param_int(1, code);
            nml_err_post(NML_FATAL, code);
        }
        nml_err_pop_name("l_posting_inner");
        return code;
    });
}

// Stopping and printing off for the types a call can post, for the test.
class QuietErrors {
 public:
    QuietErrors()
    {
        for (int t = 1; t <= 7; ++t) {
            nml_error_options(NML_GET_PRINT, t, &print_[t], NML_GET_STOP, t, &stop_[t], 0);
            nml_error_options(NML_SET_PRINT, t, 0, NML_SET_STOP, t, 0, 0);
        }
    }
    ~QuietErrors()
    {
        for (int t = 1; t <= 7; ++t) nml_error_options(NML_SET_PRINT, t, print_[t], NML_SET_STOP, t, stop_[t], 0);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

 private:
    int print_[8]{}, stop_[8]{};
};

// ThreadSanitizer holds back a raised signal past the jump point, so its
// build checks the threads without faults (the other builds fault too).
#if defined(__SANITIZE_THREAD__)
constexpr bool kFaults = false;
#else
constexpr bool kFaults = true;
#endif

struct Tally {
    std::atomic<long> calls{0};
    std::atomic<long> wrong{0};
};

// One thread's calls: successes, its own FATAL codes, faults, and blocks of
// its own named routines around them.
void Caller(int thread, int rounds, Tally& tally)
{
    const int own_code = 1000 + thread;
    for (int i = 0; i < rounds; ++i) {
        const int kind = (i + thread) % 5;
        const bool user_block = kind == 4;
        if (user_block) nml_err_push_name("user_block");
        const bool fault = kind == 3 && kFaults;
        const int code = kind == 1 ? own_code : 0;
        const int result = Posting_Public(code, fault);
        int expect_type = 0, expect_code = 0, expect_result = 0;
        if (fault) {
            expect_type = NML_TERMINAL;
            expect_code = 102;
            expect_result = -1;
        } else if (code != 0) {
            expect_type = NML_FATAL;
            expect_code = own_code;
            expect_result = own_code;
        }
        const bool right = result == expect_result && nml_err_type_at_level(1) == expect_type &&
                           nml_err_code_at_level(1) == expect_code && nml_err_last_code() == expect_code;
        if (user_block) nml_err_pop_name("user_block");
        tally.calls.fetch_add(1, std::memory_order_relaxed);
        if (!right) tally.wrong.fetch_add(1, std::memory_order_relaxed);
    }
}

TEST(ThreadState, EveryThreadReadsItsOwnCallsErrors)
{
    const QuietErrors quiet;
    Tally tally;
    std::vector<std::thread> threads;
    constexpr int kThreads = 8;
    constexpr int kRounds = 4000;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(Caller, t, kRounds, std::ref(tally));
    for (auto& t : threads) t.join();
    EXPECT_EQ(tally.calls.load(), long{kThreads} * kRounds);
    EXPECT_EQ(tally.wrong.load(), 0);
}

TEST(ThreadState, NewThreadStartsWithoutErrors)
{
    const QuietErrors quiet;
    EXPECT_EQ(Posting_Public(1234, false), 1234);
    int type = -1, code = -1;
    std::thread([&] {
        type = nml_err_type_at_level(1);
        code = nml_err_code_at_level(1);
    }).join();
    EXPECT_EQ(type, 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(nml_err_code_at_level(1), 1234);
}

// The caller's own names on one thread while others are inside publics.
TEST(ThreadState, OwnRoutineNamesBesideOtherThreadsCalls)
{
    const QuietErrors quiet;
    std::atomic<bool> stop{false};
    std::atomic<long> busy_calls{0};
    std::vector<std::thread> busy;
    for (int t = 0; t < 3; ++t) {
        busy.emplace_back([&] {
            while (!stop.load()) {
                Posting_Public(0, false);
                busy_calls.fetch_add(1);
            }
        });
    }
    // Until the others have been in the library many times meanwhile.
    const long start = busy_calls.load();
    for (int i = 0; i < 20000 || busy_calls.load() < start + 20000; ++i) {
        nml_err_push_name("my_routine");
        nml_err_push_name("my_inner");
        nml_err_pop_name("my_inner");
        nml_err_pop_name("my_routine");
    }
    stop.store(true);
    for (auto& t : busy) t.join();
    EXPECT_EQ(nml_err_type_at_level(1), 0);
}

}  // namespace
