#include "matchloc/run/hour_piece_cover.h"

#include <algorithm>
#include <limits>

void Hour_Piece_Cover::Held(std::int64_t from, std::int64_t to)
{
    if (to <= from) return;
    // Stretches that meet [from, to) become one; windows come in time
    // order, so this is nearly always the last one.
    auto first = std::lower_bound(held_.begin(), held_.end(), from,
                                  [](const Time_Span& s, std::int64_t t) { return s.to < t; });
    auto last = first;
    while (last != held_.end() && last->from <= to) ++last;
    if (first == last) {
        held_.insert(first, Time_Span{from, to});
        return;
    }
    first->from = std::min(first->from, from);
    first->to = std::max((last - 1)->to, to);
    held_.erase(first + 1, last);
}

void Hour_Piece_Cover::Passed_Over(std::int64_t from, std::int64_t to, std::string why)
{
    if (to > from) passed_.push_back(Passed_Span{Time_Span{from, to}, std::move(why)});
}

std::int64_t Hour_Piece_Cover::Held_To(std::int64_t at) const
{
    auto s = std::upper_bound(held_.begin(), held_.end(), at,
                              [](std::int64_t t, const Time_Span& h) { return t < h.to; });
    return s != held_.end() && s->from <= at ? s->to : at;
}

std::vector<Passed_Span> Hour_Piece_Cover::Unheld(std::int64_t end, std::int64_t least) const
{
    std::vector<const Passed_Span*> order;
    for (const Passed_Span& p : passed_) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(),
                     [](const Passed_Span* a, const Passed_Span* b) { return a->span.from < b->span.from; });
    std::vector<Passed_Span> unheld;
    // Time two windows passed over is told once, for the first of them.
    std::int64_t told_to = std::numeric_limits<std::int64_t>::min();
    auto keep = [&](std::int64_t from, std::int64_t to, const std::string& why) {
        if (to - from >= std::max<std::int64_t>(least, 1)) unheld.push_back(Passed_Span{Time_Span{from, to}, why});
    };
    for (const Passed_Span* p : order) {
        std::int64_t from = std::max(p->span.from, told_to);
        const std::int64_t to = std::min(p->span.to, end);
        if (to <= from) continue;
        told_to = to;
        // The held stretches that end after `from`, in order, each a gap
        // before it.
        auto h = std::upper_bound(held_.begin(), held_.end(), from,
                                  [](std::int64_t t, const Time_Span& s) { return t < s.to; });
        for (; h != held_.end() && h->from < to && from < to; ++h) {
            keep(from, std::min(h->from, to), p->why);
            from = std::max(from, h->to);
        }
        keep(from, to, p->why);
    }
    return unheld;
}
