#include "numlib/stats/stat_checks.h"

#include "numlib/core/nml_error.h"

namespace {

void Param_Real(double v) { nml_err_param_double(1, v); }
void Param_Real(float v) { nml_err_param_float(1, v); }

template <class T>
void Check_Nonneg(T value, const char* name, int* counter)
{
    ++*counter;
    if (value < 0) {
        Param_Real(value);
        nml_err_param_string(1, name);
        nml_err_post(NML_TERMINAL, 11061);
    }
}

}  // namespace

void nml_stat_check_size(int size, const char* size_name, int ld, const char* ld_name, int* counter)
{
    ++*counter;
    if (size > ld) {
        nml_err_param_int(1, size);
        nml_err_param_int(2, ld);
        nml_err_param_string(1, size_name);
        nml_err_param_string(2, ld_name);
        nml_err_post(NML_TERMINAL, 601);
    }
}

void nml_stat_check_range(int value, const char* name, int lo, int hi, int* counter)
{
    ++*counter;
    if (hi >= lo) {
        if (value < lo || value > hi) {
            nml_err_param_int(1, value);
            nml_err_param_int(2, lo);
            nml_err_param_int(3, hi);
            nml_err_param_string(1, name);
            nml_err_post(NML_TERMINAL, 602);
        }
    } else if (value < lo) {
        nml_err_param_int(1, value);
        nml_err_param_int(2, lo);
        nml_err_param_string(1, name);
        nml_err_post(NML_TERMINAL, 603);
    }
}

void nml_stat_check_index(int lo, int value, const char* name, int limit, const char* limit_name,
                          int* counter)
{
    nml_stat_check_range(value, name, lo, -1, counter);
    if (limit >= 1) {
        nml_stat_check_size(value, name, limit, limit_name, counter);
    } else {
        ++*counter;
    }
}

void nml_stat_check_dims(int lo, int size, const char* name, int ld, const char* ld_name, int* counter)
{
    if (name[0] == '*') {
        ++name;
        ++*counter;
    } else {
        nml_stat_check_range(size, name, lo, -1, counter);
    }
    nml_stat_check_range(ld, ld_name, 1, -1, counter);
    if (ld >= 1) {
        nml_stat_check_size(size, name, ld, ld_name, counter);
    } else {
        ++*counter;
    }
}

void nml_stat_check_nonneg_d(double value, const char* name, int* counter)
{
    Check_Nonneg(value, name, counter);
}

void nml_stat_check_nonneg_f(float value, const char* name, int* counter)
{
    Check_Nonneg(value, name, counter);
}
