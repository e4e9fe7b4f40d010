// What the hour pieces of a cutting run hold, and what they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matchloc/run/hour_piece_cover.h"

namespace {

struct Passed {
    std::int64_t from, to;
    const char* why;
};

struct Unheld_Case {
    const char* name;
    std::vector<Time_Span> held;   // in the order the windows give them
    std::vector<Passed> passed;
    std::int64_t end;
    std::int64_t least;
    std::vector<Passed> unheld;
};

}  // namespace

// Times in seconds stand for microseconds here: the arithmetic is the same.
TEST(HourPieceCover, PassedOverTimeNoPieceHoldsBeforeTheRangeEnd)
{
    const Unheld_Case cases[] = {
        {"a window too short for a piece, alone", {}, {{0, 600, "A"}}, 3600, 1, {{0, 600, "A"}}},
        {"the last short window after the piece before", {{0, 1300}, {1100, 2400}, {2200, 3500}},
         {{3300, 3600, "D"}}, 3600, 1, {{3500, 3600, "D"}}},
        {"only time before the range end counts", {{2200, 3500}}, {{3300, 3600, "D"}}, 3550, 1, {{3500, 3550, "D"}}},
        {"held by the piece before", {{0, 3700}}, {{3600, 3700, "B"}}, 7200, 1, {}},
        {"held by a later window's piece", {{3600, 7300}}, {{3700, 4100, "T"}}, 7200, 1, {}},
        {"partly held by a later window's piece", {{1100, 4800}}, {{1000, 1300, "L"}}, 7200, 1, {{1000, 1100, "L"}}},
        {"a short window before an hour with pieces", {{3600, 7300}}, {{0, 600, "A"}}, 7200, 1, {{0, 600, "A"}}},
        {"gaps between held stretches", {{0, 100}, {200, 300}}, {{50, 400, "G"}}, 1000, 1,
         {{100, 200, "G"}, {300, 400, "G"}}},
        {"time two windows passed over is told for the first", {}, {{400, 900, "B"}, {0, 600, "A"}}, 3600, 1,
         {{0, 600, "A"}, {600, 900, "B"}}},
        {"rounding between pieces is no gap", {{0, 1000}, {1001, 2000}}, {{0, 2000, "R"}}, 3600, 5, {}},
        {"stretches given out of order merge", {{200, 300}, {0, 100}, {100, 200}}, {{0, 300, "M"}}, 3600, 1, {}},
    };
    for (const Unheld_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hour_Piece_Cover cover;
        for (const Time_Span& h : c.held) cover.Held(h.from, h.to);
        for (const Passed& p : c.passed) cover.Passed_Over(p.from, p.to, p.why);
        const std::vector<Passed_Span> unheld = cover.Unheld(c.end, c.least);
        ASSERT_EQ(unheld.size(), c.unheld.size());
        for (std::size_t i = 0; i < unheld.size(); ++i) {
            EXPECT_EQ(unheld[i].span.from, c.unheld[i].from) << i;
            EXPECT_EQ(unheld[i].span.to, c.unheld[i].to) << i;
            EXPECT_EQ(unheld[i].why, c.unheld[i].why) << i;
        }
    }
}

TEST(HourPieceCover, HeldToIsTheEndOfTheStretchThatHoldsTheInstant)
{
    Hour_Piece_Cover cover;
    cover.Held(2200, 3500);
    cover.Held(0, 1300);
    cover.Held(1100, 2400);
    cover.Held(5000, 6000);
    EXPECT_EQ(cover.Held_To(3300), 3500);
    EXPECT_EQ(cover.Held_To(0), 3500);
    EXPECT_EQ(cover.Held_To(3500), 3500);  // the stretch ends before it
    EXPECT_EQ(cover.Held_To(4000), 4000);
    EXPECT_EQ(cover.Held_To(5500), 6000);
    EXPECT_EQ(cover.Held_To(-10), -10);
}
