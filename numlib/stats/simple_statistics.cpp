// The simple-statistics publics: options, work space, the column-major
// rearrangement of the caller's data for the call, and the median rows.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>

#include "numlib/core/entry_frame.h"
#include "numlib/core/option_reader.h"
#include "numlib/stats/error_rank.h"
#include "numlib/stats/nml_stats.h"
#include "numlib/stats/stat_checks.h"
#include "numlib/stats/stat_real.h"

using namespace nml::detail;
using namespace nml::stats;

namespace {

template <class T>
struct Options {
    int x_cd = -1;
    int result_cd = -1;
    T conf_mean = 95;
    T conf_var = 95;
    T* user = nullptr;
    bool user_given = false;
    int median_options = 0;
    int rows = 14;
};

void Post_Null_Option(const char* array, const char* option)
{
    nml_err_param_string(1, array);
    nml_err_param_string(2, option);
    nml_err_post(NML_TERMINAL, 104);
}

template <class T>
void Read_Address(OptionReader& in, T& value, const char* array, const char* option)
{
    const T* p = static_cast<const T*>(in.Pointer());
    if (p == nullptr) {
        Post_Null_Option(array, option);
    } else {
        value = *p;
    }
}

// Reading stops at the first unknown code: its values cannot be told apart.
template <class T>
void Parse(OptionReader& in, Options<T>& o)
{
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        switch (code) {
        case NML_X_COL_DIM: o.x_cd = in.Int(); break;
        case NML_STAT_RESULT_COL_DIM: o.result_cd = in.Int(); break;
        case NML_MEAN_CONFIDENCE: o.conf_mean = static_cast<T>(in.Double()); break;
        case NML_VARIANCE_CONFIDENCE: o.conf_var = static_cast<T>(in.Double()); break;
        case NML_MEAN_CONFIDENCE_ADR:
            Read_Address(in, o.conf_mean, "conf_mean", "NML_MEAN_CONFIDENCE_ADR");
            break;
        case NML_VARIANCE_CONFIDENCE_ADR:
            Read_Address(in, o.conf_var, "conf_var", "NML_VARIANCE_CONFIDENCE_ADR");
            break;
        case NML_RETURN_USER:
            o.user = static_cast<T*>(in.Pointer());
            o.user_given = true;
            if (o.user == nullptr) Post_Null_Option("result", "NML_RETURN_USER");
            break;
        case NML_MEDIAN:
            ++o.median_options;
            o.rows = 15;
            break;
        case NML_MEDIAN_AND_SCALE:
            ++o.median_options;
            o.rows = 17;
            break;
        default: in.Unknown(11001); return;
        }
    }
}

bool Pending() { return nml_err_type_at_level(0) != 0; }

template <class T>
bool Arguments_Ok(int n_observations, int n_variables, const T* x, Options<T>& o)
{
    int counter = 1;
    nml_stat_check_range(n_variables, "n_variables", 1, -1, &counter);
    nml_stat_check_range(n_observations, "n_observations", 1, -1, &counter);
    if (Pending()) return false;
    if (x == nullptr) {
        nml_err_param_string(1, "x");
        nml_err_post(NML_TERMINAL, 150);
    }
    if (o.x_cd == -1) o.x_cd = n_variables;
    if (o.result_cd == -1) o.result_cd = n_variables;
    nml_stat_check_size(n_variables, "n_variables", o.x_cd, "x_col_dim", &counter);
    nml_stat_check_size(n_variables, "n_variables", o.result_cd, "result_col_dim", &counter);
    if (Pending()) return false;
    if (o.median_options > 1) {
        // Goes on with the option given last.
        nml_err_param_string(1, "NML_MEDIAN and NML_MEDIAN_AND_SCALE");
        nml_err_post(NML_TERMINAL, 11117);
    }
    return true;
}

// A work array of the call: a trapped fault frees it.
template <class T>
T* Allocate(std::size_t count)
{
    return static_cast<T*>(Work_Malloc(count * sizeof(T)));
}

// Memory of one call; freed by Release (the newest first), never by a
// destructor (a trapped signal would skip it).
template <class T>
struct Work {
    T* moments = nullptr;
    T* stat = nullptr;
    T* values = nullptr;
    int* perm = nullptr;
    T* result = nullptr;

    void Release()
    {
        Work_Free(result);
        Work_Free(perm);
        Work_Free(values);
        Work_Free(stat);
        Work_Free(moments);
    }
};

