// Eigenvalues and eigenvectors of a real general matrix: balancing,
// reduction to Hessenberg form, QR iteration, then the results ordered by
// decreasing modulus and the vectors normalised. The caller's matrix is
// only read.
#include "numlib/linalg/nml_linalg.h"

#include "numlib/core/entry_frame.h"
#include "numlib/core/kernels.h"
#include "numlib/core/nml_matrix.h"
#include "numlib/core/option_reader.h"
#include "numlib/core/post_error.h"
#include "numlib/linalg/eigen_reduce.h"
#include "numlib/linalg/hessenberg_qr.h"
#include "numlib/linalg/work_size.h"

#include <cmath>
#include <cstdarg>
#include <limits>

using namespace nml::detail;

namespace {

// The complex twin of each precision and the core routines it uses.
template <class T>
struct Complex;
template <>
struct Complex<double> {
    using type = nml_cplx_d;
    static double abs(type z) { return nml_cplx_abs_d(z); }
    static type div(type a, type b) { return nml_c_div_d(a, b); }
    static double norm2(int n, const type* x)
    {
        const int one = 1;
        return nml_cplx_vec_norm2_d(&n, x, &one);
    }
    static void sort(int n, double* keys, int* perm) { nml_svrgp_d(n, keys, keys, perm); }
    static void copy(int n, const double* a, int lda, double* b) { CRGRG_d(n, a, lda, b, n); }
};
template <>
struct Complex<float> {
    using type = nml_cplx_f;
    static float abs(type z) { return nml_cplx_abs_f(z); }
    static type div(type a, type b) { return nml_c_div(a, b); }
    static float norm2(int n, const type* x)
    {
        const int one = 1;
        return nml_cplx_vec_norm2_f(&n, x, &one);
    }
    static void sort(int n, float* keys, int* perm) { nml_svrgp_f(n, keys, keys, perm); }
    static void copy(int n, const float* a, int lda, float* b) { CRGRG_f(n, a, lda, b, n); }
};

template <class T>
struct EigOptions {
    using C = typename Complex<T>::type;
    int a_cd = -1;
    C** p_evec = nullptr;
    C* evecu = nullptr;
    bool vectors_user = false;
    int evecu_dim = -1;
    C* eval_user = nullptr;
};

template <class T>
void parse(OptionReader& in, EigOptions<T>& o)
{
    using C = typename Complex<T>::type;
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        switch (code) {
        case NML_A_COL_DIM: o.a_cd = in.Int(); break;
        case NML_VECTORS_ALLOC:
            o.p_evec = static_cast<C**>(in.Pointer());
            if (o.p_evec == nullptr) {
                nml_err_param_string(1, "p_evec");
                nml_err_param_string(2, "NML_VECTORS_ALLOC");
                nml_err_post(NML_TERMINAL, 104);
            }
            break;
        case NML_VECTORS_USER:
            o.evecu = static_cast<C*>(in.Pointer());
            o.vectors_user = true;
            break;
        case NML_EVECU_DIM: o.evecu_dim = in.Int(); break;
        case NML_RETURN_USER: o.eval_user = static_cast<C*>(in.Pointer()); break;
        default: in.Unknown(); return;
        }
    }
}

bool pending() { return nml_err_type_at_level(0) != 0; }
bool failed() { return nml_err_type_at_level(0) > NML_WARNING; }

// A NaN or an infinity would keep the balancing and the QR iteration from
// ever settling: the first such entry (row, column, 1-based) is refused.
template <class T>
void reject_non_finite(int n, const T* a, int lda)
{
    for (Index i = 0; i < n; ++i) {
        for (Index j = 0; j < n; ++j) {
            const T v = a[i * lda + j];
            if (std::isfinite(v)) continue;
            nml_err_param_int(1, static_cast<int>(i + 1));
            nml_err_param_int(2, static_cast<int>(j + 1));
            nml_err_param_double(1, static_cast<double>(v));
            nml_err_post(NML_TERMINAL, 2010);
            return;
        }
    }
}

