// The events of each cluster of one cut of the clustering tree.
#pragma once

#include <cstdint>
#include <vector>

struct ClusterMembers {
    std::int16_t count = 0;                          // clusters (slots)
    std::vector<std::int16_t> sizes;                 // events per slot
    std::vector<std::vector<std::int16_t>> members;  // event indices of each slot, ascending
    std::vector<std::int16_t> clusterIds;            // cluster index held by each slot

    // Empties the record.
    void Clear();
    // Fills the record from clusterIndex[e], the cluster (0 .. k-1) of event
    // e = 0 .. n-1: one slot per cluster, slots ordered by ascending size
    // (Heapsort_Short2, so the last slot holds the largest cluster). Events
    // whose index lies outside 0 .. k-1 are left out. k and n are limited to
    // 0 .. 32767 (what the 16-bit fields hold); a larger k or n, or a
    // negative one, leaves the record empty. Returns *this.
    ClusterMembers& Build(int k, const int* clusterIndex, int n);
    // Empties the record. Returns 0.
    int Free();
};
