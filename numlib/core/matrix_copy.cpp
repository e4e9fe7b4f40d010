// Copies of square column-major matrices between leading dimensions, and
// the symmetric fill of the lower triangle.
#include "numlib/core/nml_matrix.h"

#include "numlib/core/post_error.h"

#include <cstddef>
#include <cstring>

namespace {

using nml::detail::kTerminal;
using nml::detail::post_with;
using Index = std::ptrdiff_t;

template <class T>
void copy_square(int n, const T* a, int lda, T* b, int ldb)
{
    nml_err_push_name("CRGRG");
    if (n <= 0) post_with(kTerminal, 604, {n});
    if (lda < n) post_with(kTerminal, 605, {lda, n});
    if (ldb < n) post_with(kTerminal, 606, {ldb, n});
    if (n > 0 && lda >= n && ldb >= n) {
        const Index nn = n;
        if (lda == n && ldb == n) {
            std::memmove(b, a, static_cast<std::size_t>(nn * nn) * sizeof(T));
        } else if (lda < ldb) {
            // Widening: back to front, so a and b may be one array.
            for (Index j = nn - 1; j >= 0; --j)
                for (Index i = nn - 1; i >= 0; --i) b[i + j * ldb] = a[i + j * lda];
        } else {
            for (Index j = 0; j < nn; ++j)
                for (Index i = 0; i < nn; ++i) b[i + j * ldb] = a[i + j * lda];
        }
    }
    nml_err_pop_name("CRGRG");
}

template <class T>
void fill_lower(const char* name, int n, T* a, int lda)
{
    nml_err_push_name(name);
    if (n <= 0) post_with(kTerminal, 2025, {n});
    if (lda < n) post_with(kTerminal, 2026, {n, lda});
    if (n > 0 && lda >= n) {
        const Index ld = lda;
        for (Index j = 0; j < n - 1; ++j)
            for (Index i = j + 1; i < n; ++i) a[i + j * ld] = a[j + i * ld];
    }
    nml_err_pop_name(name);
}

}  // namespace

extern "C" {

void CRGRG_d(int n, const double a[], int lda, double b[], int ldb) { copy_square(n, a, lda, b, ldb); }
void CRGRG_f(int n, const float a[], int lda, float b[], int ldb) { copy_square(n, a, lda, b, ldb); }
void nml_dcsfrg(const int* n, double a[], const int* lda) { fill_lower("nml_dcsfrg", *n, a, *lda); }
void nml_csfrg(const int* n, float a[], const int* lda) { fill_lower("nml_csfrg", *n, a, *lda); }

}  // extern "C"
