#include "numlib/stats/r2ivn_args.h"

#include <cmath>
#include <cstdlib>

#include "numlib/stats/reg_common.h"
#include "numlib/stats/stat_checks.h"

namespace nml::regress {
namespace {

// Each entry of a column list lies in 1..ncol; every bad one is posted.
bool check_columns(int count, const int* cols, int ncol, int code)
{
    bool ok = true;
    for (int k = 1; k <= count; ++k) {
        const int c = cols[k - 1];
        if (c >= 1 && c <= ncol) continue;
        nml_err_param_int(1, k);
        nml_err_param_int(2, c);
        nml_err_param_int(3, ncol);
        nml_err_post(NML_TERMINAL, code);
        ok = false;
    }
    return ok;
}

}  // namespace

template <class T>
bool r2ivn_check_args(const FitShape& s, T tol)
{
    int counter = 1;
    const int np = s.intcep + std::abs(s.iind);
    const int ndep = std::abs(s.idep);
    nml_stat_check_range(s.ido, "ido", 0, 3, &counter);
    nml_stat_check_range(s.ncol, "ncol", 0, -1, &counter);
    nml_stat_check_dims(0, std::abs(s.nrow), "iabs(nrow)", s.ldx, "ldx", &counter);
    nml_stat_check_range(s.intcep, "intcep", 0, 1, &counter);
    nml_stat_check_index(0, s.ifrq, "ifrq", s.ncol, "ncol", &counter);
    nml_stat_check_index(0, s.iwt, "iwt", s.ncol, "ncol", &counter);
    // A NaN tolerance would declare every column after the first dependent.
    if (!(tol >= T(0) && tol <= T(1))) {
        Prec<T>::Param(1, tol);
        nml_err_post(NML_TERMINAL, 11050);
    }
    if (s.intcep == 1) {
        nml_stat_check_range(s.isub, "isub", 0, 1, &counter);
    } else if (s.intcep == 0 && s.isub != 0) {
        nml_err_param_int(1, s.isub);
        nml_err_post(NML_TERMINAL, 11051);
    }
    if (ndep >= 1) {
        nml_stat_check_dims(0, np, "intcep+iabs(iind)", s.tdb, "tdb", &counter);
        nml_stat_check_dims(0, np, "*intcep+iabs(iind)", s.tdr, "tdr", &counter);
        nml_stat_check_dims(1, ndep, "iabs(idep)", s.tdscpe, "tdscpe", &counter);
    }
    if (failed_here()) return false;
    bool ok = true;
    if (s.idep > 0) ok = check_columns(s.idep, s.dep_cols, s.ncol, 11052);
    if (s.iind > 0) ok = check_columns(s.iind, s.ind_cols, s.ncol, 11053) && ok;
    return ok;
}

template <class T>
int r2ivn_row_weight(int ido, int call, const T* x, int ldx, int row, int sign, int ifrq, int iwt,
                     int* n_missing, T* frequency, T* weight)
{
    auto at = [&](int col) { return x[(row - 1) + static_cast<Index>(col - 1) * ldx]; };
    auto negative = [&](T value, int code_call, int code) {
        nml_err_param_int(1, row);
        Prec<T>::Param(1, value);
        if (ido > 0) nml_err_param_int(2, call);
        nml_err_post(NML_FATAL, ido > 0 ? code_call : code);
    };
    int status = 0;
    T f = T(1), w = T(1);
    if (ifrq > 0) {
        f = at(ifrq);
        if (std::isnan(f)) {
            *n_missing += sign;
            status = 2;
        } else if (f == T(0)) {
            return 1;
        }
    }
    if (iwt > 0) {
        w = at(iwt);
        if (std::isnan(w) && status != 2) {
            *n_missing += sign;
            status = 2;
        }
    }
    if (ifrq > 0 && f < T(0)) {
        negative(f, 11054, 11055);
        return 3;
    }
    if (iwt > 0 && w < T(0)) {
        negative(w, 11056, 11057);
        return 3;
    }
    *frequency = sign < 0 ? -f : f;
    *weight = w;
    return status;
}

template bool r2ivn_check_args<double>(const FitShape&, double);
template bool r2ivn_check_args<float>(const FitShape&, float);
template int r2ivn_row_weight<double>(int, int, const double*, int, int, int, int, int, int*,
                                      double*, double*);
template int r2ivn_row_weight<float>(int, int, const float*, int, int, int, int, int, int*, float*,
                                     float*);

}  // namespace nml::regress
