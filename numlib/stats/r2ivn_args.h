// Argument checks and per-row frequency and weight of the Givens fit.
#pragma once

namespace nml::regress {

struct FitShape {
    int ido, nrow, ncol, ldx, intcep, iind, idep, ifrq, iwt, isub, tdb, tdr, tdscpe;
    const int* ind_cols;
    const int* dep_cols;
};

// Posts every argument fault of the fit (TERMINAL); false when any.
template <class T>
bool r2ivn_check_args(const FitShape& s, T tol);

// Row `row` (1-based) of x: status 0 use it, 1 skip (zero frequency), 2
// skip and counted missing, 3 stop (negative frequency or weight, FATAL
// posted). The frequency comes back negated for a removed row (sign -1).
template <class T>
int r2ivn_row_weight(int ido, int call, const T* x, int ldx, int row, int sign, int ifrq, int iwt,
                     int* n_missing, T* frequency, T* weight);

}  // namespace nml::regress
