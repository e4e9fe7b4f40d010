// Work space of the nonlinear solvers and the product with Q'.
#include "numlib/fitting/nls.h"

namespace nml::fit {

template <class T>
bool alloc_work(int m, int n, NlsWork<T>* w)
{
    const std::int64_t mn = static_cast<std::int64_t>(m) * n;
    *w = NlsWork<T>{};
    T** reals_n[] = {&w->xplus, &w->s, &w->sn, &w->g, &w->qraux, &w->colnorm, &w->xp,
                     &w->w1, &w->w2, &w->sfree, &w->dfree, &w->gfree};
    bool ok = true;
    for (T** p : reals_n) ok = (*p = alloc_array<T>(n)) != nullptr && ok;
    ok = (w->scratch = alloc_array<T>(2 * static_cast<std::int64_t>(n))) != nullptr && ok;
    for (T** p : {&w->fp, &w->qtf, &w->fplus}) ok = (*p = alloc_array<T>(m)) != nullptr && ok;
    ok = (w->jfull = alloc_array<T>(mn)) != nullptr && ok;
    ok = (w->a = alloc_array<T>(mn)) != nullptr && ok;
    for (int** p : {&w->ipvt, &w->active, &w->free_index}) ok = (*p = alloc_array<int>(n)) != nullptr && ok;
    if (!ok) free_work(w);
    return ok;
}

// The newest first, as alloc_work took them.
template <class T>
void free_work(NlsWork<T>* w)
{
    for (int* p : {w->free_index, w->active, w->ipvt}) Work_Free(p);
    for (T* p : {w->a, w->jfull, w->fplus, w->qtf, w->fp, w->scratch, w->gfree, w->dfree, w->sfree, w->w2, w->w1,
                 w->xp, w->colnorm, w->qraux, w->g, w->sn, w->s, w->xplus})
        Work_Free(p);
    *w = NlsWork<T>{};
}

template <class T>
void apply_qt(int m, int n, const T* a, Index ld, const T* qraux, T* y)
{
    for (int i = 0; i < n && i < m; ++i) {
        const T h = qraux[i];
        if (h == T(0)) continue;
        const T* col = a + i * ld;
        T t = h * y[i];
        for (int k = i + 1; k < m; ++k) t += col[k] * y[k];
        const T tau = -t / h;
        y[i] += tau * h;
        for (int k = i + 1; k < m; ++k) y[k] += tau * col[k];
    }
}

template bool alloc_work<double>(int, int, NlsWork<double>*);
template bool alloc_work<float>(int, int, NlsWork<float>*);
template void free_work<double>(NlsWork<double>*);
template void free_work<float>(NlsWork<float>*);
template void apply_qt<double>(int, int, const double*, Index, const double*, double*);
template void apply_qt<float>(int, int, const float*, Index, const float*, float*);

}  // namespace nml::fit
