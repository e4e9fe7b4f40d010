// The vector and matrix kernels against reference BLAS on random cases with
// positive, negative and zero strides and zero sizes. Where our summation
// order differs (dot and the norm keep eight partial sums), results may
// differ by the rounding of a reordered sum: |ours - ref| <= 2 n eps sum|terms|.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "numlib/nml.h"
#include "tests/numlib/core/reference_blas.h"

namespace {

template <class T>
struct Kit;

template <>
struct Kit<double> {
    static constexpr auto dot = nml_vec_dot_d;
    static constexpr auto ref_dot = ddot_;
    static constexpr auto norm2 = nml_vec_norm2_d;
    static constexpr auto ref_nrm2 = dnrm2_;
    static constexpr auto amax = nml_vec_absmax_index_d;
    static constexpr auto ref_amax = idamax_;
    static constexpr auto copy = nml_vec_copy_d;
    static constexpr auto ref_copy = dcopy_;
    static constexpr auto scale_to = nml_vec_scale_to_d;
    static constexpr auto ref_scal = dscal_;
    static constexpr auto rotate = nml_vec_rotate_d;
    static constexpr auto ref_rot = drot_;
    static constexpr auto givens = nml_givens_make_d;
    static constexpr auto ref_rotg = drotg_;
    static constexpr auto gemv = DGEMV;
    static constexpr auto ref_gemv = dgemv_;
    static constexpr auto ger = SGER_d;
    static constexpr auto ref_ger = dger_;
    static constexpr auto trsv = nml_tri_solve_d;
    static constexpr auto ref_trsv = dtrsv_;
};

template <>
struct Kit<float> {
    static constexpr auto dot = nml_vec_dot_f;
    static constexpr auto ref_dot = sdot_;
    static constexpr auto norm2 = nml_vec_norm2_f;
    static constexpr auto ref_nrm2 = snrm2_;
    static constexpr auto amax = nml_vec_absmax_index_f;
    static constexpr auto ref_amax = isamax_;
    static constexpr auto copy = nml_vec_copy_f;
    static constexpr auto ref_copy = scopy_;
    static constexpr auto scale_to = nml_vec_scale_to_f;
    static constexpr auto ref_scal = sscal_;
    static constexpr auto rotate = nml_vec_rotate_f;
    static constexpr auto ref_rot = srot_;
    static constexpr auto givens = nml_givens_make_f;
    static constexpr auto ref_rotg = srotg_;
    static constexpr auto gemv = SGEMV;
    static constexpr auto ref_gemv = sgemv_;
    static constexpr auto ger = SGER;
    static constexpr auto ref_ger = sger_;
    static constexpr auto trsv = nml_tri_solve_f;
    static constexpr auto ref_trsv = strsv_;
};

constexpr int kSizes[] = {0, 1, 5, 11, 33, 1000};
constexpr int kStrides[] = {1, 2, -1, -3};

template <class T>
std::vector<T> random_vector(std::size_t len, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<T> d(T(-1), T(1));
    std::vector<T> v(len);
    for (T& e : v) e = d(gen);
    return v;
}

std::size_t span(int n, int inc) { return n <= 0 ? 1 : 1 + static_cast<std::size_t>(n - 1) * std::abs(inc); }

template <class T>
T exact_norm(int n, const T* x, int incx)
{
    long double sum = 0;
    for (int k = 0; k < n; ++k) sum += static_cast<long double>(x[k * incx]) * x[k * incx];
    return static_cast<T>(std::sqrt(sum));
}

template <class T>
class KernelsVsBlas : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(KernelsVsBlas, Precisions);

TYPED_TEST(KernelsVsBlas, DotWithEveryStride)
{
    using T = TypeParam;
    using K = Kit<T>;
    const T eps = std::numeric_limits<T>::epsilon();
    unsigned seed = 1;
    for (int n : kSizes)
        for (int incx : {1, 2, -1, -3, 0})
            for (int incy : kStrides) {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " incx=" << incx << " incy=" << incy);
                const auto x = random_vector<T>(span(n, incx), seed++);
                const auto y = random_vector<T>(span(n, incy), seed++);
                const T ref = K::ref_dot(&n, x.data(), &incx, y.data(), &incy);
                // Every term is at most 1 in size, so sum|terms| <= n.
                const T bound = 2 * static_cast<T>(n) * static_cast<T>(n) * eps;
                EXPECT_NEAR(K::dot(n, x.data(), incx, y.data(), incy), ref, bound);
            }
}

