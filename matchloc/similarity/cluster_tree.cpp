#include "matchloc/similarity/cluster_tree.h"

#include <exception>
#include <new>

#include <dataanalysis.h>

struct Cluster_Tree::Library {
    alglib::clusterizerstate state;  // used as constructed: complete linkage
    alglib::ahcreport report;
    bool built = false;
};

Cluster_Tree::Cluster_Tree() : lib_(std::make_unique<Library>()) {}
Cluster_Tree::~Cluster_Tree() = default;

namespace {

// Runs `work`, turning the library's and the allocator's exceptions into a
// message.
template <class Work>
bool Guarded(const char* what, std::string* error, Work work)
{
    try {
        work();
        return true;
    } catch (const alglib::ap_error& e) {
        if (error) *error = std::string(what) + ": " + e.msg;
    } catch (const std::bad_alloc&) {
        if (error) *error = std::string(what) + ": out of memory";
    } catch (const std::exception& e) {
        if (error) *error = std::string(what) + ": " + e.what();
    }
    return false;
}

}  // namespace

bool Cluster_Tree::Build(const std::vector<double>& distance, int n, std::string* error)
{
    lib_->built = false;
    if (n < 1 || distance.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {
        if (error) *error = "clustering: the distance table does not match the event count";
        return false;
    }
    return lib_->built = Guarded("clustering", error, [&] {
        alglib::real_2d_array table;
        table.setcontent(n, n, distance.data());
        alglib::clusterizersetdistances(lib_->state, table, true);
        alglib::clusterizerrunahc(lib_->state, lib_->report);
    });
}

int Cluster_Tree::Cut_By_Distance(double r, std::vector<int>* index, std::string* error)
{
    if (!lib_->built) {
        if (error) *error = "clustering: no tree to cut";
        return 0;
    }
    alglib::ae_int_t k = 0;
    bool ok = Guarded("cutting the clustering tree", error, [&] {
        alglib::integer_1d_array cidx, cz;
        alglib::clusterizerseparatedbydist(lib_->report, r, k, cidx, cz);
        index->resize(static_cast<std::size_t>(cidx.length()));
        for (alglib::ae_int_t e = 0; e < cidx.length(); ++e) (*index)[e] = static_cast<int>(cidx[e]);
    });
    return ok ? static_cast<int>(k) : 0;
}

bool Cluster_Tree::Cut_Into_Text(int k, std::string* text, std::string* error)
{
    if (!lib_->built) {
        if (error) *error = "clustering: no tree to cut";
        return false;
    }
    return Guarded("cutting the clustering tree", error, [&] {
        alglib::integer_1d_array cidx, cz;
        alglib::clusterizergetkclusters(lib_->report, k, cidx, cz);
        *text = cidx.tostring();
    });
}
