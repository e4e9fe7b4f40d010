// Eigenvalue accuracy and time against LAPACK (dgeev) on the same companion,
// random and graded matrices: the largest backward error of each and the
// median of interleaved timings, with the machine's load.
//   numlib_eig_accuracy [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/linalg/eigen_accuracy.h"

namespace {

using nml_test::cd;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<cd> ours(int n, std::vector<double>& a)
{
    nml_cplx_d* z = nml_d_eig_gen(n, a.data(), 0);
    std::vector<cd> w;
    for (int k = 0; z != nullptr && k < n; ++k) w.emplace_back(z[k].re, z[k].im);
    std::free(z);
    return w;
}

std::string load()
{
    std::ifstream f("/proc/loadavg");
    std::string s;
    std::getline(f, s);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
    std::printf("load before: %s\n", load().c_str());
    std::printf("%-10s %5s %5s %14s %14s %12s %12s\n", "matrix", "n", "seed", "ours bwd err", "LAPACK bwd err",
                "ours ms", "LAPACK ms");
    for (const char* kind : {"companion", "random", "graded"}) {
        for (int n : {50, 100, 200}) {
            for (unsigned seed : {1u, 2u, 3u}) {
                std::vector<double> a = nml_test::test_matrix(kind, n, seed);
                std::vector<double> t_ours, t_lapack;
                std::vector<cd> w_ours, w_lapack;
                using clock = std::chrono::steady_clock;
                // Interleaved, so both see the same load.
                for (int r = 0; r < repeats; ++r) {
                    auto t0 = clock::now();
                    w_ours = ours(n, a);
                    auto t1 = clock::now();
                    w_lapack = nml_test::lapack_eigenvalues(n, a);
                    auto t2 = clock::now();
                    t_ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                    t_lapack.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
                }
                std::printf("%-10s %5d %5u %14.2e %14.2e %12.3f %12.3f\n", kind, n, seed,
                            nml_test::worst_backward_error(n, a, w_ours), nml_test::worst_backward_error(n, a, w_lapack),
                            median(t_ours), median(t_lapack));
            }
        }
    }
    std::printf("load after: %s\n", load().c_str());
    return 0;
}
