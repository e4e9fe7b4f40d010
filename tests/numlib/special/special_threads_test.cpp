// Special functions called from many threads at once: every thread reads
// the errors of its own last call, failures and successes alike.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "numlib/nml.h"

namespace {

struct Call {
    double (*f)(double);
    double x;
    int type, code;  // what the call leaves at level 1
};

TEST(SpecialThreads, EachThreadReadsItsOwnErrors)
{
    int print[8]{}, stop[8]{};
    for (int t = 1; t <= 7; ++t) {
        nml_error_options(NML_GET_PRINT, t, &print[t], NML_GET_STOP, t, &stop[t], 0);
        nml_error_options(NML_SET_PRINT, t, 0, NML_SET_STOP, t, 0, 0);
    }
    const Call calls[] = {
        {nml_d_erf, 0.5, 0, 0},
        {nml_d_gamma, 0.0, NML_TERMINAL, 9024},
        {nml_d_erfc, 1.5, 0, 0},
        {nml_d_erfc, 30.0, NML_ALERT, 9015},
        {nml_d_log_gamma, 7.5, 0, 0},
        {nml_d_bessel_Y0, -1.0, NML_TERMINAL, 9027},
        {nml_d_bessel_J1, 12.0, 0, 0},
        {nml_d_gamma, 200.0, NML_FATAL, 9009},
        {nml_d_bessel_Y1, 3.0, 0, 0},
    };
    constexpr int kThreads = 8;
    std::atomic<long> wrong{0}, done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                const Call& c = calls[static_cast<std::size_t>(i * 7 + t) % std::size(calls)];
                (void)c.f(c.x);
                if (nml_err_type_at_level(1) != c.type || nml_err_code_at_level(1) != c.code ||
                    nml_err_type_at_level(0) != c.type || nml_err_last_code() != c.code) {
                    wrong.fetch_add(1);
                }
                done.fetch_add(1);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 1; t <= 7; ++t) nml_error_options(NML_SET_PRINT, t, print[t], NML_SET_STOP, t, stop[t], 0);
    EXPECT_EQ(done.load(), kThreads * 20000L);
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