TYPED_TEST(KernelsVsBlas, NormIndexCopyScaleRotate)
{
    using T = TypeParam;
    using K = Kit<T>;
    const T eps = std::numeric_limits<T>::epsilon();
    unsigned seed = 100;
    for (int n : kSizes)
        for (int incx : kStrides)
            for (int incy : kStrides) {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " incx=" << incx << " incy=" << incy);
                const auto x = random_vector<T>(span(n, incx), seed++);
                const auto y = random_vector<T>(span(n, incy), seed++);
                if (incx > 0) {
                    // The reference sums the squares one by one, ours in eight
                    // lanes: the two differ by the rounding of a reordered sum
                    // of n squares, while ours stays within a few units of the
                    // exact norm (squares summed in long double).
                    const T norm = K::norm2(n, x.data(), incx);
                    const T exact = exact_norm(n, x.data(), incx);
                    EXPECT_NEAR(norm, exact, 4 * eps * exact);
                    EXPECT_NEAR(norm, K::ref_nrm2(&n, x.data(), &incx), static_cast<T>(n + 2) * eps * exact);
                    EXPECT_EQ(K::amax(n, x.data(), incx), K::ref_amax(&n, x.data(), &incx));
                }

                auto ours = y;
                auto ref = y;
                K::copy(n, x.data(), incx, ours.data(), incy);
                K::ref_copy(&n, x.data(), &incx, ref.data(), &incy);
                EXPECT_EQ(ours, ref);

                if (incx > 0 && incy > 0) {
                    const T a = T(0.75);
                    ours = y;
                    ref = y;
                    K::scale_to(n, a, x.data(), incx, ours.data(), incy);
                    K::ref_copy(&n, x.data(), &incx, ref.data(), &incy);
                    K::ref_scal(&n, &a, ref.data(), &incy);
                    EXPECT_EQ(ours, ref);
                }

                const T c = T(0.6);
                const T s = T(0.8);
                auto ox = x, oy = y, rx = x, ry = y;
                K::rotate(n, ox.data(), incx, oy.data(), incy, c, s);
                K::ref_rot(&n, rx.data(), &incx, ry.data(), &incy, &c, &s);
                EXPECT_EQ(ox, rx);
                EXPECT_EQ(oy, ry);
            }
}

// The index search runs in vector lanes: ties between lanes, ties inside
// one lane and NaNs anywhere must give the reference's first strict maximum.
TYPED_TEST(KernelsVsBlas, IndexOfLargestWithTiesAndNaNs)
{
    using T = TypeParam;
    using K = Kit<T>;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    // {position, value} pairs planted into a vector of small values.
    const std::vector<std::vector<std::pair<int, T>>> plants = {
        {{30, 5}, {3, 5}},  {{3, 5}, {30, -5}}, {{17, 5}, {25, 5}, {9, -5}}, {{0, nan}, {12, 9}},
        {{5, nan}, {6, 2}}, {{0, 3}, {40, 3}},  {{35, 7}, {36, nan}, {2, -7}}, {{999, 4}, {998, -4}},
    };
    for (int n : {9, 20, 41, 1000})
        for (int inc : {1, 3})
            for (const auto& plant : plants) {
                auto x = random_vector<T>(span(n, inc), 500);
                for (T& v : x) v = v / 4;
                for (const auto& [at, value] : plant)
                    if (at < n) x[static_cast<std::size_t>(at) * inc] = value;
                SCOPED_TRACE(::testing::Message() << "n=" << n << " inc=" << inc << " first plant at " << plant[0].first);
                EXPECT_EQ(K::amax(n, x.data(), inc), K::ref_amax(&n, x.data(), &inc));
            }
}

// The one-pass norm hands over to the scaled one where squares overflow or
// underflow; NaN and infinity come through.
TYPED_TEST(KernelsVsBlas, NormOfExtremeMagnitudes)
{
    using T = TypeParam;
    using K = Kit<T>;
    const T eps = std::numeric_limits<T>::epsilon();
    const T maxv = std::numeric_limits<T>::max();
    const T minv = std::numeric_limits<T>::min();
    for (int n : {9, 100, 1000})
        for (T factor : {T(1), maxv / static_cast<T>(4 * n), minv * 8, std::sqrt(maxv), std::sqrt(minv)}) {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " factor=" << factor);
            auto x = random_vector<T>(static_cast<std::size_t>(n), 600);
            for (T& v : x) v = v * factor;
            const int one = 1;
            const T ref = K::ref_nrm2(&n, x.data(), &one);
            EXPECT_NEAR(K::norm2(n, x.data(), 1), ref, static_cast<T>(n + 2) * eps * ref);
            x[static_cast<std::size_t>(n / 2)] = std::numeric_limits<T>::infinity();
            EXPECT_EQ(K::norm2(n, x.data(), 1), std::numeric_limits<T>::infinity());
            x[static_cast<std::size_t>(n / 3)] = std::numeric_limits<T>::quiet_NaN();
            EXPECT_TRUE(std::isnan(K::norm2(n, x.data(), 1)));
        }
}

TYPED_TEST(KernelsVsBlas, GivensConstruction)
{
    using T = TypeParam;
    using K = Kit<T>;
    const T values[][2] = {{3, 4}, {4, 3}, {-3, 4}, {3, -4}, {0, 0}, {0, 2}, {2, 0}, {1, 1}, {-1e-3f, 5}, {7, -1e-4f}};
    for (const auto& v : values) {
        SCOPED_TRACE(::testing::Message() << v[0] << ", " << v[1]);
        T a = v[0], b = v[1], c = 0, s = 0;
        T ra = v[0], rb = v[1], rc = 0, rs = 0;
        K::givens(&a, &b, &c, &s);
        K::ref_rotg(&ra, &rb, &rc, &rs);
        const T tol = 4 * std::numeric_limits<T>::epsilon();
        EXPECT_NEAR(a, ra, tol * std::fabs(ra));
        EXPECT_NEAR(b, rb, tol * std::fabs(rb));
        EXPECT_NEAR(c, rc, tol);
        EXPECT_NEAR(s, rs, tol);
    }
}

