// What the hour pieces of a cutting run (run_flat 1) hold of the data its
// windows read. A window starts a piece every hour from its start only while
// more than a quarter piece of data follows (Hour_Piece_Starts): a short
// window writes none, and data past a window's last piece may be in none of
// its pieces. Windows overlap, so a piece of another window may hold what
// one passed over; what lies in no piece is known once every window is cut.
// Times are microseconds since 1970 (wavedata/trace_time.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Time_Span {
    std::int64_t from = 0;  // first instant
    std::int64_t to = 0;    // past the last one
};

// Time a window passed over and why ("the window at ... wrote none: ...").
struct Passed_Span {
    Time_Span span;
    std::string why;
};

class Hour_Piece_Cover {
public:
    // The pieces of a window hold [from, to).
    void Held(std::int64_t from, std::int64_t to);
    // A window read [from, to) and wrote no piece that holds it, for `why`.
    void Passed_Over(std::int64_t from, std::int64_t to, std::string why);
    // How far the pieces so far hold time on from `at` without a break:
    // the end of the held stretch that holds `at`, else `at`.
    std::int64_t Held_To(std::int64_t at) const;
    // The passed-over time no piece holds before `end` (the range's end:
    // later data are not the run's to cut), in time order, each part with
    // the why of the window that passed it over first; parts shorter than
    // `least` (a fraction of a sample, rounding) are left out.
    std::vector<Passed_Span> Unheld(std::int64_t end, std::int64_t least) const;

private:
    std::vector<Time_Span> held_;  // in time order, apart from each other
    std::vector<Passed_Span> passed_;
};
