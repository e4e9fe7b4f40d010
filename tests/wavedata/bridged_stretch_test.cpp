// Which unrecorded stretches count as recorded: short ones inside recorded
// data, on their own; not where missing samples lie dense.
#include "wavedata/bridged_stretch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Spans = std::vector<std::pair<int, int>>;

// A lone stretch of `length` samples every `every` samples from sample 100
// of a trace of 400.
Spans Every(int every, int length)
{
    Spans s;
    for (int at = 100; at + length < 300; at += every) s.emplace_back(at, at + length);
    return s;
}

}  // namespace

TEST(BridgedStretch, ShortAndIsolatedOnly)
{
    struct Case {
        const char* what;
        Spans spans;
        std::size_t i;  // the stretch asked about
        bool bridged;
    };
    const Case cases[] = {
        {"one sample", {{50, 51}}, 0, true},
        {"three samples", {{50, 53}}, 0, true},
        {"four samples", {{50, 54}}, 0, false},
        {"at the first sample", {{0, 1}}, 0, false},
        {"at the last sample", {{399, 400}}, 0, false},
        {"one sample every 40 (one every 2 s at 20 Hz)", Every(40, 1), 2, true},
        {"one sample every 113 (after every record)", Every(113, 1), 1, true},
        {"one sample every 6", Every(6, 1), 5, true},
        {"one sample every 5", Every(5, 1), 5, false},
        {"two every 11", Every(11, 2), 3, false},
        {"two every 12", Every(12, 2), 3, true},
        {"three every 12", Every(12, 3), 3, false},
        {"three every 13", Every(13, 3), 3, true},
        {"three of every four", Every(4, 3), 5, false},
        {"one of every two", Every(2, 1), 5, false},
        {"one sample, three more within ten after", {{50, 51}, {58, 61}}, 0, false},
        {"one sample, three more 11 to 13 after", {{50, 51}, {61, 64}}, 0, true},
        {"one sample, three more within ten before", {{40, 43}, {50, 51}}, 1, false},
        {"one sample, three more 11 to 13 before", {{37, 40}, {50, 51}}, 1, true},
        {"one sample, three more partly within ten", {{50, 51}, {59, 62}}, 0, true},
        {"one sample, two more within ten", {{45, 46}, {50, 51}, {55, 56}}, 1, true},
        {"one sample beside a long stretch's end", {{0, 45}, {50, 51}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.i, c.spans.size());
        EXPECT_EQ(Bridged_Stretch(c.spans, c.i, 400), c.bridged);
    }
}

// A stretch of a piece whose judgement depends on samples past its ends, or
// under an open stretch (within ten samples of it), is open: a join judges
// it. So is one too dense to bridge even were all of those recorded: a file
// that overlaps may hold what it lacks. One that none of them reaches is
// judged as Bridged_Stretch judges it.
TEST(BridgedStretch, OpenWhereSamplesPastTheEndsDecide)
{
    struct Case {
        const char* what;
        Spans spans;
        std::size_t i;
        std::vector<bool> open;
        Stretch_Verdict verdict;
    };
    using V = Stretch_Verdict;
    const Case cases[] = {
        {"one sample inside", {{50, 51}}, 0, {}, V::bridged},
        {"four samples inside", {{50, 54}}, 0, {}, V::fill},
        {"at the first sample", {{0, 1}}, 0, {}, V::open},
        {"at the last sample", {{399, 400}}, 0, {}, V::open},
        {"ten samples from the start", {{10, 11}}, 0, {}, V::bridged},
        {"nine samples from the start", {{9, 10}}, 0, {}, V::open},
        {"ten samples from the end", {{389, 390}}, 0, {}, V::bridged},
        {"nine samples from the end", {{390, 391}}, 0, {}, V::open},
        {"near the end, three more near it", {{384, 385}, {388, 389}, {391, 392}, {394, 395}}, 2, {}, V::open},
        {"near the end, two more near it", {{390, 391}, {393, 394}, {396, 397}}, 0, {}, V::open},
        {"near the end, its neighbour nearer", {{380, 381}, {385, 386}}, 0, {}, V::bridged},
        {"near an open stretch", {{50, 51}, {55, 70}}, 0, {false, true}, V::open},
        {"far from an open stretch", {{50, 51}, {65, 70}}, 0, {false, true}, V::bridged},
        {"open itself", {{50, 51}}, 0, {true}, V::open},
        {"dense, near an open stretch", {{40, 42}, {44, 46}, {50, 51}}, 0, {false, false, true}, V::open},
        {"dense, ten samples from an open stretch", {{30, 32}, {34, 36}, {46, 51}}, 0, {false, false, true}, V::fill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Judge_Stretch(c.spans, c.i, 400, c.open), c.verdict);
    }
}
