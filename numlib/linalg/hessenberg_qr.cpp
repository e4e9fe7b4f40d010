// The double-shift QR iteration by Householder reflections, for eigenvalues
// only (on the active block) or accumulating the transformations and
// solving the quasi-triangular Schur form for the eigenvectors.
#include "numlib/linalg/hessenberg_qr.h"

#include "numlib/core/kernels.h"
#include "numlib/linalg/column_matrix.h"
#include "numlib/linalg/lanes.h"
#include "numlib/core/nml_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// What one iteration updates: with vectors, all of h (columns up to n, rows
// from 1) and z; for eigenvalues only, just the active block l..en.
struct Reach {
    bool vectors;
    int n;
};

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

// The reflections of a sweep, from the left, on the columns right of a
// window of chunk reflections: those wait until the chunk is made and then
// run column block by column block.
template <class T>
struct RowChunk {
    static constexpr int kMax = 32;
    static constexpr int kRows = kMax + 2;
    int count;
    PendingReflection<T> r[kMax];
};

// Applies the chunk's reflections in order to kGroups * 8 columns from jb
// (the last of them repeated up to cols) through a copy laid out row by
// row, so that eight columns' updates are one vector operation and the
// groups' chains overlap; every element gets the same operations in the
// same order.
template <int kGroups, class T>
void reflect_row_block(const Matrix<T>& h, const RowChunk<T>& chunk, int top, int rows, int jb, int cols)
{
    constexpr int kLanes = 8;
    typedef T Lanes __attribute__((vector_size(kLanes * sizeof(T))));
    Lanes buf[RowChunk<T>::kRows][kGroups];
    Index offset[kGroups * kLanes];
    for (int c = 0; c < kGroups * kLanes; ++c) offset[c] = std::min(c, cols - 1) * h.ld;
    const T* const from = &h(top, jb);
    // Whole 8 x 8 blocks of full groups by shuffles, the rest lane by lane.
    const bool whole = cols == kGroups * kLanes;
    const int blocked = whole ? rows / kLanes * kLanes : 0;
    for (int i = 0; i < blocked; i += kLanes) {
        for (int u = 0; u < kGroups; ++u) {
            Lanes v[kLanes];
            for (int c = 0; c < kLanes; ++c) std::memcpy(&v[c], from + offset[u * kLanes + c] + i, sizeof(Lanes));
            transpose8(v);
            for (int r = 0; r < kLanes; ++r) buf[i + r][u] = v[r];
        }
    }
    for (int i = blocked; i < rows; ++i) {
        for (int u = 0; u < kGroups; ++u) {
            Lanes v;
            for (int c = 0; c < kLanes; ++c) v[c] = from[offset[u * kLanes + c] + i];
            buf[i][u] = v;
        }
    }
    for (int t = 0; t < chunk.count; ++t) {
        const PendingReflection<T>& f = chunk.r[t];
        Lanes(*const e)[kGroups] = buf + (f.k - top);
        if (f.three) {
            for (int u = 0; u < kGroups; ++u) {
                const Lanes g = e[0][u] + f.q * e[1][u] + f.r * e[2][u];
                e[0][u] -= g * f.x;
                e[1][u] -= g * f.y;
                e[2][u] -= g * f.zz;
            }
        } else {
            for (int u = 0; u < kGroups; ++u) {
                const Lanes g = e[0][u] + f.q * e[1][u];
                e[0][u] -= g * f.x;
                e[1][u] -= g * f.y;
            }
        }
    }
    T* const to = &h(top, jb);
    for (int i = 0; i < blocked; i += kLanes) {
        for (int u = 0; u < kGroups; ++u) {
            Lanes v[kLanes];
            for (int r = 0; r < kLanes; ++r) v[r] = buf[i + r][u];
            transpose8(v);
            for (int c = 0; c < kLanes; ++c) std::memcpy(to + offset[u * kLanes + c] + i, &v[c], sizeof(Lanes));
        }
    }
    for (int i = blocked; i < rows; ++i) {
        for (int u = 0; u < kGroups; ++u) {
            const Lanes v = buf[i][u];
            for (int c = 0; c < kLanes && u * kLanes + c < cols; ++c) to[offset[u * kLanes + c] + i] = v[c];
        }
    }
}

