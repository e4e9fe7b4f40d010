// The two double-shift QR iterations: one for eigenvalues only, one that
// also accumulates the transformations and solves the quasi-triangular
// Schur form for the eigenvectors.
#include "numlib/linalg/hessenberg_qr.h"

#include "numlib/core/kernels.h"
#include "numlib/linalg/column_matrix.h"
#include "numlib/core/nml_error.h"

#include <algorithm>
#include <cmath>

namespace nml::detail {
namespace {

template <class T>
using Matrix = ColumnMatrix<T>;

template <class T>
T hessenberg_norm(const Matrix<T>& h, int n)
{
    T norm = 0;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= std::min(j + 1, n); ++i) norm = norm + std::fabs(h(i, j));
    return norm;
}

template <class T>
T safe_minimum()
{
    const T tiny = machine<T>(1);
    const T huge = machine<T>(2);
    return tiny * huge < T(1) ? T(1) / huge : tiny;
}

// Reflection from (p, q, r) scaled by sc: v and the ratios u2, u3.
template <class T>
struct Reflector {
    T v1, v2, v3, u2, u3, sigma;
};

template <class T>
Reflector<T> make_reflector(T p, T q, T r)
{
    T s = std::sqrt(p * p + q * q + r * r);
    if (p < 0) s = -s;
    const T pp = p + s;
    return {pp / s, q / s, r / s, q / pp, r / pp, s};
}

// Rows k..k+2 over columns c0..c1, then columns k..k+2 over rows r0..r1.
template <class T>
void apply_reflector(const Matrix<T>& h, const Reflector<T>& f, int k, int c0, int c1, int r0, int r1)
{
    for (int j = c0; j <= c1; ++j) {
        const T t = h(k, j) + f.u2 * h(k + 1, j) + f.u3 * h(k + 2, j);
        h(k, j) -= t * f.v1;
        h(k + 1, j) -= t * f.v2;
        h(k + 2, j) -= t * f.v3;
    }
    for (int i = r0; i <= r1; ++i) {
        const T t = h(i, k) + f.u2 * h(i, k + 1) + f.u3 * h(i, k + 2);
        h(i, k) -= t * f.v1;
        h(i, k + 1) -= t * f.v2;
        h(i, k + 2) -= t * f.v3;
    }
}

// The eigenvalues x + (the zeros of z^2 - 2p z - w) of the trailing 2 x 2
// block at en-1, en; zz_out receives the larger real offset.
template <class T>
void two_by_two(T x, T p, T w, T* wr, T* wi, int en, T* zz_out)
{
    const T q = p * p + w;
    T zz = std::sqrt(std::fabs(q));
    if (q < 0 || std::isnan(q)) {
        wr[en - 2] = wr[en - 1] = x + p;
        wi[en - 2] = zz;
        wi[en - 1] = -zz;
    } else {
        zz = p >= 0 ? p + zz : p - zz;
        wr[en - 2] = x + zz;
        wr[en - 1] = zz != 0 ? x - w / zz : wr[en - 2];
        wi[en - 2] = wi[en - 1] = 0;
    }
    *zz_out = zz;
}

template <class T>
void e5lrg_body(int ld, int nn, T* hp, T* wr, T* wi, int sweep_factor)
{
    const Matrix<T> h{hp, ld};
    const T norm = hessenberg_norm(h, nn);
    int en = nn;
    int total = 0;
    int its = 0;
    for (;;) {
        if (en == 0) return;
        if (en == 1) {
            wr[0] = h(1, 1);
            wi[0] = 0;
            return;
        }
        if (total > sweep_factor * nn) {
            nml_err_param_int(1, sweep_factor * nn);
            nml_err_post(NML_WARNING, 2009);
            return;
        }
        int l0 = 1;
        for (int l = en; l >= 2; --l) {
            T s = std::fabs(h(l - 1, l - 1)) + std::fabs(h(l, l));
            if (s == 0) s = norm;
            if (s + h(l, l - 1) == s) {
                h(l, l - 1) = 0;
                l0 = l;
                break;
            }
        }
        if (l0 == en) {
            wr[en - 1] = h(en, en);
            wi[en - 1] = 0;
            en -= 1;
            its = 0;
            continue;
        }
        if (l0 == en - 1) {
            T zz;
            two_by_two(h(en, en), (h(en - 1, en - 1) - h(en, en)) / 2, h(en, en - 1) * h(en - 1, en), wr, wi, en, &zz);
            en -= 2;
            its = 0;
            continue;
        }
        auto shift = [&](int m, T& p, T& q, T& r) {
            p = ((h(en - 1, en - 1) - h(m, m)) * (h(en, en) - h(m, m)) - h(en, en - 1) * h(en - 1, en)) /
                    h(m + 1, m) +
                h(m, m + 1);
            q = h(m, m) + h(m + 1, m + 1) - h(en - 1, en - 1) - h(en, en);
            r = h(m + 2, m + 1);
        };
        T p, q, r;
        int l = l0;
        if (its > 6) {
            for (int m = en - 2; m >= l0 + 1; --m) {
                shift(m, p, q, r);
                T tst1 = (std::fabs(h(m - 1, m - 1)) + std::fabs(h(m, m)) + std::fabs(h(m + 1, m + 1))) * p;
                if (tst1 == 0) tst1 = norm;
                const T tst2 = std::fabs(h(m, m - 1)) * (std::fabs(q) + std::fabs(r));
                if (tst1 + tst2 == tst1) {
                    l = m;
                    break;
                }
            }
        }
        shift(l, p, q, r);
        if (its != 0 && its % 10 == 0) {
            const T s = std::fabs(h(en, en - 1)) + std::fabs(h(en - 1, en - 2));
            const T t = T(1.5) * s;
            p = ((h(l, l) - t) * h(l, l) + s * s) / h(l + 1, l) + h(l, l + 1);
            q = h(l, l) + h(l + 1, l + 1) - t;
        }
        T sc = std::max({std::fabs(p), std::fabs(q), std::fabs(r)});
        if (sc != 0) {
            const Reflector<T> f = make_reflector(p / sc, q / sc, r / sc);
            if (l != l0) h(l, l - 1) = h(l, l - 1) * (1 - f.v1);
            apply_reflector(h, f, l, l, en, l0, std::min(l + 3, en));
        }
        for (int k = l; k <= en - 3 && en - l > 2; ++k) {
            const T a1 = h(k + 1, k), a2 = h(k + 2, k), a3 = h(k + 3, k);
            if (std::max(std::fabs(a2), std::fabs(a3)) < std::fabs(a1)) {
                const T g2 = a2 / a1, g3 = a3 / a1;
                for (int j = k + 1; j <= en; ++j) {
                    h(k + 2, j) -= g2 * h(k + 1, j);
                    h(k + 3, j) -= g3 * h(k + 1, j);
                }
                h(k + 2, k) = h(k + 3, k) = 0;
                for (int i = l0; i <= std::min(k + 4, en); ++i) h(i, k + 1) += g2 * h(i, k + 2) + g3 * h(i, k + 3);
            } else {
                sc = std::max({std::fabs(a1), std::fabs(a2), std::fabs(a3)});
                if (sc == 0) continue;
                const Reflector<T> f = make_reflector(a1 / sc, a2 / sc, a3 / sc);
                apply_reflector(h, f, k + 1, k + 1, en, l0, std::min(k + 4, en));
                h(k + 1, k) = -f.sigma * sc;
                h(k + 2, k) = h(k + 3, k) = 0;
            }
        }
        p = h(en - 1, en - 2);
        q = h(en, en - 2);
        if (q != 0) {
            sc = std::fabs(p) + std::fabs(q);
            p = p / sc;
            q = q / sc;
            T s = std::sqrt(p * p + q * q);
            if (p < 0) s = -s;
            p = p + s;
            const T v1 = p / s, v2 = q / s, u2 = q / p;
            for (int j = en - 1; j <= en; ++j) {
                const T t = h(en - 1, j) + u2 * h(en, j);
                h(en - 1, j) -= t * v1;
                h(en, j) -= t * v2;
            }
            h(en - 1, en - 2) = -s * sc;
            h(en, en - 2) = 0;
            for (int i = l0; i <= en; ++i) {
                const T t = h(i, en - 1) + u2 * h(i, en);
                h(i, en - 1) -= t * v1;
                h(i, en) -= t * v2;
            }
        }
        its += 1;
        total += 1;
    }
}

// A reflection of the vector iteration whose work on z, and on the columns
// of h right of the active block (past en), is still to be done.
template <class T>
struct PendingReflection {
    int k;
    int en;
    bool three;
    T x, y, zz, q, r;
};

// Those reflections in the order made. Neither z nor the columns past en
// feed the iteration, so their updates can wait and then run for many
// reflections in one pass: z a block of rows at a time, the columns of h one
// column at a time; every element still gets the same operations in the
// same order. The queue lives on the stack of the solve, which the sweeps
// find through a per-thread pointer set at its start.
template <class T>
struct PendingReflections {
    static constexpr int kMax = 1024;
    int count;
    PendingReflection<T> r[kMax];
};

template <class T>
PendingReflections<T>*& current_queue()
{
    thread_local PendingReflections<T>* queue = nullptr;
    return queue;
}

template <class T>
PendingReflections<T>& pending()
{
    return *current_queue<T>();
}

template <class T>
NML_HOT_CLONES void flush_pending(const Matrix<T>& h, const Matrix<T>& z, int n, int low, int igh)
{
    PendingReflections<T>& queue = pending<T>();
    const int count = queue.count;
    if (count == 0) return;
    constexpr int kRows = 128;
    for (int i0 = low; i0 <= igh; i0 += kRows) {
        const int rows = std::min(kRows, igh - i0 + 1);
        for (int t = 0; t < count; ++t) {
            const PendingReflection<T>& f = queue.r[t];
            T* __restrict const z0 = &z(i0, f.k);
            T* __restrict const z1 = &z(i0, f.k + 1);
            if (f.three) {
                T* __restrict const z2 = &z(i0, f.k + 2);
                for (int i = 0; i < rows; ++i) {
                    const T g = f.x * z0[i] + f.y * z1[i] + f.zz * z2[i];
                    z0[i] -= g;
                    z1[i] -= g * f.q;
                    z2[i] -= g * f.r;
                }
            } else {
                for (int i = 0; i < rows; ++i) {
                    const T g = f.x * z0[i] + f.y * z1[i];
                    z0[i] -= g;
                    z1[i] -= g * f.q;
                }
            }
        }
    }
    // The active block only shrinks, so the reflections that reach column j
    // (those made while en < j) are the last ones made; columns between two
    // such en take the same ones, eight columns side by side so that their
    // independent chains overlap.
    constexpr int kCols = 8;
    int first = count;
    for (int j0 = queue.r[count - 1].en + 1; j0 <= n;) {
        while (first > 0 && queue.r[first - 1].en < j0) --first;
        const int limit = first > 0 ? std::min(n, queue.r[first - 1].en) : n;
        for (; j0 <= limit; j0 += kCols) {
            const int cols = std::min(kCols, limit - j0 + 1);
            T* col[kCols];
            for (int c = 0; c < kCols; ++c) col[c] = &h(1, j0 + std::min(c, cols - 1));
            for (int t = first; t < count; ++t) {
                const PendingReflection<T>& f = queue.r[t];
                const Index k = f.k - 1;
                if (f.three) {
                    for (int c = 0; c < cols; ++c) {
                        T* const e = col[c] + k;
                        const T g = e[0] + f.q * e[1] + f.r * e[2];
                        e[0] -= g * f.x;
                        e[1] -= g * f.y;
                        e[2] -= g * f.zz;
                    }
                } else {
                    for (int c = 0; c < cols; ++c) {
                        T* const e = col[c] + k;
                        const T g = e[0] + f.q * e[1];
                        e[0] -= g * f.x;
                        e[1] -= g * f.y;
                    }
                }
            }
        }
        j0 = limit + 1;
    }
    queue.count = 0;
}

// One double-shift sweep of the vector iteration from row m (p, q, r the
// shift vector at m), applied to h over columns up to n and to z.
template <class T>
NML_HOT_CLONES void sweep(const Matrix<T>& h, const Matrix<T>& z, int n, int low, int igh, int l, int m, int en, T p, T q, T r,
           T tiny)
{
    PendingReflections<T>& queue = pending<T>();
    for (int k = m; k <= en - 1; ++k) {
        const bool three = k != en - 1;
        T s;
        if (k == m) {
            s = std::sqrt(p * p + q * q + r * r);
            if (p < 0) s = -s;
            if (!(std::fabs(s) > tiny)) continue;
            if (l != m) h(k, k - 1) = -h(k, k - 1);
        } else {
            p = h(k, k - 1);
            q = h(k + 1, k - 1);
            r = three ? h(k + 2, k - 1) : T(0);
            const T sc = std::fabs(p) + std::fabs(q) + std::fabs(r);
            if (!(sc > tiny)) continue;
            const T inv = 1 / sc;
            p = p * inv;
            q = q * inv;
            r = r * inv;
            s = std::sqrt(p * p + q * q + r * r);
            if (p < 0) s = -s;
            h(k, k - 1) = -s * sc;
        }
        p = p + s;
        const T x = p / s, y = q / s, zz = r / s;
        q = q / p;
        r = r / p;
        // Columns past en and z: queued (flush_pending).
        if (queue.count == PendingReflections<T>::kMax) flush_pending(h, z, n, low, igh);
        queue.r[queue.count++] = {k, en, three, x, y, zz, q, r};
        if (three) {
            for (int j = k; j <= en; ++j) {
                const T g = h(k, j) + q * h(k + 1, j) + r * h(k + 2, j);
                h(k, j) -= g * x;
                h(k + 1, j) -= g * y;
                h(k + 2, j) -= g * zz;
            }
            for (int i = 1; i <= std::min(en, k + 3); ++i) {
                const T g = x * h(i, k) + y * h(i, k + 1) + zz * h(i, k + 2);
                h(i, k) -= g;
                h(i, k + 1) -= g * q;
                h(i, k + 2) -= g * r;
            }
        } else {
            for (int j = k; j <= en; ++j) {
                const T g = h(k, j) + q * h(k + 1, j);
                h(k, j) -= g * x;
                h(k + 1, j) -= g * y;
            }
            for (int i = 1; i <= std::min(en, k + 3); ++i) {
                const T g = x * h(i, k) + y * h(i, k + 1);
                h(i, k) -= g;
                h(i, k + 1) -= g * q;
            }
        }
    }
}

// Finds every eigenvalue of rows low..igh; false after FATAL 2009.
template <class T>
bool find_eigenvalues(const Matrix<T>& h, const Matrix<T>& z, int n, int low, int igh, T* wr, T* wi, T norm,
                      int budget_limit)
{
    const T tiny = safe_minimum<T>();
    const T eps = machine<T>(4);
    int en = igh;
    T t = 0;
    while (en >= low) {
        int budget = budget_limit;
        int its = 1;
        for (;;) {
            int l = low;
            for (int ll = en; ll >= low + 1; --ll) {
                T s = std::fabs(h(ll - 1, ll - 1)) + std::fabs(h(ll, ll));
                if (budget == 0 || s == 0) s = norm;
                if (std::fabs(h(ll, ll - 1)) <= eps * s) {
                    l = ll;
                    break;
                }
            }
            T x = h(en, en);
            if (l == en) {
                h(en, en) = x + t;
                wr[en - 1] = h(en, en);
                wi[en - 1] = 0;
                en -= 1;
                break;
            }
            T y = h(en - 1, en - 1);
            T w = h(en, en - 1) * h(en - 1, en);
            if (l == en - 1) {
                const T half = (y - x) / 2;
                h(en, en) = x + t;
                h(en - 1, en - 1) = y + t;
                T zz;
                two_by_two(h(en, en), half, w, wr, wi, en, &zz);
                if (wi[en - 1] == 0) {
                    const T g = h(en, en - 1);
                    const T s = std::fabs(g) + std::fabs(zz);
                    T p = g / s, q = zz / s;
                    const T r = std::sqrt(p * p + q * q);
                    p = p / r;
                    q = q / r;
                    const int na = en - 1;
                    flush_pending(h, z, n, low, igh);
                    for (int j = na; j <= n; ++j) {
                        const T a = h(na, j);
                        h(na, j) = q * a + p * h(en, j);
                        h(en, j) = q * h(en, j) - p * a;
                    }
                    for (int i = 1; i <= en; ++i) {
                        const T a = h(i, na);
                        h(i, na) = q * a + p * h(i, en);
                        h(i, en) = q * h(i, en) - p * a;
                    }
                    for (int i = low; i <= igh; ++i) {
                        const T a = z(i, na);
                        z(i, na) = q * a + p * z(i, en);
                        z(i, en) = q * z(i, en) - p * a;
                    }
                }
                en -= 2;
                break;
            }
            if (budget == 0) {
                nml_err_param_int(1, budget_limit);
                nml_err_post(NML_FATAL, 2009);
                return false;
            }
            if (its % 10 == 0) {
                t = t + x;
                for (int i = low; i <= en; ++i) h(i, i) -= x;
                const T s = std::fabs(h(en, en - 1)) + std::fabs(h(en - 1, en - 2));
                x = y = T(0.75) * s;
                w = T(-0.4375) * s * s;
            }
            its += 1;
            budget -= 1;
            int m = en - 2;
            T p = 0, q = 0, r = 0;
            for (;; --m) {
                const T zz = h(m, m);
                r = x - zz;
                const T s = y - zz;
                p = r * s - w;
                q = h(m + 1, m + 1) - zz - r - s;
                r = h(m + 2, m + 1);
                const T sub = h(m + 1, m);
                if (std::fabs(sub) <= 1) {
                    p = p + h(m, m + 1) * sub;
                    q = q * sub;
                    r = r * sub;
                } else {
                    p = p / sub + h(m, m + 1);
                }
                if (m == l) break;
                const T tst1 = std::fabs(p) * (std::fabs(h(m - 1, m - 1)) + std::fabs(zz) + std::fabs(h(m + 1, m + 1)));
                const T tst2 = std::fabs(h(m, m - 1)) * (std::fabs(q) + std::fabs(r));
                const T sc = std::fabs(p) + std::fabs(q) + std::fabs(r);
                if (tst2 <= eps * tst1 && sc > tiny) {
                    p = p / sc;
                    q = q / sc;
                    r = r / sc;
                    break;
                }
            }
            h(m + 2, m) = 0;
            for (int i = m + 3; i <= en; ++i) {
                h(i, i - 2) = 0;
                h(i, i - 3) = 0;
            }
            sweep(h, z, n, low, igh, l, m, en, p, q, r, tiny);
        }
    }
    return true;
}

// Rescales rows i..en of the given columns when their largest entry t
// would overflow in t + 1/t.
template <class T>
void guard_growth(const Matrix<T>& h, int i, int en, int first_col, T t, T tiny)
{
    if (!(t > tiny) || t + 1 / t > t) return;
    const T inv = 1 / t;
    for (int c = first_col; c <= en; ++c)
        for (int j = i; j <= en; ++j) h(j, c) = h(j, c) * inv;
}

// Solves the quasi-triangular h for its eigenvectors (in place).
template <class T>
void back_substitute(const Matrix<T>& h, int n, const T* wr, const T* wi, T norm)
{
    const T tiny = safe_minimum<T>();
    for (int en = n; en >= 1; --en) {
        const T p = wr[en - 1];
        const T q = wi[en - 1];
        if (q == 0) {
            int m = en;
            h(en, en) = 1;
            T zz = 0, s = 0;
            for (int i = en - 1; i >= 1; --i) {
                const T w = h(i, i) - p;
                T r = 0;
                for (int j = m; j <= en; ++j) r = r + h(i, j) * h(j, en);
                if (wi[i - 1] < 0) {
                    zz = w;
                    s = r;
                    continue;
                }
                m = i;
                if (wi[i - 1] == 0) {
                    T t = w;
                    if (t == 0) {
                        t = norm;
                        do t = T(0.01) * t;
                        while (norm + t > norm);
                    }
                    h(i, en) = -r / t;
                } else {
                    const T x = h(i, i + 1);
                    const T y = h(i + 1, i);
                    const T d = (wr[i - 1] - p) * (wr[i - 1] - p) + wi[i - 1] * wi[i - 1];
                    const T t = (x * s - zz * r) / d;
                    h(i, en) = t;
                    h(i + 1, en) = std::fabs(x) > std::fabs(zz) ? (-r - w * t) / x : (-s - y * t) / zz;
                }
                guard_growth(h, i, en, en, std::fabs(h(i, en)), tiny);
            }
        } else if (q < 0) {
            int m = en - 1;
            const int na = en - 1;
            if (std::fabs(h(en, na)) > std::fabs(h(na, en))) {
                h(na, na) = q / h(en, na);
                h(na, en) = -(h(en, en) - p) / h(en, na);
            } else {
                cplx_div_parts<T>(0, -h(na, en), h(na, na) - p, q, &h(na, na), &h(na, en));
            }
            h(en, na) = 0;
            h(en, en) = 1;
            T zz = 0, r = 0, s = 0;
            for (int i = en - 2; i >= 1; --i) {
                const T w = h(i, i) - p;
                T ra = 0, sa = 0;
                for (int j = m; j <= en; ++j) {
                    ra = ra + h(i, j) * h(j, na);
                    sa = sa + h(i, j) * h(j, en);
                }
                if (wi[i - 1] < 0) {
                    zz = w;
                    r = ra;
                    s = sa;
                    continue;
                }
                m = i;
                if (wi[i - 1] == 0) {
                    cplx_div_parts<T>(-ra, -sa, w, q, &h(i, na), &h(i, en));
                } else {
                    const T x = h(i, i + 1);
                    const T y = h(i + 1, i);
                    T vr = (wr[i - 1] - p) * (wr[i - 1] - p) + wi[i - 1] * wi[i - 1] - q * q;
                    const T vi = (wr[i - 1] - p) * 2 * q;
                    if (vr == 0 && vi == 0) {
                        const T tst1 = norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(zz));
                        vr = tst1;
                        do vr = T(0.01) * vr;
                        while (tst1 + vr > tst1);
                    }
                    cplx_div_parts<T>(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra, vr, vi, &h(i, na),
                                      &h(i, en));
                    if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
                        h(i + 1, na) = (-ra - w * h(i, na) + q * h(i, en)) / x;
                        h(i + 1, en) = (-sa - w * h(i, en) - q * h(i, na)) / x;
                    } else {
                        cplx_div_parts<T>(-r - y * h(i, na), -s - y * h(i, en), zz, q, &h(i + 1, na), &h(i + 1, en));
                    }
                }
                guard_growth(h, i, en, na, std::max(std::fabs(h(i, na)), std::fabs(h(i, en))), tiny);
            }
        }
    }
}

