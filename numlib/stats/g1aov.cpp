#include "numlib/stats/g1aov.h"

#include <cmath>

#include "numlib/stats/reg_common.h"
#include "numlib/stats/stat_checks.h"
#include "numlib/stats/stat_real.h"

namespace nml::regress {
namespace {

void check_nonneg(double v, const char* name, int* counter) { nml_stat_check_nonneg_d(v, name, counter); }
void check_nonneg(float v, const char* name, int* counter) { nml_stat_check_nonneg_f(v, name, counter); }
double f_cdf(double f, double dfr, double dfe) { return nml_d_F_cdf(f, dfr, dfe); }
float f_cdf(float f, float dfr, float dfe) { return nml_f_F_cdf(f, dfr, dfe); }

template <class T>
void g1aov(T dfr, T ssr, T dfe, T sse, T ybar, T* t)
{
    named("nml_g1aov", [&] {
        int counter = 1;
        check_nonneg(dfr, "DFR", &counter);
        check_nonneg(ssr, "SSR", &counter);
        check_nonneg(dfe, "DFE", &counter);
        check_nonneg(sse, "SSE", &counter);
        if (failed_here()) return;
        using nml::stats::Safe_Divide;
        const T nan = machine<T>(6);
        t[0] = dfr;
        t[1] = dfe;
        t[2] = dfr + dfe;
        t[3] = ssr;
        t[4] = sse;
        t[5] = ssr + sse;
        t[6] = Safe_Divide(ssr, dfr);
        t[7] = Safe_Divide(sse, dfe);
        t[8] = Safe_Divide(t[6], t[7]);
        // The distribution needs positive degrees of freedom; an infinite
        // F lies beyond every finite value.
        if (std::isnan(t[8]) || !(dfr > T(0)) || !(dfe > T(0)))
            t[9] = nan;
        else if (std::isinf(t[8]))
            t[9] = T(0);
        else
            t[9] = T(1) - f_cdf(t[8], dfr, dfe);
        t[10] = Safe_Divide(T(100) * ssr, t[5]);
        const T u = Safe_Divide(t[7], Safe_Divide(t[5], t[2]));
        t[11] = std::isnan(u) ? nan : u > T(1) ? T(0) : T(100) * (T(1) - u);
        t[12] = std::isnan(t[7]) ? nan : std::sqrt(t[7]);
        t[13] = ybar;
        t[14] = std::isnan(t[7]) ? nan : Safe_Divide(T(100) * t[12], ybar);
    });
}

}  // namespace
}  // namespace nml::regress

void nml_g1aov_d(double dfr, double ssr, double dfe, double sse, double ybar, double* table)
{
    nml::regress::g1aov(dfr, ssr, dfe, sse, ybar, table);
}

void nml_g1aov_f(float dfr, float ssr, float dfe, float sse, float ybar, float* table)
{
    nml::regress::g1aov(dfr, ssr, dfe, sse, ybar, table);
}
