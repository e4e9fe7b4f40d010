// Backward errors of computed eigenvalues, and the matrices they are
// measured on: shared by the eigensystem tests and the accuracy comparison
// with LAPACK under bench/.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "tests/numlib/linalg/reference_lapack.h"

namespace nml_test {

using cd = std::complex<double>;

// Row-major n x n test matrices: "companion" of a polynomial with normal
// random coefficients (the layout nml_d_zeros_poly builds), "random" with
// normal entries, "graded" with entries falling by 8 decades across.
inline std::vector<double> test_matrix(const std::string& kind, int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> u(0.0, 1.0);
    const auto at = [n](int i, int j) { return static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j); };
    std::vector<double> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    if (kind == "companion") {
        std::vector<double> c(static_cast<std::size_t>(n) + 1);
        for (double& v : c) v = u(gen);
        for (int r = 0; r + 1 < n; ++r) a[at(r, r + 1)] = 1.0;
        for (int r = 0; r < n; ++r) a[at(n - 1, r)] = -c[static_cast<std::size_t>(r)] / c[static_cast<std::size_t>(n)];
    } else if (kind == "graded") {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) a[at(i, j)] = u(gen) * std::pow(10.0, -8.0 * (i + j) / (2 * n));
    } else {
        for (double& v : a) v = u(gen);
    }
    return a;
}

// The backward error of lambda as an eigenvalue of the row-major a:
// ||(A - lambda I) x|| / ||A||_F for the x of three steps of inverse
// iteration, which is the smallest perturbation making (lambda, x) exact.
inline double eigenvalue_backward_error(int n, const std::vector<double>& a, cd lambda)
{
    const auto nn = static_cast<std::size_t>(n);
    std::vector<cd> m(nn * nn);
    double norm = 0.0;
    for (std::size_t i = 0; i < nn; ++i) {
        for (std::size_t j = 0; j < nn; ++j) {
            m[j * nn + i] = a[i * nn + j] - (i == j ? lambda : cd(0.0));
            norm += a[i * nn + j] * a[i * nn + j];
        }
    }
    std::vector<cd> lu = m;
    std::vector<int> piv(nn);
    int info = 0;
    zgetrf_(&n, &n, lu.data(), &n, piv.data(), &info);
    std::vector<cd> x(nn, cd(1.0, 0.3));
    const int one = 1;
    for (int step = 0; step < 3; ++step) {
        // An exactly singular factor leaves a zero pivot: lambda is exact.
        if (info > 0) return 0.0;
        zgetrs_("N", &n, &one, lu.data(), &n, piv.data(), x.data(), &n, &info, 1);
        double s = 0.0;
        for (const cd& v : x) s += std::norm(v);
        s = std::sqrt(s);
        for (cd& v : x) v /= s;
    }
    double r = 0.0;
    for (std::size_t i = 0; i < nn; ++i) {
        cd t = 0.0;
        for (std::size_t j = 0; j < nn; ++j) t += m[j * nn + i] * x[j];
        r += std::norm(t);
    }
    return std::sqrt(r) / std::sqrt(norm);
}

// LAPACK's eigenvalues of the row-major a (dgeev, balanced, values only).
inline std::vector<cd> lapack_eigenvalues(int n, const std::vector<double>& a)
{
    const auto nn = static_cast<std::size_t>(n);
    std::vector<double> t(a.size());
    for (std::size_t i = 0; i < nn; ++i)
        for (std::size_t j = 0; j < nn; ++j) t[j * nn + i] = a[i * nn + j];
    std::vector<double> wr(nn), wi(nn);
    const int lwork = 8 * n + 16;
    std::vector<double> work(static_cast<std::size_t>(lwork));
    int info = 0;
    const int one = 1;
    double dummy = 0.0;
    dgeev_("N", "N", &n, t.data(), &n, wr.data(), wi.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info, 1,
           1);
    std::vector<cd> w;
    for (std::size_t i = 0; i < nn; ++i) w.emplace_back(wr[i], wi[i]);
    return w;
}

// The largest backward error over the given eigenvalues.
template <class Values>
double worst_backward_error(int n, const std::vector<double>& a, const Values& values)
{
    double worst = 0.0;
    for (const auto& v : values) worst = std::max(worst, eigenvalue_backward_error(n, a, cd(v.real(), v.imag())));
    return worst;
}

}  // namespace nml_test