template <class T>
bool arguments_ok(int n, const T* a, EigOptions<T>& o)
{
    if (pending()) return false;
    if (a == nullptr) {
        nml_err_param_string(1, "a");
        nml_err_post(NML_TERMINAL, 6002);
    }
    if (o.vectors_user && o.evecu == nullptr) {
        nml_err_param_string(1, "evecu");
        nml_err_param_string(2, "NML_VECTORS_USER");
        nml_err_post(NML_TERMINAL, 104);
    }
    if (pending()) return false;
    if (o.a_cd == -1) o.a_cd = n;
    if (o.evecu_dim == -1) o.evecu_dim = n;
    if (n <= 0) {
        post_with(kTerminal, 1010, {n});
    } else if (o.a_cd < n) {
        nml_err_param_int(1, n);
        nml_err_param_int(2, o.a_cd);
        nml_err_param_string(1, "a");
        nml_err_post(NML_TERMINAL, 1014);
    } else if (o.vectors_user && o.evecu_dim < n) {
        // The check of the inner routine, made before anything is written.
        nml_err_push_name("E8CRG ");
        post_with(kTerminal, 2003, {o.evecu_dim, n});
        nml_err_pop_name("E8CRG ");
    }
    return !pending();
}

// Every work array of one call, freed together (newest first).
template <class T>
struct EigWork {
    using C = typename Complex<T>::type;
    T* acopy = nullptr;
    T* z = nullptr;
    T* wk = nullptr;  // scale, wr, wi, keys, ort, squared moduli: n each
    int* iwk = nullptr;  // the permutation of the results: n
    C* ev = nullptr;     // column-major complex vectors
    T* scale() const { return wk; }
    void release() const
    {
        Work_Free(ev);
        Work_Free(z);
        Work_Free(iwk);
        Work_Free(wk);
        Work_Free(acopy);
    }
};

template <class T>
bool allocate_work(int n, bool vectors, EigWork<T>& w)
{
    using C = typename Complex<T>::type;
    const std::size_t nn = checked_product(n, n);
    w.acopy = allocate_array<T>(nn);
    if (w.acopy != nullptr) w.wk = allocate_array<T>(checked_product(n, 6));
    if (w.wk != nullptr) w.iwk = allocate_array<int>(static_cast<std::size_t>(n));
    if (vectors) {
        w.z = allocate_array<T>(nn);
        w.ev = allocate_array<C>(nn);
    }
    if (w.acopy != nullptr && w.wk != nullptr && w.iwk != nullptr && (!vectors || (w.z != nullptr && w.ev != nullptr)))
        return true;
    nml_err_param_string(1, "n");
    nml_err_param_int(1, n);
    nml_err_post(NML_TERMINAL, 201);
    return false;
}

// The permutation that orders the eigenvalues by decreasing modulus, a
// complex pair with the positive imaginary part first: eigenvalue j of the
// result is eigenvalue perm[j] - 1 before.
template <class T>
void order(int n, const T* wr, const T* wi, T* keys, int* perm)
{
    using CT = Complex<T>;
    for (int j = 0; j < n; ++j) {
        keys[j] = -CT::abs({wr[j], wi[j]});
        perm[j] = j + 1;
    }
    CT::sort(n, keys, perm);
    for (int j = 0; j < n - 1;) {
        const T im = wi[perm[j] - 1];
        if (im == 0 || std::isnan(im)) {
            j += 1;
            continue;
        }
        if (im < 0) std::swap(perm[j], perm[j + 1]);
        j += 2;
    }
}

