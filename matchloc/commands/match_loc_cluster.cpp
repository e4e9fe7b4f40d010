// "Clusterize": the events of an event-similarity report grouped by
// waveform similarity.
#include <cmath>
#include <new>

#include "matchloc/match_loc.h"
#include "matchloc/similarity/cluster_listing.h"
#include "wavedata/replacing_file.h"

int CMatchLoc::ClusterEvents(const std::string& report, const std::string& listing, const ClusterOptions* options,
                             std::string* status)
{
    std::string error;
    auto fail = [&](const std::string& what) {
        if (status) *status = what;
        return 0;
    };
    if (!options) options = &cluster_options;
    if (!std::isfinite(options->fCCRepEvt)) return fail("CC Rep.Evt is not a number");

    // The distance table grows with the square of the count a report gives.
    Cluster_Report events;
    try {
        if (!Read_Cluster_Report(report, &events, &error)) return fail(error);
    } catch (const std::bad_alloc&) {
        return fail(report + ": too many events for the memory");
    }
    const int n = events.Count();

    Cluster_Tree tree;
    if (!tree.Build(events.distance, n, &error)) return fail(report + ": " + error);
    std::vector<int> index;
    const int k = tree.Cut_By_Distance(Cluster_Separation_Distance(options->fCCRepEvt), &index, &error);
    if (k < 1) return fail(report + ": " + error);
    ClusterMembers cut;
    cut.Build(k, index.data(), n);

    Replacing_File file(listing);
    std::FILE* out = file.Open();
    if (!out) return fail(listing + ": cannot be created");
    if (!Write_Cluster_Listing(out, report, events, options->fCCRepEvt, cut, &tree, &error))
        return fail(listing + ": " + error);
    if (!file.Commit()) return fail(listing + ": cannot be written");
    return n;
}
