// Reads the optional-argument list of a public function: groups of an int
// code and its values, ended by the code 0, counting positions over the
// public's whole argument list.
#pragma once

#include <cstdarg>

namespace nml::detail {

class OptionReader {
 public:
    // first_code has been read from the list already; it stands at
    // first_position (1-based, after the required arguments).
    OptionReader(int first_code, std::va_list* args, int first_position);

    // The next code, 0 at the end of the list; the first call gives first_code.
    int Next_Code();
    int Int();
    double Double();
    void* Pointer();
    template <class Function>
    Function Function_Pointer()
    {
        ++position_;
        return va_arg(*args_, Function);
    }
    // Position of the code read last.
    int Code_Position() const { return code_position_; }
    // Posts the error of an unrecognised code (int parameters 1 and 2 = the
    // code and its position) and ends the reading.
    void Unknown(int error_code = 103);

 private:
    int first_code_;
    std::va_list* args_;
    int position_;
    int code_position_ = 0;
    int code_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

}  // namespace nml::detail