template <class T>
bool Allocate_Work(int n_observations, int n_variables, const Options<T>& o, Work<T>& w)
{
    const auto n = static_cast<std::size_t>(n_observations);
    const auto m = static_cast<std::size_t>(n_variables);
    w.moments = Allocate<T>(2 * m);
    if (w.moments == nullptr) {
        nml_err_param_int(1, n_variables);
        nml_err_param_string(1, "n_variables");
        nml_err_post(NML_TERMINAL, 201);
        return false;
    }
    const auto rows = static_cast<std::size_t>(o.rows);
    w.stat = Allocate<T>(rows * m);
    bool ok = w.stat != nullptr;
    if (o.rows > 14) {
        w.values = Allocate<T>(n);
        w.perm = Allocate<int>(n);
        ok = ok && w.values != nullptr && w.perm != nullptr;
    }
    if (!o.user_given && ok) {
        const std::size_t size = rows * static_cast<std::size_t>(o.result_cd);
        w.result = Allocate<T>(size);
        ok = w.result != nullptr;
        // Columns beyond the variables hold no statistic.
        for (std::size_t k = 0; ok && k < size; ++k) w.result[k] = Nan<T>();
    }
    if (!ok) {
        nml_err_param_int(1, n_observations);
        nml_err_param_int(2, n_variables);
        nml_err_param_string(1, "n_variables");
        nml_err_param_string(2, "n_observations");
        nml_err_post(NML_TERMINAL, 202);
    }
    return ok;
}

// Median of the n values, sorted in place.
template <class T>
T Sorted_Median(int n, T* values, int* perm)
{
    Real<T>::Sort(n, values, perm);
    const int h = n / 2;
    return n % 2 == 1 ? values[h] : (values[h - 1] + values[h]) / 2;
}

// Rows 14 to 16 of the column-major stat from the column-major x. A variable
// that lost an observation to a missing value has none of them.
template <class T>
void Medians(int n_observations, int n_variables, const T* x, T* stat, int ld, Work<T>& w)
{
    const T c0 = ld > kMad ? Real<T>::Normal_Inverse(T(0.75)) : T(0);
    for (int j = 0; j < n_variables; ++j) {
        T* s = stat + static_cast<std::ptrdiff_t>(j) * ld;
        const T* v = x + static_cast<std::ptrdiff_t>(j) * n_observations;
        for (int r = kMedian; r < ld; ++r) s[r] = Nan<T>();
        if (static_cast<int>(s[kCount]) != n_observations) continue;
        for (int i = 0; i < n_observations; ++i) w.values[i] = v[i];
        s[kMedian] = Sorted_Median(n_observations, w.values, w.perm);
        if (ld <= kMad) continue;
        for (int i = 0; i < n_observations; ++i) w.values[i] = std::fabs(v[i] - s[kMedian]);
        s[kMad] = Sorted_Median(n_observations, w.values, w.perm);
        s[kRobustScale] = s[kMad] / c0;
    }
}

template <class T>
T* Simple_Statistics(int n_observations, int n_variables, T* x, OptionReader& in)
{
    Options<T> o;
    Parse(in, o);
    if (Pending()) return nullptr;
    if (!Arguments_Ok(n_observations, n_variables, x, o)) return nullptr;
    Work<T> w;
    if (!Allocate_Work(n_observations, n_variables, o, w)) {
        w.Release();
        return nullptr;
    }
    const int ld = o.rows;
    Real<T>::Transpose(n_observations, o.x_cd, x);
    int nrmiss = 0;
    U2sta(n_observations, n_variables, x, o.conf_mean, o.conf_var, w.stat, ld, &nrmiss, w.moments);
    const bool core_failed = Failed(nml_err_type_at_level(1));
    if (nrmiss > 0) nml_err_post(NML_WARNING_IMMEDIATE, 11062);
    T* result = nullptr;
    const bool fill = !core_failed || o.user_given;
    if (fill && ld > kMedian) Medians(n_observations, n_variables, x, w.stat, ld, w);
    // x is the caller's again before the caller's result array is written:
    // a fault there leaves x as it was given.
    Real<T>::Transpose(o.x_cd, n_observations, x);
    if (fill) {
        result = o.user_given ? o.user : w.result;
        // Only the variables' columns are written: a caller's padding stays.
        for (int r = 0; r < ld; ++r) {
            for (int j = 0; j < n_variables; ++j) {
                result[static_cast<std::ptrdiff_t>(r) * o.result_cd + j] =
                    w.stat[static_cast<std::ptrdiff_t>(j) * ld + r];
            }
        }
        if (!o.user_given) w.result = nullptr;
    }
    w.Release();
    return result;
}

template <class T>
T* Public(const char* name, int n_observations, int n_variables, T* x, std::va_list* args)
{
    return Entry_Frame(name, static_cast<T*>(nullptr), [&] {
        const int first = va_arg(*args, int);
        OptionReader in(first, args, 4);
        return Simple_Statistics(n_observations, n_variables, x, in);
    });
}

}  // namespace

extern "C" double* nml_d_simple_statistics(int n_observations, int n_variables, double x[], ...)
{
    std::va_list args;
    va_start(args, x);
    double* result = Public("nml_d_simple_statistics", n_observations, n_variables, x, &args);
    va_end(args);
    return result;
}

extern "C" float* nml_f_simple_statistics(int n_observations, int n_variables, float x[], ...)
{
    std::va_list args;
    va_start(args, x);
    float* result = Public("nml_f_simple_statistics", n_observations, n_variables, x, &args);
    va_end(args);
    return result;
}