// The chunk's reflections on columns j0..j1 of h, from the left.
template <class T>
void reflect_rows(const Matrix<T>& h, const RowChunk<T>& chunk, int j0, int j1)
{
    if (chunk.count == 0 || j0 > j1) return;
    const int top = chunk.r[0].k;
    const PendingReflection<T>& last = chunk.r[chunk.count - 1];
    const int rows = last.k + (last.three ? 2 : 1) - top + 1;
    int jb = j0;
    for (; jb + 31 <= j1; jb += 32) reflect_row_block<4>(h, chunk, top, rows, jb, 32);
    for (; jb <= j1; jb += 8) reflect_row_block<1>(h, chunk, top, rows, jb, std::min(8, j1 - jb + 1));
}

// Whether the kRun reflections from f are three-row ones at consecutive k.
template <int kRun, class T>
bool consecutive_threes(const PendingReflection<T>* f)
{
    for (int u = 0; u < kRun; ++u)
        if (!f[u].three || f[u].k != f[0].k + u) return false;
    return true;
}

// Those kRun reflections on rows i0.. of z (or h), eight rows at a time
// through all of them, so that the shared columns stay in registers; each
// element gets the same operations in the same order.
template <int kRun, class T>
void reflect_run(const Matrix<T>& z, const PendingReflection<T>* f, int i0, int rows)
{
    using Lanes = typename Lanes8<T>::type;
    T* col[kRun + 2];
    for (int c = 0; c < kRun + 2; ++c) col[c] = &z(i0, f[0].k + c);
    int i = 0;
    for (; i + 8 <= rows; i += 8) {
        Lanes e[kRun + 2];
        for (int c = 0; c < kRun + 2; ++c) std::memcpy(&e[c], col[c] + i, sizeof(Lanes));
        for (int u = 0; u < kRun; ++u) {
            const Lanes g = f[u].x * e[u] + f[u].y * e[u + 1] + f[u].zz * e[u + 2];
            e[u] -= g;
            e[u + 1] -= g * f[u].q;
            e[u + 2] -= g * f[u].r;
        }
        for (int c = 0; c < kRun + 2; ++c) std::memcpy(col[c] + i, &e[c], sizeof(Lanes));
    }
    for (; i < rows; ++i) {
        T e[kRun + 2];
        for (int c = 0; c < kRun + 2; ++c) e[c] = col[c][i];
        for (int u = 0; u < kRun; ++u) {
            const T g = f[u].x * e[u] + f[u].y * e[u + 1] + f[u].zz * e[u + 2];
            e[u] -= g;
            e[u + 1] -= g * f[u].q;
            e[u + 2] -= g * f[u].r;
        }
        for (int c = 0; c < kRun + 2; ++c) col[c][i] = e[c];
    }
}

