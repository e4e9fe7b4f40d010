#include "matchloc/similarity/cluster_report.h"

#include <cmath>

#include "signal/line_reader.h"
#include "signal/quote_text.h"
#include "signal/text_fields.h"

namespace {

// Reads the pair "i, j" that follows "vents[" in `line`.
bool Read_Pair(const std::string& line, std::size_t at, int* i, int* j)
{
    std::size_t pos = at;
    if (!Scan_Int(line, &pos, i)) return false;
    if (pos >= line.size() || line[pos] != ',') return false;
    ++pos;
    return Scan_Int(line, &pos, j);
}

}  // namespace

int Read_Cluster_Report(const std::string& path, Cluster_Report* out, std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return 0;
    };
    ZQ_LineReader reader;
    Text_File* file = reader.Open(path);
    if (!file) return fail(reader.Error());
    auto at_line = [&](const std::string& what) {
        return fail(path + ": line " + std::to_string(file->Line_Number()) + ": " + what);
    };

    std::string line;
    if (!Read_Data_Line(line, file) || !Read_Data_Line(line, file))
        return fail(path + ": no event count (not an event-similarity report)");
    int n = 0;
    if (Key_Find_Int(line, "=", &n) != Key_Status::ok) return at_line("no event count after '='");
    if (n < 1) return fail(path + ": holds no events");
    if (n > Cluster_Max_Events)
        return at_line("counts " + std::to_string(n) + " events, more than " +
                       std::to_string(Cluster_Max_Events));
    if (!Read_Data_Line(line, file)) return fail(path + ": no SAC path line");
    out->folder = Key_String(line, "path=", "");

    // The names come before the table is made, so its size is backed by lines
    // actually present.
    out->names.clear();
    while (out->Count() < n) {
        if (!Read_Data_Line(line, file))
            return fail(path + ": lists " + std::to_string(out->Count()) + " of " + std::to_string(n) +
                        " event names");
        out->names.push_back(line);
    }

    const std::size_t size = static_cast<std::size_t>(n);
    out->distance.assign(size * size, 1.0);
    for (std::size_t i = 0; i < size; ++i) out->distance[i * size + i] = 0.0;

    int pi = -1, pj = -1;  // pair of the current block; none before the first
    while (Read_Data_Line(line, file)) {
        if (std::size_t at = line.find("vents["); at != std::string::npos) {
            if (!Read_Pair(line, at + 6, &pi, &pj)) return at_line("unreadable pair " + Quote_Text(line));
            if (pi < 0 || pj <= pi || pj >= n)
                return at_line("pair " + std::to_string(pi) + ", " + std::to_string(pj) +
                               " outside the " + std::to_string(n) + " events or not ascending");
        } else if (line.find("CC_mean") != std::string::npos) {
            if (pi < 0) return at_line("CC_mean line before any pair");
            float cc = 0.0f;  // no "_h =": the pair shares no channel
            if (Key_Find_Float(line, "_h =", &cc) == Key_Status::unreadable)
                return at_line("unreadable CC_mean_h");
            if (!(std::fabs(cc) <= 1.0f)) return at_line("CC_mean_h outside -1 .. 1");
            out->distance[static_cast<std::size_t>(pi) * size + pj] = 1.0 - static_cast<double>(cc);
        }
    }
    if (!file->Error().empty()) return fail(path + ": " + file->Error());
    return 1;
}
