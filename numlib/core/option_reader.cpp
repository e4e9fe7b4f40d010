#include "numlib/core/option_reader.h"

#include "numlib/core/nml_error.h"

namespace nml::detail {

OptionReader::OptionReader(int first_code, std::va_list* args, int first_position)
    : first_code_(first_code), args_(args), position_(first_position - 1)
{
}

int OptionReader::Next_Code()
{
    if (ended_) return 0;
    code_ = started_ ? va_arg(*args_, int) : first_code_;
    started_ = true;
    code_position_ = ++position_;
    if (code_ == 0) ended_ = true;
    return code_;
}

int OptionReader::Int()
{
    ++position_;
    return va_arg(*args_, int);
}

double OptionReader::Double()
{
    ++position_;
    return va_arg(*args_, double);
}

void* OptionReader::Pointer()
{
    ++position_;
    return va_arg(*args_, void*);
}

void OptionReader::Unknown(int error_code)
{
    nml_err_param_int(1, code_);
    nml_err_param_int(2, code_position_);
    nml_err_post(NML_TERMINAL, error_code);
    ended_ = true;
}

}  // namespace nml::detail
