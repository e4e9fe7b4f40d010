// The core of the simple statistics: one pass of updating moment sums,
// then variance, shape, coefficient of variation and confidence intervals.
#include <cmath>
#include <cstddef>

#include "numlib/stats/error_rank.h"
#include "numlib/stats/stat_real.h"

namespace nml::stats {
namespace {

// Element k of column j of a column-major block with leading dimension ld.
template <class T>
T& At(T* a, int ld, int j, int k)
{
    return a[static_cast<std::ptrdiff_t>(j) * ld + k];
}

void Post_Variable(int code, int j)
{
    nml_err_param_int(1, j);
    nml_err_post(NML_WARNING_IMMEDIATE, code);
}

template <class T>
bool Observation_Missing(int n_observations, int n_variables, const T* x, int i)
{
    for (int j = 0; j < n_variables; ++j) {
        if (Real<T>::Missing(At(x, n_observations, j, i))) return true;
    }
    return false;
}

// Updates one variable's column with v as observation number 1 / p.
template <class T>
void Accumulate(T* s, T* first, T* differs, T v, T p)
{
    if (Real<T>::Missing(*first)) {
        s[kMinimum] = s[kMaximum] = *first = v;
    } else {
        if (v < s[kMinimum]) s[kMinimum] = v;
        if (v > s[kMaximum]) s[kMaximum] = v;
        if (v != *first) *differs = 1;
    }
    const T q = 1 - p;
    const T d = v - s[kMean];
    const T e = p * d;
    const T d2 = d * d;
    const T m2 = s[kVariance];
    const T m3 = s[kSkewness];
    s[kKurtosis] += -4 * e * m3 + 6 * e * e * m2 + q * d2 * d2 * (1 - 3 * p * q);
    s[kSkewness] += -3 * e * m2 + q * d2 * d * (1 - 2 * p);
    s[kVariance] += q * d2;
    s[kMean] += e;
}

// Variance, deviation, skewness and kurtosis from the sums; j counts from 1.
template <class T>
void Finish_Moments(T* s, bool differs, T w, int j)
{
    const T sml = Real<T>::Mach(1);
    const T m2 = s[kVariance];
    const T range = s[kRange];
    if (!differs) {
        Post_Variable(11076, j);
        s[kVariance] = s[kStdDev] = s[kSkewness] = s[kKurtosis] = 0;
        return;
    }
    if (!(m2 > 0)) {
        // The squared deviations underflowed: no shape can be had.
        s[kStdDev] = m2;
        s[kSkewness] = s[kKurtosis] = Nan<T>();
        if (m2 == m2) Post_Variable(11077, j);
        return;
    }
    const T var_n = m2 / w;
    const T sd_n = std::sqrt(var_n);
    if (range < std::sqrt(sml)) {
        s[kVariance] = s[kStdDev] = 0;
        s[kSkewness] = s[kKurtosis] = Nan<T>();
        Post_Variable(11073, j);
        return;
    }
    s[kVariance] = m2 / (w - 1);
    s[kStdDev] = std::sqrt(s[kVariance]);
    const T log_sml = std::log(sml);
    if (range < std::pow(sml, T(0.3333333333333333))) {
        s[kSkewness] = s[kKurtosis] = Nan<T>();
        Post_Variable(11074, j);
    } else if (log_sml > 3 * std::log(sd_n)) {
        s[kSkewness] = ((s[kSkewness] / (w * sd_n)) / sd_n) / sd_n;
    } else {
        s[kSkewness] = s[kSkewness] / (std::pow(sd_n, T(3)) * w);
    }
    if (range < std::pow(sml, T(0.25))) {
        s[kKurtosis] = Nan<T>();
        Post_Variable(11075, j);
    } else if (log_sml > 2 * std::log(var_n)) {
        s[kKurtosis] = (s[kKurtosis] / (w * var_n)) / var_n - 3;
    } else {
        s[kKurtosis] = s[kKurtosis] / (std::pow(var_n, T(2)) * w) - 3;
    }
}

template <class T>
void Mean_Interval(T* s, T conf, T w)
{
    const T t = Real<T>::T_Inverse(conf / 200 + T(0.5), w - 1);
    // A warning from the inverse, even one printed at once, leaves t usable.
    if (Severity(nml_err_type_at_level(1)) >= NML_TERMINAL) {
        nml_err_post(NML_WARNING_IMMEDIATE, 11080);
        s[kMeanLower] = s[kMeanUpper] = Nan<T>();
    } else if (s[kStdDev] != s[kStdDev]) {
        s[kMeanLower] = s[kMeanUpper] = Nan<T>();
    } else {
        const T h = t * s[kStdDev] / std::sqrt(w);
        s[kMeanLower] = s[kMean] - h;
        s[kMeanUpper] = s[kMean] + h;
    }
}

template <class T>
T Variance_Limit(T variance, T p, T w)
{
    const T chi = Real<T>::Chi_Inverse(p, w - 1);
    if (Failed(nml_err_type_at_level(1))) {
        nml_err_post(NML_WARNING_IMMEDIATE, 11082);
        return Nan<T>();
    }
    return variance * (w - 1) / chi;
}

template <class T>
void Variance_Interval(T* s, T conf, T w)
{
    const T a = (1 - conf / 100) * T(0.5);
    if (s[kVariance] != s[kVariance]) {
        s[kVarianceLower] = s[kVarianceUpper] = Nan<T>();
        return;
    }
    s[kVarianceLower] = Variance_Limit(s[kVariance], 1 - a, w);
    s[kVarianceUpper] = Variance_Limit(s[kVariance], a, w);
}

template <class T>
void Initialise(int n_variables, T* stat, int ld, T* work)
{
    for (int j = 0; j < n_variables; ++j) {
        T* s = &At(stat, ld, j, 0);
        for (int r = kMean; r <= kVarianceUpper; ++r) s[r] = 0;
        s[kMinimum] = s[kMaximum] = s[kRange] = Nan<T>();
        // Intervals not asked for are NaN, never left as they were.
        for (int r = kMeanLower; r <= kVarianceUpper; ++r) s[r] = Nan<T>();
        work[j] = Nan<T>();
        work[n_variables + j] = 0;
    }
}

// Fewer than two observations: no spread, no shape, no intervals; the mean
// and range of no observation at all are undefined too.
template <class T>
void Finish_Too_Few(int n_variables, T* stat, int ld, T w)
{
    for (int j = 0; j < n_variables; ++j) {
        T* s = &At(stat, ld, j, 0);
        s[kVariance] = s[kStdDev] = s[kSkewness] = s[kKurtosis] = s[kVariation] = Nan<T>();
        if (w == 0) {
            s[kMean] = s[kRange] = Nan<T>();
        } else {
            s[kRange] = s[kMaximum] - s[kMinimum];
        }
    }
    nml_err_post(NML_WARNING_IMMEDIATE, 11067);
}

}  // namespace

template <class T>
void U2sta(int n_observations, int n_variables, const T* x, T conf_mean, T conf_var, T* stat, int ld,
           int* nrmiss, T* work)
{
    nml_err_push_name("l_u2sta");
    Initialise(n_variables, stat, ld, work);
    *nrmiss = 0;
    if (conf_mean >= 100) {
        Real<T>::Param(1, conf_mean);
        nml_err_post(NML_TERMINAL, 11064);
    }
    if (conf_var >= 100) {
        Real<T>::Param(1, conf_var);
        nml_err_post(NML_TERMINAL, 11065);
    }
    if (nml_err_type_at_level(0) != 0) {
        // Nothing was computed: no statistic may read as a value.
        for (int j = 0; j < n_variables; ++j) {
            for (int r = kMean; r < kCount; ++r) At(stat, ld, j, r) = Nan<T>();
        }
        nml_err_pop_name("l_u2sta");
        return;
    }
    T w = 0;
    for (int i = 0; i < n_observations; ++i) {
        if (Observation_Missing(n_observations, n_variables, x, i)) {
            ++*nrmiss;
            continue;
        }
        w += 1;
        const T p = 1 / w;
        for (int j = 0; j < n_variables; ++j) {
            Accumulate(&At(stat, ld, j, 0), work + j, work + n_variables + j, At(x, n_observations, j, i), p);
        }
    }
    for (int j = 0; j < n_variables; ++j) At(stat, ld, j, kCount) = w;
    if (w <= 1) {
        Finish_Too_Few(n_variables, stat, ld, w);
        nml_err_pop_name("l_u2sta");
        return;
    }
    const T eps = Real<T>::Mach(4);
    for (int j = 0; j < n_variables; ++j) {
        T* s = &At(stat, ld, j, 0);
        s[kRange] = s[kMaximum] - s[kMinimum];
        if (s[kRange] != s[kRange]) continue;
        Finish_Moments(s, work[n_variables + j] != 0, w, j + 1);
        // Relative to the data's magnitude, so that data on a small scale
        // keep their coefficient of variation.
        const T scale = std::fmax(std::fabs(s[kMinimum]), std::fabs(s[kMaximum]));
        s[kVariation] = std::fabs(s[kMean]) <= eps * scale ? Nan<T>() : Safe_Divide(s[kStdDev], s[kMean]);
        if (s[kVariation] != s[kVariation]) Post_Variable(11078, j + 1);
        if (conf_mean > 0) Mean_Interval(s, conf_mean, w);
        if (conf_var > 0) Variance_Interval(s, conf_var, w);
    }
    nml_err_pop_name("l_u2sta");
}

template void U2sta<double>(int, int, const double*, double, double, double*, int, int*, double*);
template void U2sta<float>(int, int, const float*, float, float, float*, int, int*, float*);

}  // namespace nml::stats
