// The cluster listing ("_cluster.txt") written beside an event-similarity
// report.
#pragma once

#include <cstdio>
#include <string>

#include "matchloc/similarity/cluster_members.h"
#include "matchloc/similarity/cluster_report.h"
#include "matchloc/similarity/cluster_tree.h"

// The listing path of a report: its path less the last four characters
// (the whole path when shorter), plus "_cluster.txt".
std::string Cluster_Listing_Path(const std::string& report_path);

// Writes the listing to `out`: the header lines naming `report_path`, the
// report's folder and count, `cc_rep_evt` and the cut's cluster count; the
// clusters of two or more events of `cut` from its last slot down, each with
// its members' indices and names; the single-event clusters from the highest
// slot down; then every cut of `tree` into 1 .. n clusters. Returns true;
// false with *error when a cut fails or the stream reports a write error.
bool Write_Cluster_Listing(std::FILE* out, const std::string& report_path, const Cluster_Report& report,
                           float cc_rep_evt, const ClusterMembers& cut, Cluster_Tree* tree,
                           std::string* error);