// Unit norm, and the first entry of largest modulus real and positive.
template <class T>
void normalise(int n, typename Complex<T>::type* v, T* sq)
{
    using CT = Complex<T>;
    const T norm = CT::norm2(n, v);
    if (norm > 0) {
        const T inv = 1 / norm;
        for (int i = 0; i < n; ++i) v[i] = {v[i].re * inv, v[i].im * inv};
    }
    int e = 0;
    for (int i = 0; i < n; ++i) {
        sq[i] = v[i].re * v[i].re + v[i].im * v[i].im;
        if (sq[i] > sq[e]) e = i;
    }
    const T mod = CT::abs(v[e]);
    if (mod == 0) return;
    const typename CT::type f = CT::div({v[e].re, -v[e].im}, {mod, 0});
    for (int i = 0; i < n; ++i) v[i] = {v[i].re * f.re - v[i].im * f.im, v[i].re * f.im + v[i].im * f.re};
    v[e].im = 0;
}

// Eigenvalues only; a is read column-major with leading dimension lda (the
// caller's row-major array read so is its transpose, with the same
// eigenvalues). wr and wi come back in the order of perm.
template <class T>
void e3lrg(int n, const T* a, int lda, EigWork<T>& w)
{
    nml_err_push_name("E3LRG ");
    T* wr = w.wk + n;
    T* wi = w.wk + 2 * n;
    Complex<T>::copy(n, a, lda, w.acopy);
    int low = 1, igh = n;
    e9crg(n, &low, &igh, w.acopy, n, w.scale());
    // Orthogonal reduction, as for the vectors: the stabilised elimination
    // loses backward accuracy as n grows.
    eacrg(n, low, igh, w.acopy, n, w.wk + 4 * n);
    for (int j = 1; j <= n - 2; ++j)
        for (int i = j + 2; i <= n; ++i) w.acopy[static_cast<Index>(j - 1) * n + i - 1] = 0;
    // Eigenvalues the iteration gives up on come back as NaN.
    for (int i = 0; i < n; ++i) wr[i] = wi[i] = std::numeric_limits<T>::quiet_NaN();
    if (igh >= low) {
        const Index at = static_cast<Index>(low - 1) * n + (low - 1);
        e5lrg(n, igh - low + 1, w.acopy + at, wr + low - 1, wi + low - 1);
    }
    for (int i = 1; i <= n; ++i) {
        if (i >= low && i <= igh) continue;
        wr[i - 1] = w.acopy[static_cast<Index>(i - 1) * n + i - 1];
        wi[i - 1] = 0;
    }
    order(n, wr, wi, w.wk + 3 * n, w.iwk);
    nml_err_pop_name("E3LRG ");
}

// Eigenvalues and vectors of the column-major matrix already in acopy
// (leading dimension n): on success wr, wi and the columns of ev in the
// order of perm, the vectors normalised.
template <class T>
void e8crg(int n, EigWork<T>& w)
{
    using C = typename Complex<T>::type;
    nml_err_push_name("E8CRG ");
    T* scale = w.wk;
    T* ort = w.wk + n;
    T* wr = w.wk + 2 * n;
    T* wi = w.wk + 3 * n;
    int low = 1, igh = n;
    e9crg(n, &low, &igh, w.acopy, n, scale);
    eacrg(n, low, igh, w.acopy, n, ort);
    ebcrg(n, low, igh, w.acopy, n, ort, w.z);
    e5crh(n, low, igh, w.acopy, n, wr, wi, w.z);
    if (nml_err_type_at_level(1) <= NML_WARNING) {
        const T* z = w.z;
        C* ev = w.ev;
        auto col = [n](Index j) { return j * n; };
        for (int j = n - 1; j >= 0;) {
            if (wi[j] != 0 && j > 0) {
                for (Index i = 0; i < n; ++i) {
                    ev[col(j - 1) + i] = {z[col(j - 1) + i], z[col(j) + i]};
                    ev[col(j) + i] = {z[col(j - 1) + i], -z[col(j) + i]};
                }
                j -= 2;
            } else {
                for (Index i = 0; i < n; ++i) ev[col(j) + i] = {z[col(j) + i], 0};
                j -= 1;
            }
        }
        e6crg(n, low, igh, scale, n, ev, n);
        order(n, wr, wi, w.wk + 4 * n, w.iwk);
        for (int j = 0; j < n; ++j) normalise(n, ev + col(j), w.wk + 5 * n);
    }
    nml_err_pop_name("E8CRG ");
}