// count reflections from r, in order, from the right on rows first..last
// of m, a block of rows at a time.
template <class T>
void reflect_from_right(const Matrix<T>& m, const PendingReflection<T>* r, int count, int first, int last)
{
    constexpr int kRows = 128;
    for (int i0 = first; i0 <= last; i0 += kRows) {
        const int rows = std::min(kRows, last - i0 + 1);
        for (int t = 0; t < count; ++t) {
            const PendingReflection<T>& f = r[t];
            if (t + 3 < count && consecutive_threes<4>(r + t)) {
                reflect_run<4>(m, r + t, i0, rows);
                t += 3;
                continue;
            }
            T* __restrict const z0 = &m(i0, f.k);
            T* __restrict const z1 = &m(i0, f.k + 1);
            if (f.three) {
                T* __restrict const z2 = &m(i0, f.k + 2);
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
}

template <class T>
NML_HOT_CLONES void flush_pending(const Matrix<T>& h, const Matrix<T>& z, int n, int low, int igh)
{
    PendingReflections<T>& queue = pending<T>();
    const int count = queue.count;
    if (count == 0) return;
    reflect_from_right(z, queue.r, count, low, igh);
    // The columns past en, for runs of reflections of one sweep (they share
    // en, and their rows lie within a chunk's), in the order made.
    RowChunk<T> chunk;
    for (int t = 0; t < count;) {
        const PendingReflection<T>& first = queue.r[t];
        chunk.count = 0;
        for (; t < count && chunk.count < RowChunk<T>::kMax; ++t) {
            const PendingReflection<T>& f = queue.r[t];
            if (chunk.count > 0 && (f.en != first.en || f.k <= chunk.r[chunk.count - 1].k)) break;
            if (f.k >= first.k + RowChunk<T>::kMax) break;
            chunk.r[chunk.count++] = f;
        }
        reflect_rows(h, chunk, first.en + 1, n);
    }
    queue.count = 0;
}

// One double-shift sweep from row m (p, q, r the shift vector at m), by
// Householder reflections. With vectors, the work on z and on the columns
// right of the active block is queued (flush_pending); for eigenvalues only,
// just the active block l..en is updated.
template <class T>
NML_HOT_CLONES void sweep(const Matrix<T>& h, const Matrix<T>& z, Reach reach, int low, int igh, int l, int m, int en,
                          T p, T q, T r, T tiny)
{
    const int first_row = reach.vectors ? 1 : l;
    PendingReflections<T>* const queue = reach.vectors ? &pending<T>() : nullptr;
    // The reflections from the left reach at once only the columns up to
    // window, which the chunk's later steps read; those past it (up to en)
    // take the whole chunk at its end (reflect_rows). Each element still
    // gets its updates in the same order: no column from window + 1 on is
    // touched from the right within the chunk. Likewise the reflections from
    // the right reach the rows above the chunk's first step at its end.
    RowChunk<T> chunk;
    chunk.count = 0;
    int chunk_start = m;
    int chunk_end = m - 1;
    int window = en;
    for (int k = m; k <= en - 1; ++k) {
        if (k > chunk_end) {
            reflect_rows(h, chunk, window + 1, en);
            reflect_from_right(h, chunk.r, chunk.count, first_row, chunk_start - 1);
            chunk.count = 0;
            chunk_start = k;
            chunk_end = k + RowChunk<T>::kMax - 1;
            window = std::min(en, chunk_end + 2);
        }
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
        if (queue) {
            if (queue->count == PendingReflections<T>::kMax) flush_pending(h, z, reach.n, low, igh);
            queue->r[queue->count++] = {k, en, three, x, y, zz, q, r};
        }
        chunk.r[chunk.count++] = {k, en, three, x, y, zz, q, r};
        if (three) {
            for (int j = k; j <= window; ++j) {
                const T g = h(k, j) + q * h(k + 1, j) + r * h(k + 2, j);
                h(k, j) -= g * x;
                h(k + 1, j) -= g * y;
                h(k + 2, j) -= g * zz;
            }
            for (int i = chunk_start; i <= std::min(en, k + 3); ++i) {
                const T g = x * h(i, k) + y * h(i, k + 1) + zz * h(i, k + 2);
                h(i, k) -= g;
                h(i, k + 1) -= g * q;
                h(i, k + 2) -= g * r;
            }
        } else {
            for (int j = k; j <= window; ++j) {
                const T g = h(k, j) + q * h(k + 1, j);
                h(k, j) -= g * x;
                h(k + 1, j) -= g * y;
            }
            for (int i = chunk_start; i <= std::min(en, k + 3); ++i) {
                const T g = x * h(i, k) + y * h(i, k + 1);
                h(i, k) -= g;
                h(i, k + 1) -= g * q;
            }
        }
    }
    reflect_rows(h, chunk, window + 1, en);
    reflect_from_right(h, chunk.r, chunk.count, first_row, chunk_start - 1);
}

// The iteration limits: budget sweeps for one eigenvalue (FATAL 2009 when
// spent), or total sweeps in all (WARNING 2009 (total), 0: no limit).
struct Limits {
    int budget;
    int total;
};

// Finds every eigenvalue of rows low..igh; false after 2009.
template <class T>
bool find_eigenvalues(const Matrix<T>& h, const Matrix<T>& z, Reach reach, int low, int igh, T* wr, T* wi, T norm,
                      Limits limits)
{
    const int n = reach.n;
    const int budget_limit = limits.budget;
    int sweeps = 0;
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
                if (wi[en - 1] == 0 && reach.vectors) {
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
            if (limits.total > 0 && sweeps >= limits.total) {
                nml_err_param_int(1, limits.total);
                nml_err_post(NML_WARNING, 2009);
                return false;
            }
            sweeps += 1;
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
            sweep(h, z, reach, low, igh, l, m, en, p, q, r, tiny);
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

// Eigenvalues only, by the same orthogonal iteration restricted to the
// active block: the elimination steps of the older values-only iteration
// lost up to eight digits of backward accuracy on companion matrices.
template <class T>
void e5lrg_body(int ld, int nn, T* hp, T* wr, T* wi, int sweep_factor)
{
    const Matrix<T> h{hp, ld};
    const T norm = hessenberg_norm(h, nn);
    // The per-eigenvalue budget is the total one: only the total ends it.
    const int total = sweep_factor * nn;
    (void)find_eigenvalues(h, h, Reach{false, nn}, 1, nn, wr, wi, norm, Limits{total + 1, total});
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
    const bool found = find_eigenvalues(h, z, Reach{true, n}, low, igh, wr, wi, norm, Limits{budget, 0});
    flush_pending(h, z, n, low, igh);
    current_queue<T>() = nullptr;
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
