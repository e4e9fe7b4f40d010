// The agglomerative clustering tree of events given by their distances
// (complete linkage), and its cuts.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Cluster_Tree {
public:
    Cluster_Tree();
    ~Cluster_Tree();
    Cluster_Tree(const Cluster_Tree&) = delete;
    Cluster_Tree& operator=(const Cluster_Tree&) = delete;

    // Builds the tree of n events from the upper triangle ([i*n + j], i < j)
    // of the row-major n x n table `distance` (finite, not negative).
    // Returns true; false with *error when the table does not hold n x n
    // values or the clustering fails.
    bool Build(const std::vector<double>& distance, int n, std::string* error);

    // Cuts the built tree at distance r (>= 0): clusters whose complete-
    // linkage distance is r or more stay apart. Returns the cluster count k
    // with (*index)[e] in 0 .. k-1 for every event; 0 with *error on failure.
    int Cut_By_Distance(double r, std::vector<int>* index, std::string* error);

    // The cluster index of every event when the tree is cut into exactly k
    // clusters (1 <= k <= n), as the text "[i0,i1,...]". Returns true; false
    // with *error on failure.
    bool Cut_Into_Text(int k, std::string* text, std::string* error);

private:
    struct Library;
    std::unique_ptr<Library> lib_;
};