// Writes the ordered vectors as the columns of the n x n row-major out.
template <class T>
void store_vectors(int n, const EigWork<T>& w, typename Complex<T>::type* out)
{
    const int* perm = w.iwk;
    for (Index j = 0; j < n; ++j) {
        const auto* v = w.ev + static_cast<Index>(perm[j] - 1) * n;
        for (Index i = 0; i < n; ++i) out[i * n + j] = v[i];
    }
}

template <class T>
typename Complex<T>::type* l_eig_gen(int n, const T* a, OptionReader& in)
{
    using C = typename Complex<T>::type;
    EigOptions<T> o;
    parse(in, o);
    if (!arguments_ok(n, a, o)) return nullptr;
    const bool vectors = o.p_evec != nullptr || o.vectors_user;
    // NULL until the vectors are complete, a trapped fault included.
    if (o.p_evec != nullptr) *o.p_evec = nullptr;
    EigWork<T> w;
    C* evec = nullptr;
    C* eval = nullptr;
    if (allocate_work(n, vectors, w)) {
        if (o.p_evec != nullptr) evec = allocate_array<C>(checked_product(n, n));
        eval = o.eval_user != nullptr ? o.eval_user : allocate_array<C>(n);
        if ((o.p_evec != nullptr && evec == nullptr) || eval == nullptr) {
            nml_err_param_string(1, "n");
            nml_err_param_int(1, n);
            nml_err_post(NML_TERMINAL, 201);
        }
    }
    // Only once the work space exists, which bounds n by the memory at hand.
    if (!failed()) reject_non_finite(n, a, o.a_cd);
    const T* wr = nullptr;
    const T* wi = nullptr;
    if (!failed() && !vectors) {
        e3lrg(n, a, o.a_cd, w);
        wr = w.wk + n;
        wi = w.wk + 2 * n;
    } else if (!failed()) {
        for (Index i = 0; i < n; ++i)
            for (Index j = 0; j < n; ++j) w.acopy[j * n + i] = a[i * o.a_cd + j];
        e8crg(n, w);
        wr = w.wk + 2 * n;
        wi = w.wk + 3 * n;
    }
    if (!failed()) {
        const int* perm = w.iwk;
        for (int j = 0; j < n; ++j) eval[j] = {wr[perm[j] - 1], wi[perm[j] - 1]};
        if (evec != nullptr) store_vectors(n, w, evec);
        if (o.vectors_user) store_vectors(n, w, o.evecu);
    }
    if (failed()) {
        if (eval != o.eval_user) Work_Free(eval);
        Work_Free(evec);
        w.release();
        return nullptr;
    }
    if (o.p_evec != nullptr) Hand_Over(o.p_evec, evec);
    w.release();
    return eval;
}

template <class T>
typename Complex<T>::type* eig_gen_entry(const char* name, int n, const T* a, std::va_list& args)
{
    using C = typename Complex<T>::type;
    return Entry_Frame(name, static_cast<C*>(nullptr), [&] {
        const int first = va_arg(args, int);
        OptionReader in(first, &args, 3);
        return l_eig_gen<T>(n, a, in);
    });
}

}  // namespace

extern "C" nml_cplx_d* nml_d_eig_gen(int n, double a[], ...)
{
    std::va_list args;
    va_start(args, a);
    nml_cplx_d* r = eig_gen_entry<double>("nml_d_eig_gen", n, a, args);
    va_end(args);
    return r;
}

extern "C" nml_cplx_f* nml_f_eig_gen(int n, float a[], ...)
{
    std::va_list args;
    va_start(args, a);
    nml_cplx_f* r = eig_gen_entry<float>("nml_f_eig_gen", n, a, args);
    va_end(args);
    return r;
}