// z(:, j) := z(:, low..min(j, igh)) * h(low..min(j, igh), j), from the
// last column, whose predecessors are still unchanged. Four terms per pass
// over the column, added in the same order as one at a time.
template <class T>
NML_HOT_CLONES void vectors_from_schur(const Matrix<T>& h, const Matrix<T>& z, int n, int low, int igh)
{
    const Index rows = igh - low + 1;
    for (int j = n; j >= low; --j) {
        T* __restrict col = &z(low, j);
        const int last = std::min(j, igh);
        if (last == j) {
            const T d = h(j, j);
            for (Index i = 0; i < rows; ++i) col[i] = col[i] * d;
        } else {
            for (Index i = 0; i < rows; ++i) col[i] = 0;
        }
        const int k_end = std::min(last, j - 1);
        int k = low;
        for (; k + 3 <= k_end; k += 4) {
            const T c0 = h(k, j), c1 = h(k + 1, j), c2 = h(k + 2, j), c3 = h(k + 3, j);
            const T* __restrict z0 = &z(low, k);
            const T* __restrict z1 = &z(low, k + 1);
            const T* __restrict z2 = &z(low, k + 2);
            const T* __restrict z3 = &z(low, k + 3);
            for (Index i = 0; i < rows; ++i) col[i] = (((col[i] + z0[i] * c0) + z1[i] * c1) + z2[i] * c2) + z3[i] * c3;
        }
        for (; k <= k_end; ++k) {
            const T c = h(k, j);
            const T* __restrict zk = &z(low, k);
            for (Index i = 0; i < rows; ++i) col[i] = col[i] + zk[i] * c;
        }
    }
}