TYPED_TEST(KernelsVsBlas, GemvBothOperations)
{
    using T = TypeParam;
    using K = Kit<T>;
    const T eps = std::numeric_limits<T>::epsilon();
    unsigned seed = 200;
    const int shapes[][2] = {{0, 3}, {3, 0}, {1, 1}, {7, 5}, {5, 7}, {64, 33}};
    const T scalars[][2] = {{1, 0}, {T(0.5), 1}, {-2, T(0.25)}, {0, T(0.5)}, {0, 1}};
    for (const auto& sh : shapes)
        for (const char* trans : {"N", "t", "C"})
            for (int incx : kStrides)
                for (int incy : {1, -2})
                    for (const auto& ab : scalars) {
                        int m = sh[0], n = sh[1], lda = std::max(1, m + 2);
                        const bool plain = trans[0] == 'N';
                        const int lx = plain ? n : m, ly = plain ? m : n;
                        SCOPED_TRACE(::testing::Message() << m << "x" << n << " " << trans << " incx=" << incx
                                                          << " incy=" << incy << " alpha=" << ab[0] << " beta=" << ab[1]);
                        const auto a = random_vector<T>(static_cast<std::size_t>(lda) * std::max(n, 1), seed++);
                        const auto x = random_vector<T>(span(lx, incx), seed++);
                        const auto y = random_vector<T>(span(ly, incy), seed++);
                        auto ours = y, ref = y;
                        K::gemv(trans, 1, &m, &n, &ab[0], a.data(), &lda, x.data(), &incx, &ab[1], ours.data(), &incy);
                        K::ref_gemv(trans, &m, &n, &ab[0], a.data(), &lda, x.data(), &incx, &ab[1], ref.data(), &incy, 1);
                        const int terms = plain ? n : m;
                        for (std::size_t k = 0; k < ours.size(); ++k)
                            EXPECT_NEAR(ours[k], ref[k], 4 * static_cast<T>(terms + 2) * eps) << k;
                    }
}

TYPED_TEST(KernelsVsBlas, GerRankOneUpdate)
{
    using T = TypeParam;
    using K = Kit<T>;
    unsigned seed = 300;
    const int shapes[][2] = {{0, 3}, {3, 0}, {1, 1}, {7, 5}, {40, 9}};
    for (const auto& sh : shapes)
        for (int incx : kStrides)
            for (int incy : kStrides)
                for (T alpha : {T(0), T(1.5)}) {
                    const int m = sh[0], n = sh[1], lda = m + 1;
                    SCOPED_TRACE(::testing::Message() << m << "x" << n << " incx=" << incx << " incy=" << incy);
                    const auto x = random_vector<T>(span(m, incx), seed++);
                    const auto y = random_vector<T>(span(n, incy), seed++);
                    const auto a = random_vector<T>(static_cast<std::size_t>(lda) * std::max(n, 1), seed++);
                    auto ours = a, ref = a;
                    K::ger(m, n, alpha, x.data(), incx, y.data(), incy, ours.data(), lda);
                    K::ref_ger(&m, &n, &alpha, x.data(), &incx, y.data(), &incy, ref.data(), &lda);
                    EXPECT_EQ(ours, ref);
                }
}

TYPED_TEST(KernelsVsBlas, TriangularSolveEveryForm)
{
    using T = TypeParam;
    using K = Kit<T>;
    const T eps = std::numeric_limits<T>::epsilon();
    unsigned seed = 400;
    for (int n : {0, 1, 4, 17})
        for (const char* uplo : {"U", "l"})
            for (const char* trans : {"N", "T", "c"})
                for (const char* diag : {"N", "u"})
                    for (int incx : kStrides) {
                        SCOPED_TRACE(::testing::Message() << "n=" << n << " " << uplo << trans << diag << " incx=" << incx);
                        const int lda = n + 3;
                        auto a = random_vector<T>(static_cast<std::size_t>(lda) * std::max(n, 1), seed++);
                        // A dominant diagonal keeps the solve well conditioned.
                        for (int i = 0; i < n; ++i) a[i + i * lda] = static_cast<T>(n + 1);
                        const auto x = random_vector<T>(span(n, incx), seed++);
                        auto ours = x, ref = x;
                        K::trsv(uplo, trans, diag, n, a.data(), lda, ours.data(), incx);
                        K::ref_trsv(uplo, trans, diag, &n, a.data(), &lda, ref.data(), &incx, 1, 1, 1);
                        // A unit diagonal with these entries can grow like 2^n.
                        const T scale = diag[0] == 'N' ? T(1) : std::ldexp(T(1), n);
                        for (std::size_t k = 0; k < ours.size(); ++k)
                            EXPECT_NEAR(ours[k], ref[k], 8 * static_cast<T>(n + 1) * eps * scale) << k;
                    }
}

}  // namespace
