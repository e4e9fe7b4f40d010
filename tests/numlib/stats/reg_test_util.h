// Shared pieces of the regression tests: reference LAPACK, column-major
// matrices built from rows, random triangular factors and posting checks.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "tests/numlib/support/error_capture.h"

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dtrtrs_(const char* uplo, const char* trans, const char* diag, const int* n, const int* nrhs,
             const double* a, const int* lda, double* b, const int* ldb, int* info, std::size_t,
             std::size_t, std::size_t);
void dtrtri_(const char* uplo, const char* diag, const int* n, double* a, const int* lda, int* info,
             std::size_t, std::size_t);
}

namespace reg_test {

// Column-major n x n matrix (leading dimension ld) from its rows.
inline std::vector<double> From_Rows(int n, int ld, std::initializer_list<double> rows)
{
    std::vector<double> a(static_cast<std::size_t>(ld) * n, 0.0);
    int k = 0;
    for (double v : rows) {
        a[static_cast<std::size_t>(k % n) * ld + k / n] = v;
        ++k;
    }
    return a;
}

// Upper-triangular n x n factor with diagonal of size 0.5 .. 2.5 (random
// signs when signed), leading dimension ld, garbage below the diagonal.
inline std::vector<double> Random_Upper(std::mt19937& gen, int n, int ld, bool signed_diagonal)
{
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> r(static_cast<std::size_t>(ld) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < ld; ++i) {
            double& v = r[static_cast<std::size_t>(j) * ld + i];
            if (i < j) v = u(gen);
            else if (i == j) v = (1.5 + u(gen)) * (signed_diagonal && u(gen) < 0 ? -1 : 1);
            else v = 777;  // never read
        }
    return r;
}

// The inverse of the column-major n x n a by LU (reference LAPACK).
inline std::vector<double> Lu_Inverse(int n, std::vector<double> a)
{
    std::vector<double> x(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i) * n + i] = 1;
    std::vector<int> piv(static_cast<std::size_t>(n));
    int info = 0;
    dgesv_(&n, &n, a.data(), &n, piv.data(), x.data(), &n, &info);
    return x;
}

// Some posting has this type, code and integer parameters.
inline bool Has(const nml_test::ErrorCapture& capture, int type, int code,
                const std::vector<int>& ints = {})
{
    for (const auto& e : capture.posted()) {
        if (e.type != type || e.code != code) continue;
        int slot = 1;
        bool same = true;
        for (int v : ints) same = same && e.ints[static_cast<std::size_t>(slot++)] == v;
        if (same) return true;
    }
    return false;
}

}  // namespace reg_test

extern "C" void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a,
                       const int* lda, double* b, const int* ldb, double* work, const int* lwork,
                       int* info, std::size_t);

namespace reg_test {

// Least-squares coefficients of y on the given columns of the column-major
// n x p matrix x (LAPACK QR); 0 for the columns left out.
inline std::vector<double> Lapack_Fit(int n, int p, const std::vector<double>& x,
                                      const std::vector<double>& y, const std::vector<int>& use)
{
    const int m = static_cast<int>(use.size());
    std::vector<double> a(static_cast<std::size_t>(n) * m), b = y;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i)
            a[static_cast<std::size_t>(j) * n + i] = x[static_cast<std::size_t>(use[j]) * n + i];
    int one = 1, info = 0, lwork = 64 * (n + m);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dgels_("N", &n, &m, &one, a.data(), &n, b.data(), &n, work.data(), &lwork, &info, 1);
    std::vector<double> coef(static_cast<std::size_t>(p), 0.0);
    for (int j = 0; j < m; ++j) coef[use[j]] = b[j];
    return coef;
}

}  // namespace reg_test
