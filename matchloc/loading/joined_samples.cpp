#include "matchloc/loading/joined_samples.h"

#include <algorithm>
#include <climits>
#include <utility>

Piece_Layout Layout_Of(const ZQ_WaveTrace& piece, long long offset, double scale)
{
    const float factor = scale != 0 ? static_cast<float>(piece.GetDescalingFactor() / scale) : 1.0f;
    return {offset, piece.GetSampleCount(), piece.GetData(), factor, piece.Unrecorded_For_Good(), piece.Open(),
            piece.Bridged()};
}

Piece_Layout Native_Layout_Of(const ZQ_WaveTrace::Native_Samples& native, long long offset)
{
    return {offset, native.count, nullptr, 1.0f, native.fixed, native.open, native.bridged};
}

Joined_Samples Place_Pieces(const std::vector<Piece_Layout>& pieces, long long length, bool values)
{
    const auto n = static_cast<std::size_t>(length);
    Joined_Samples j{std::vector<float>(values ? n : 0, 0.0f), std::vector<char>(n, 0), std::vector<int>(n, -1), {}};
    // Later pieces first, so an earlier one takes a sample it holds over
    // them, unless it lacks one they recorded.
    for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
        // The piece's lacks, on its own samples, with their place in j.lacks.
        std::vector<std::pair<Span, int>> own;
        auto add = [&](const Span& s, int missing, Lack::Kind kind) {
            own.emplace_back(s, static_cast<int>(j.lacks.size()));
            auto on_axis = [&](int k) { return static_cast<int>(std::clamp<long long>(p->offset + k, 0, length)); };
            const bool inner = s.first > 0 && s.second < p->count;
            const auto piece = static_cast<int>(pieces.rend() - p - 1);
            j.lacks.push_back({{on_axis(s.first), on_axis(s.second)}, missing, kind, inner, piece});
        };
        for (const Span& s : p->fixed) add(s, s.second - s.first, Lack::Kind::fixed);
        for (const Counted& o : p->open) add(o.span, o.missing, Lack::Kind::open);
        for (const Counted& b : p->bridged) add(b.span, b.missing, Lack::Kind::bridged);
        std::sort(own.begin(), own.end());
        auto l = own.begin();
        const long long end = std::min<long long>(p->count, length - p->offset);
        for (long long k = std::max(0LL, -p->offset); k < end; ++k) {
            while (l != own.end() && l->first.second <= k) ++l;
            const auto at = static_cast<std::size_t>(p->offset + k);
            const bool lacks = l != own.end() && l->first.first <= k;
            if (lacks && j.recorded[at]) continue;
            if (values && p->x) j.x[at] = p->x[k] * p->factor;
            j.recorded[at] = lacks ? 0 : 1;
            j.lack[at] = lacks ? l->second : -1;
        }
    }
    return j;
}

void Draw_Line(std::vector<float>& x, int first, int end)
{
    const double a = x[static_cast<std::size_t>(first - 1)], b = x[static_cast<std::size_t>(end)];
    const double span = end - first + 1;
    for (int k = first; k < end; ++k)
        x[static_cast<std::size_t>(k)] = static_cast<float>(a + (b - a) * (k - first + 1) / span);
}

std::vector<Judged_Run> Judge_Runs(const Joined_Samples& j)
{
    const int length = static_cast<int>(j.recorded.size());
    std::vector<Judged_Run> runs;
    std::vector<Span> spans;
    std::vector<int> missing;
    std::vector<Stretch_Verdict> verdict;
    std::vector<char> own_lines;
    for (int k = 0; k < length;) {
        if (j.recorded[static_cast<std::size_t>(k)]) {
            ++k;
            continue;
        }
        const int first = k;
        long long count = 0, between = 0;
        bool fixed = false, open = false, decided = true, own_line = false;
        // Each part of the run that one lack, or no piece, stands for.
        while (k < length && !j.recorded[static_cast<std::size_t>(k)]) {
            const int who = j.lack[static_cast<std::size_t>(k)], from = k;
            while (k < length && !j.recorded[static_cast<std::size_t>(k)] && j.lack[static_cast<std::size_t>(k)] == who)
                ++k;
            const int part = k - from;
            if (who < 0) {
                count += part;
                between += part;
                decided = false;
                continue;
            }
            const Lack& l = j.lacks[static_cast<std::size_t>(who)];
            const bool whole = from <= l.span.first && k >= l.span.second;
            // Wholly a piece's own between its samples: that piece drew
            // its line, at its file's rate.
            own_line = from == first && l.inner && whole && (k == length || j.recorded[static_cast<std::size_t>(k)]);
            fixed = fixed || l.kind == Lack::Kind::fixed;
            open = open || l.kind == Lack::Kind::open;
            decided = decided && l.kind != Lack::Kind::open;
            count += l.kind == Lack::Kind::fixed ? part : whole ? l.missing : std::min(l.missing, part);
        }
        spans.emplace_back(first, k);
        missing.push_back(static_cast<int>(std::min<long long>(count, INT_MAX)));
        verdict.push_back(fixed ? Stretch_Verdict::fill : decided ? Stretch_Verdict::bridged : Stretch_Verdict::open);
        // Where it holds what a piece lacks at its end, the line goes over
        // it whatever the verdict; `line` says so until the verdict is in.
        const bool lined = !fixed && open && between <= kBridged_Samples && first > 0 && k < length;
        runs.push_back({{first, k}, missing.back(), false, lined && !own_line});
        own_lines.push_back(own_line);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool judged = verdict[i] == Stretch_Verdict::open && Bridged_Stretch(spans, missing, i, length);
        runs[i].bridged = verdict[i] == Stretch_Verdict::bridged || judged;
        runs[i].line = runs[i].line || (judged && !own_lines[i]);
    }
    return runs;
}
