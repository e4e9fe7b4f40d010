#include "matchloc/similarity/cluster_members.h"

#include <vector>

#include "signal/sorting.h"

void ClusterMembers::Clear()
{
    count = 0;
    sizes.clear();
    members.clear();
    clusterIds.clear();
}

int ClusterMembers::Free()
{
    Clear();
    sizes.shrink_to_fit();
    members.shrink_to_fit();
    clusterIds.shrink_to_fit();
    return 0;
}

ClusterMembers& ClusterMembers::Build(int k, const int* clusterIndex, int n)
{
    Clear();
    constexpr int limit = 32767;
    if (k < 0 || n < 0 || k > limit || n > limit || (n > 0 && !clusterIndex)) return *this;
    count = static_cast<std::int16_t>(k);
    sizes.assign(static_cast<std::size_t>(k), 0);
    clusterIds.resize(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) clusterIds[i] = static_cast<std::int16_t>(i);
    for (int e = 0; e < n; ++e) {
        const int c = clusterIndex[e];
        if (c >= 0 && c < k) ++sizes[c];
    }
    Heapsort_Short2(k, sizes.data(), clusterIds.data());
    // Events go to their cluster's slot in ascending order in one pass.
    std::vector<int> slot_of(static_cast<std::size_t>(k));
    members.resize(static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        slot_of[clusterIds[i]] = i;
        members[i].reserve(static_cast<std::size_t>(sizes[i]));
    }
    for (int e = 0; e < n; ++e) {
        const int c = clusterIndex[e];
        if (c >= 0 && c < k) members[slot_of[c]].push_back(static_cast<std::int16_t>(e));
    }
    return *this;
}