template <class T>
void e5crh_body(int n, int low, int igh, T* hp, int ld, T* wr, T* wi, T* zp, int budget)
{
    const Matrix<T> h{hp, ld};
    const Matrix<T> z{zp, ld};
    const T norm = hessenberg_norm(h, n);
    for (int i = 1; i <= n; ++i) {
        if (i >= low && i <= igh) continue;
        wr[i - 1] = h(i, i);
        wi[i - 1] = 0;
    }
    PendingReflections<T> queue;
    queue.count = 0;
    current_queue<T>() = &queue;
    const bool found = find_eigenvalues(h, z, n, low, igh, wr, wi, norm, budget);
    flush_pending(h, z, n, low, igh);
    if (!found) return;
    if (norm == 0) return;
    back_substitute(h, n, wr, wi, norm);
    for (int i = 1; i <= n; ++i) {
        if (i >= low && i <= igh) continue;
        for (int j = i; j <= n; ++j) z(i, j) = h(i, j);
    }
    vectors_from_schur(h, z, n, low, igh);
}

}  // namespace

template <class T>
void cplx_div_parts(T ar, T ai, T br, T bi, T* cr, T* ci)
{
    const T s = std::fabs(br) + std::fabs(bi);
    const T ars = ar / s, ais = ai / s, brs = br / s, bis = bi / s;
    const T d = brs * brs + bis * bis;
    *cr = (ars * brs + ais * bis) / d;
    *ci = (ais * brs - ars * bis) / d;
}

template <class T>
void e5lrg(int ld, int nn, T* h, T* wr, T* wi, int sweep_factor)
{
    nml_err_push_name("E5LRG ");
    e5lrg_body(ld, nn, h, wr, wi, sweep_factor);
    nml_err_pop_name("E5LRG ");
}

template <class T>
void e5crh(int n, int low, int igh, T* h, int ld, T* wr, T* wi, T* z, int budget)
{
    nml_err_push_name("nml_e5crh ");
    e5crh_body(n, low, igh, h, ld, wr, wi, z, budget);
    nml_err_pop_name("nml_e5crh ");
}

template void e5lrg<float>(int, int, float*, float*, float*, int);
template void e5lrg<double>(int, int, double*, double*, double*, int);
template void e5crh<float>(int, int, int, float*, int, float*, float*, float*, int);
template void e5crh<double>(int, int, int, double*, int, double*, double*, double*, int);
template void cplx_div_parts<float>(float, float, float, float, float*, float*);
template void cplx_div_parts<double>(double, double, double, double, double*, double*);

}  // namespace nml::detail
