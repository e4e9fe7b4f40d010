// A fault trapped inside the eigensystem or the polynomial zeros, once
// their work arrays exist, frees every one of them and hands the caller
// nothing. The sanitizer build sees a leak through LeakSanitizer when the
// test program ends; the release build through the heap in use.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <vector>

#include "numlib/core/error_context.h"
#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"
#include "tests/numlib/support/trapped_fault.h"

namespace {

using nml_test::Expect_Nothing_Handed_Over;
using nml_test::Heap_Growth;
using nml_test::Trapped;

constexpr int kCalls = 8;

TEST(TrappedFault, EigensystemReadingAnUnreadableMatrixLeaksNothing)
{
    nml_test::ErrorCapture capture;
    constexpr int n = 16;  // work arrays of some 12 kB, on the heap proper
    // The entries are read only once the work arrays are allocated.
    auto* unreadable = reinterpret_cast<double*>(8);
    const std::size_t growth = Heap_Growth(kCalls, [&] {
        capture.clear();
        nml_cplx_d* vectors = nullptr;
        EXPECT_EQ(nml_d_eig_gen(n, unreadable, 0), nullptr);
        EXPECT_EQ(nml_d_eig_gen(n, unreadable, NML_VECTORS_ALLOC, &vectors, 0), nullptr);
        Expect_Nothing_Handed_Over({vectors});
        EXPECT_TRUE(Trapped(capture));
    });
    EXPECT_LT(growth, 8 * n * n);
}

// Coefficients on pages of their own, which the warning for a vanishing
// leading coefficient makes unreadable: every coefficient is read once
// before the zeros array is allocated, and again after that warning.
struct CoefficientPages {
    static inline CoefficientPages* current = nullptr;
    double* coef = nullptr;
    std::size_t bytes = 0;

    explicit CoefficientPages(int ndeg)
    {
        bytes = (static_cast<std::size_t>(ndeg) + 1) * sizeof(double);
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        coef = p != MAP_FAILED ? static_cast<double*>(p) : nullptr;
        for (int i = 0; coef != nullptr && i <= ndeg; ++i) coef[i] = i < ndeg ? 1.0 : 0.0;
        current = this;
        nml::detail::Set_Post_Hook(Hide_At_The_Warning);
    }
    ~CoefficientPages()
    {
        nml::detail::Set_Post_Hook(nullptr);
        current = nullptr;
        if (coef != nullptr) munmap(coef, bytes);
    }
    CoefficientPages(const CoefficientPages&) = delete;
    CoefficientPages& operator=(const CoefficientPages&) = delete;

    void Show() const { mprotect(coef, bytes, PROT_READ | PROT_WRITE); }
    static void Hide_At_The_Warning(int, int code, const char*, const nml::detail::Params&)
    {
        if (code == 7004 && current != nullptr) mprotect(current->coef, current->bytes, PROT_NONE);
    }
};

TEST(TrappedFault, PolynomialZerosReadingUnreadableCoefficientsLeakNothing)
{
    nml_test::ErrorCapture capture;
    // By the companion matrix and by Jenkins-Traub (at most degree 100).
    for (const int ndeg : {600, 100}) {
        SCOPED_TRACE(ndeg);
        CoefficientPages pages(ndeg);
        ASSERT_NE(pages.coef, nullptr);
        const std::size_t growth = Heap_Growth(kCalls, [&] {
            pages.Show();
            nml_cplx_d* zeros = ndeg > 100 ? nml_d_zeros_poly(ndeg, pages.coef, NML_BY_COMPANION_MATRIX, 0)
                                           : nml_d_zeros_poly(ndeg, pages.coef, 0);
            EXPECT_EQ(zeros, nullptr);
            EXPECT_EQ(nml_err_type_at_level(1), NML_TERMINAL);
            EXPECT_EQ(nml_err_code_at_level(1), 102);
        });
        EXPECT_LT(growth, sizeof(nml_cplx_d) * static_cast<std::size_t>(ndeg));
    }
}

}  // namespace
