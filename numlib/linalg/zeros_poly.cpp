// Zeros of a real polynomial, by the Jenkins-Traub method or as the
// eigenvalues of its companion matrix. The caller's coefficients are only
// read.
#include "numlib/linalg/nml_linalg.h"

#include "numlib/core/entry_frame.h"
#include "numlib/core/nml_machine.h"
#include "numlib/core/option_reader.h"
#include "numlib/core/post_error.h"
#include "numlib/linalg/rpoly.h"
#include "numlib/linalg/work_size.h"

#include <cmath>
#include <cstdarg>

using namespace nml::detail;

namespace {

void post_no_memory(int ndeg)
{
    nml_err_param_int(1, ndeg);
    nml_err_param_string(1, "ndeg");
    nml_err_post(NML_TERMINAL, 201);
}

// Puts one zero at infinity per vanishing leading coefficient at the end of
// zeros and posts WARNING 7004; the effective degree that is left.
int peel_infinite(int ndeg, const double* coef, nml_cplx_d* zeros)
{
    int s = 0;
    while (s <= ndeg && coef[ndeg - s] == 0.0) ++s;
    if (s == 0) return ndeg;
    // All coefficients zero: every place is infinite, and nothing is written
    // beyond the ndeg places.
    const int stored = s > ndeg ? ndeg : s;
    for (int i = 0; i < stored; ++i) zeros[ndeg - 1 - i] = {nml_dmach(7), 0.0};
    nml_err_param_int(1, s);
    nml_err_param_int(2, s > ndeg ? s - 1 : s);
    nml_err_post(NML_WARNING, 7004);
    return ndeg - stored;
}

void l_zporc(int ndeg, const double* coef, nml_cplx_d* zeros)
{
    nml_err_push_name("l_zporc");
    if (ndeg == 2 && coef[2] != 0.0) {
        quadratic_zeros(coef[2], coef[1], coef[0], &zeros[0], &zeros[1]);
    } else {
        const int k = peel_infinite(ndeg, coef, zeros);
        if (k > 0) {
            double p[kRpolyMaxDegree + 1];
            for (int i = 0; i <= k; ++i) p[i] = coef[k - i];
            const int found = rpoly(p, k, zeros);
            if (found < k) {
                nml_err_param_int(1, found);
                nml_err_param_int(2, k - found);
                nml_err_post(NML_WARNING, 7005);
                for (int i = found; i < k; ++i) zeros[i] = {nml_dmach(7), 0.0};
            }
        }
    }
    nml_err_pop_name("l_zporc");
}

void by_companion(int ndeg, const double* coef, nml_cplx_d* zeros)
{
    const int k = peel_infinite(ndeg, coef, zeros);
    if (k == 0) return;
    double* m = static_cast<double*>(Work_Calloc(checked_product(k, k), sizeof(double)));
    if (m == nullptr) {
        post_no_memory(ndeg);
        return;
    }
    for (int r = 0; r + 1 < k; ++r) m[static_cast<std::size_t>(r) * k + r + 1] = 1.0;
    for (int r = 0; r < k; ++r) m[static_cast<std::size_t>(k - 1) * k + r] = -coef[r] / coef[k];
    (void)nml_d_eig_gen(k, m, NML_RETURN_USER, zeros, 0);
    Work_Free(m);
}

nml_cplx_d* l_zeros_poly_d(int ndeg, const double* coef, OptionReader& in)
{
    nml_cplx_d* user = nullptr;
    bool companion = false;
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        if (code == NML_RETURN_USER) {
            user = static_cast<nml_cplx_d*>(in.Pointer());
        } else if (code == NML_BY_COMPANION_MATRIX) {
            companion = true;
        } else {
            in.Unknown();
            break;
        }
    }
    if (nml_err_type_at_level(0) != 0) return nullptr;
    if (ndeg <= 0 || (!companion && ndeg > kRpolyMaxDegree)) {
        post_with(kTerminal, 7002, {ndeg});
        return nullptr;
    }
    if (coef == nullptr) {
        nml_err_param_string(1, "coef");
        nml_err_post(NML_TERMINAL, 150);
        return nullptr;
    }
    // A NaN or an infinity would keep either method from ever settling.
    for (int i = 0; i <= ndeg; ++i) {
        if (std::isfinite(coef[i])) continue;
        nml_err_param_int(1, i);
        nml_err_param_double(1, coef[i]);
        nml_err_post(NML_TERMINAL, 7006);
        return nullptr;
    }
    nml_cplx_d* zeros = user != nullptr ? user : allocate_array<nml_cplx_d>(static_cast<std::size_t>(ndeg));
    if (zeros == nullptr) {
        post_no_memory(ndeg);
        return nullptr;
    }
    if (companion) by_companion(ndeg, coef, zeros);
    else l_zporc(ndeg, coef, zeros);
    if (nml_err_type_at_level(0) > NML_WARNING) {
        if (zeros != user) Work_Free(zeros);
        return nullptr;
    }
    return zeros;
}

}  // namespace

extern "C" nml_cplx_d* nml_d_zeros_poly(int ndeg, double coef[], ...)
{
    std::va_list args;
    va_start(args, coef);
    nml_cplx_d* r = Entry_Frame("nml_d_zeros_poly", static_cast<nml_cplx_d*>(nullptr), [&] {
        const int first = va_arg(args, int);
        OptionReader in(first, &args, 3);
        return l_zeros_poly_d(ndeg, coef, in);
    });
    va_end(args);
    return r;
}
