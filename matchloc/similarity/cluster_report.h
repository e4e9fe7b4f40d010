// What the clustering takes from an event-similarity report
// ("CC_templates.txt"): its folder, its event names and the distance
// 1 - CC_mean_h of every pair.
#pragma once

#include <string>
#include <vector>

struct Cluster_Report {
    std::string folder;               // text after "path=" on the third data line
    std::vector<std::string> names;   // the header's event names, whole lines
    std::vector<double> distance;     // n x n, row-major; [i*n + j], i < j, set

    int Count() const { return static_cast<int>(names.size()); }
    double Distance(int i, int j) const { return distance[static_cast<std::size_t>(i) * names.size() + j]; }
};

// Most events a report may count (event indices are 16-bit).
constexpr int Cluster_Max_Events = 32767;

// Reads the report at `path` (ZQ_LineReader, data lines only): the event
// count after the first '=' of the second data line, the folder of the
// third, then that many names, then the pair blocks: a line holding
// "vents[" gives the pair i, j (0 <= i < j < count) of the following
// "CC_mean" line, whose value after "_h =" gives the distance 1 - value
// (no "_h =": no common channel, distance 1). Pairs without a block keep
// distance 1, like events without a common channel. Returns 1 with *out
// filled; 0 when the file cannot be read, counts no event (*error then
// says "holds no events"), counts more than Cluster_Max_Events, lists fewer
// names than it counts, or holds a pair line or CC value that cannot be
// read, lies outside the table or outside -1 .. 1; *error (when given)
// then names the file, the line and the fault, and *out may be partly filled.
int Read_Cluster_Report(const std::string& path, Cluster_Report* out, std::string* error = nullptr);
