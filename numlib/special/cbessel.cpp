// Public entries of the complex I and K sequences: the option list, the
// result array, and the call of the sequence core.
#include <cstdarg>
#include <cstdlib>

#include "numlib/core/entry_frame.h"
#include "numlib/core/option_reader.h"
#include "numlib/core/post_error.h"
#include "numlib/special/cbessel_core.h"
#include "numlib/special/nml_cbessel.h"

namespace {

using nml::detail::Entry_Frame;
using nml::detail::OptionReader;
using nml::special::Cf;

Cf* Allocate(int n) { return static_cast<Cf*>(nml::special::Cbessel_Work_Malloc(static_cast<std::size_t>(n) * sizeof(Cf))); }

void CBIS(const Cf* z, const float* xnu, const int* n, Cf* ivals)
{
    nml_err_push_name("CBIS ");
    nml::special::C3IS(z, xnu, n, ivals, nullptr, false);
    nml_err_pop_name("CBIS ");
}

void l_c_bessel_K_core(const Cf* z, const float* xnu, const int* n, Cf* ivals, Cf* kvals)
{
    nml::special::C3IS(z, xnu, n, ivals, kvals, true);
}

// Only the first optional code is read; false after posting an unknown one.
bool Read_Options(std::va_list* args, Cf** user)
{
    OptionReader in(va_arg(*args, int), args, 3);
    const int code = in.Next_Code();
    if (code == NML_RETURN_USER) {
        *user = static_cast<Cf*>(in.Pointer());
    } else if (code != 0) {
        in.Unknown(11001);
        return false;
    }
    return true;
}

Cf* Sequence(float xnu, Cf z, int n, std::va_list* args, bool want_k)
{
    Cf* user = nullptr;
    if (!Read_Options(args, &user)) return nullptr;
    if (n < 1) {
        nml_err_param_int(1, n);
        nml_err_post(NML_TERMINAL, 14000);
        return nullptr;
    }
    Cf* result = user != nullptr ? user : Allocate(n);
    if (result == nullptr) {
        nml_err_post(NML_TERMINAL, 200);
        return nullptr;
    }
    if (!want_k) {
        CBIS(&z, &xnu, &n, result);
    } else {
        Cf* work = Allocate(n);
        if (work == nullptr) {
            nml_err_param_string(1, "n");
            nml_err_param_int(1, n);
            nml_err_post(NML_TERMINAL, 201);
            if (result != user) nml::detail::Work_Free(result);
            return user;
        }
        l_c_bessel_K_core(&z, &xnu, &n, work, result);
        nml::detail::Work_Free(work);
    }
    if (nml_err_type_at_level(0) > NML_WARNING && result != user) {
        nml::detail::Work_Free(result);
        return nullptr;
    }
    return result;
}

Cf* l_c_bessel_Ix(float xnu, Cf z, int n, std::va_list* args) { return Sequence(xnu, z, n, args, false); }
Cf* l_c_bessel_Ix_adr(const float* xnu, const Cf* z, int n, std::va_list* args)
{
    if (!nml::detail::Given(xnu, "xnu") || !nml::detail::Given(z, "z")) return nullptr;
    return Sequence(*xnu, *z, n, args, false);
}
Cf* l_c_bessel_Kx(float xnu, Cf z, int n, std::va_list* args) { return Sequence(xnu, z, n, args, true); }
Cf* l_c_bessel_Kx_adr(const float* xnu, const Cf* z, int n, std::va_list* args)
{
    if (!nml::detail::Given(xnu, "xnu") || !nml::detail::Given(z, "z")) return nullptr;
    return Sequence(*xnu, *z, n, args, true);
}

// The entry frame around a worker, the optional list handed on.
template <class Worker, class Order, class Argument>
Cf* Framed(const char* name, Worker worker, Order xnu, Argument z, int n, std::va_list* args)
{
    return Entry_Frame(name, static_cast<Cf*>(nullptr), [&] { return worker(xnu, z, n, args); });
}

}  // namespace

extern "C" {

cplx_f* nml_c_bessel_Ix(float xnu, cplx_f z, int n, ...)
{
    std::va_list args;
    va_start(args, n);
    Cf* r = Framed("nml_c_bessel_Ix", l_c_bessel_Ix, xnu, z, n, &args);
    va_end(args);
    return r;
}

cplx_f* nml_c_bessel_Ix_adr(float* xnu, cplx_f* z, int n, ...)
{
    std::va_list args;
    va_start(args, n);
    Cf* r = Framed("nml_c_bessel_Ix_adr", l_c_bessel_Ix_adr, xnu, z, n, &args);
    va_end(args);
    return r;
}

cplx_f* nml_c_bessel_Kx(float xnu, cplx_f z, int n, ...)
{
    std::va_list args;
    va_start(args, n);
    Cf* r = Framed("nml_c_bessel_Kx", l_c_bessel_Kx, xnu, z, n, &args);
    va_end(args);
    return r;
}

cplx_f* nml_c_bessel_Kx_adr(float* xnu, cplx_f* z, int n, ...)
{
    std::va_list args;
    va_start(args, n);
    Cf* r = Framed("nml_c_bessel_Kx_adr", l_c_bessel_Kx_adr, xnu, z, n, &args);
    va_end(args);
    return r;
}

}  // extern "C"
