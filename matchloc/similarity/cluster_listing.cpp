#include "matchloc/similarity/cluster_listing.h"

std::string Cluster_Listing_Path(const std::string& report_path)
{
    const std::size_t keep = report_path.size() >= 4 ? report_path.size() - 4 : 0;
    return report_path.substr(0, keep) + "_cluster.txt";
}

bool Write_Cluster_Listing(std::FILE* out, const std::string& report_path, const Cluster_Report& report,
                           float cc_rep_evt, const ClusterMembers& cut, Cluster_Tree* tree,
                           std::string* error)
{
    const int n = report.Count();
    std::fprintf(out, "WFCC file=\"%s\"\n", report_path.c_str());
    std::fprintf(out, "SAC path=\"%s\"\n", report.folder.c_str());
    std::fprintf(out, "Number of events=%d\n", n);
    std::fprintf(out, "CCth=%.2f Number of clusters=%d\n", static_cast<double>(cc_rep_evt), int{cut.count});

    int slot = cut.count - 1;
    for (; slot >= 0 && cut.sizes[slot] >= 2; --slot) {
        std::fprintf(out, "Cluster: %d, Number of events=%d\n", int{cut.clusterIds[slot]}, int{cut.sizes[slot]});
        for (std::int16_t e : cut.members[slot])
            std::fprintf(out, "%d, \"%s\"\n", int{e}, report.names[e].c_str());
    }
    std::fprintf(out, "Single event cluster: %d\n", slot + 1);
    for (; slot >= 0; --slot)
        if (!cut.members[slot].empty())
            std::fprintf(out, "%d, %d\n", int{cut.clusterIds[slot]}, int{cut.members[slot].front()});

    std::fprintf(out, "====All cluster==================\n");
    std::string text;
    for (int k = 1; k <= n; ++k) {
        if (!tree->Cut_Into_Text(k, &text, error)) return false;
        std::fprintf(out, "%s\n", text.c_str());
    }
    if (std::ferror(out)) {
        if (error) *error = "write error";
        return false;
    }
    return true;
}
