#include "matchloc/scan/recorded_lags.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Whether sample i of a channel of `count` samples with `gaps` is recorded,
// read sample by sample.
bool Sample_Recorded(int i, int count, const std::vector<Sample_Span>& gaps)
{
    if (i < 0 || i >= count) return false;
    for (const Sample_Span& g : gaps)
        if (i >= g.first && i < g.second) return false;
    return true;
}

}  // namespace

// Every lag of every chunk start against a sample-by-sample reading: a lag
// counts when its whole window is recorded and inside the channel. Every
// stretch is fill, however short: the readers leave bridged ones unmarked.
TEST(Recorded_Lags, LagsCountWhereTheWholeWindowIsRecorded)
{
    struct Case {
        const char* what;
        int count;
        std::vector<Sample_Span> gaps;
    };
    const Case cases[] = {{"complete", 100, {}},
                          {"a late start", 100, {{0, 12}}},
                          {"two gaps", 100, {{20, 30}, {50, 51}}},
                          {"an early end", 80, {{70, 80}}},
                          {"gaps a sample apart", 100, {{40, 45}, {46, 48}}},
                          {"three samples, four", 100, {{10, 13}, {30, 34}}},
                          {"lone samples among fill", 100, {{5, 6}, {20, 30}, {31, 32}, {55, 56}}},
                          {"a lone sample at either end", 100, {{0, 1}, {99, 100}}},
                          {"short gaps only", 100, {{3, 4}, {17, 19}, {44, 47}, {70, 71}}}};
    const int window = 5, lags = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Continuous_Channel ch;
        ch.count = c.count;
        ch.unrecorded = c.gaps;
        for (int start = 0; start < 60; start += 7) {
            std::vector<float> valid;
            const bool all = All_Lags_Recorded(ch, start, lags, window, valid);
            bool every = true;
            for (int i = 0; i < lags; ++i) {
                bool want = true;
                for (int k = 0; k < window; ++k) want = want && Sample_Recorded(start + i + k, c.count, c.gaps);
                every = every && want;
                EXPECT_EQ(Window_Recorded(ch, start + i, window), want) << start + i;
                if (!all) {
                    EXPECT_EQ(valid[static_cast<std::size_t>(i)], want ? 1.0f : 0.0f) << start << " " << i;
                }
            }
            EXPECT_EQ(all, every) << start;
            bool any = false;
            for (int i = start; i < start + 10; ++i) any = any || Sample_Recorded(i, c.count, c.gaps);
            EXPECT_EQ(Recorded_Within(ch, start, start + 10), any) << start;
        }
    }
}
