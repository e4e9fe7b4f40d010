// The spline record: header, knot and coefficient pointers, the real
// arrays and the int arrays in one allocation that the caller frees.
#include "numlib/fitting/spline_record.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "numlib/core/entry_frame.h"
#include "numlib/core/option_reader.h"
#include "numlib/fitting/fit_common.h"

namespace nml::fit {
namespace {

// a + b and a * b in 64 bits, flagging a result beyond limit.
bool add_to(std::uint64_t& a, std::uint64_t b, std::uint64_t limit)
{
    if (b > limit - a) return false;
    a += b;
    return true;
}
bool mul_to(std::uint64_t& a, std::uint64_t b, std::uint64_t limit)
{
    if (b != 0 && a > limit / b) return false;
    a *= b;
    return true;
}

struct Layout {
    std::uint64_t knots = 0;  // reals of all knot arrays
    std::uint64_t per_coef = 1;  // P, reals of one coefficient array
    std::uint64_t bytes = 0;
};

// Sizes of the block; false when a count is negative or the size does not
// fit the address space, so no undersized block is ever written.
template <class T>
bool layout_of(int d, int m, const int* order, const int* num_coef, Layout* out)
{
    const std::uint64_t limit = SIZE_MAX / 2;
    if (d < 0 || m < 0 || (d > 0 && (order == nullptr || num_coef == nullptr))) return false;
    Layout l;
    for (int j = 0; j < d; ++j) {
        if (order[j] < 0 || num_coef[j] < 0) return false;
        if (!add_to(l.knots, static_cast<std::uint64_t>(order[j]) + static_cast<std::uint64_t>(num_coef[j]), limit) ||
            !mul_to(l.per_coef, static_cast<std::uint64_t>(num_coef[j]), limit))
            return false;
    }
    std::uint64_t reals = l.per_coef;
    if (!mul_to(reals, static_cast<std::uint64_t>(m), limit) || !add_to(reals, l.knots, limit) ||
        !mul_to(reals, sizeof(T), limit))
        return false;
    std::uint64_t bytes = sizeof(Record_t<T>) + (static_cast<std::uint64_t>(d) + static_cast<std::uint64_t>(m)) * sizeof(T*);
    if (!add_to(bytes, reals, limit) || !add_to(bytes, 3 * static_cast<std::uint64_t>(d) * sizeof(int), limit))
        return false;
    l.bytes = bytes;
    *out = l;
    return true;
}

}  // namespace

bool record_shape_ok(int domain_dim, int target_dim)
{
    // The value functions read the first dimension and component of every
    // record: a record without them would send them past its block.
    if (domain_dim >= 1 && target_dim >= 1) return true;
    const bool domain = domain_dim < 1;
    nml_err_param_string(1, domain ? "domain_dim" : "target_dim");
    nml_err_param_int(1, domain ? domain_dim : target_dim);
    nml_err_post(NML_TERMINAL, 3030);
    return false;
}

template <class T>
Record_t<T>* create_record(int domain_dim, int target_dim, const int* order, const int* num_coef,
                           T* const* knots, T* const* coef)
{
    if (!record_shape_ok(domain_dim, target_dim)) return nullptr;
    Layout l;
    char* block = nullptr;
    if (layout_of<T>(domain_dim, target_dim, order, num_coef, &l))
        block = static_cast<char*>(fit_malloc(static_cast<std::size_t>(l.bytes)));
    if (block == nullptr) {
        nml_err_param_string(1, "domain_dim");
        nml_err_param_int(1, domain_dim);
        nml_err_param_string(2, "target_dim");
        nml_err_param_int(2, target_dim);
        nml_err_post(NML_FATAL, 202);
        return nullptr;
    }
    const auto d = static_cast<std::size_t>(domain_dim);
    const auto m = static_cast<std::size_t>(target_dim);
    auto* sp = reinterpret_cast<Record_t<T>*>(block);
    char* p = block + sizeof(Record_t<T>);
    sp->knots = reinterpret_cast<T**>(p);
    p += d * sizeof(T*);
    sp->coef = reinterpret_cast<T**>(p);
    p += m * sizeof(T*);
    T* reals = reinterpret_cast<T*>(p);
    for (std::size_t j = 0; j < d; ++j) {
        sp->knots[j] = reals;
        reals += order[j] + num_coef[j];
    }
    for (std::size_t c = 0; c < m; ++c) {
        sp->coef[c] = reals;
        reals += l.per_coef;
    }
    int* ints = reinterpret_cast<int*>(reals);
    sp->order = ints;
    sp->num_coef = ints + d;
    sp->num_knots = ints + 2 * d;
    sp->domain_dim = domain_dim;
    sp->target_dim = target_dim;
    for (std::size_t j = 0; j < d; ++j) {
        sp->order[j] = order[j];
        sp->num_coef[j] = num_coef[j];
        sp->num_knots[j] = order[j] + num_coef[j];
        if (knots != nullptr)
            std::memcpy(sp->knots[j], knots[j], static_cast<std::size_t>(sp->num_knots[j]) * sizeof(T));
    }
    if (coef != nullptr) {
        for (std::size_t c = 0; c < m; ++c)
            std::memcpy(sp->coef[c], coef[c], static_cast<std::size_t>(l.per_coef) * sizeof(T));
    }
    return sp;
}

template nml_spline_rec_d* create_record<double>(int, int, const int*, const int*, double* const*,
                                                 double* const*);
template nml_spline_rec_f* create_record<float>(int, int, const int*, const int*, float* const*,
                                                float* const*);

namespace {

// The options of the creation: unknown codes are reported and skipped, a
// negative word ends the list after being reported.
template <class T>
Record_t<T>* l_spline_create(int domain_dim, int target_dim, const int* order, const int* num_coef,
                             std::va_list* args)
{
    detail::OptionReader in(va_arg(*args, int), args, 5);
    T** knots = nullptr;
    T** coef = nullptr;
    for (int code = in.Next_Code(); code != 0; code = in.Next_Code()) {
        if (code == NML_SPLINE_COEF) {
            coef = static_cast<T**>(in.Pointer());
        } else if (code == NML_SPLINE_KNOTS) {
            knots = static_cast<T**>(in.Pointer());
        } else {
            post(NML_TERMINAL, 103, {code, in.Code_Position()});
            if (code < 0) break;
        }
    }
    if (nml_err_type_at_level(0) != 0) return nullptr;
    return create_record<T>(domain_dim, target_dim, order, num_coef, knots, coef);
}

}  // namespace
}  // namespace nml::fit

extern "C" nml_spline_rec_d* nml_d_spline_create(int domain_dim, int target_dim, const int order[],
                                                 const int num_coef[], ...)
{
    std::va_list args;
    va_start(args, num_coef);
    auto* r = nml::detail::Entry_Frame("nml_d_spline_create", static_cast<nml_spline_rec_d*>(nullptr), [&] {
        return nml::fit::l_spline_create<double>(domain_dim, target_dim, order, num_coef, &args);
    });
    va_end(args);
    return r;
}

extern "C" nml_spline_rec_f* nml_f_spline_create(int domain_dim, int target_dim, const int order[],
                                                 const int num_coef[], ...)
{
    std::va_list args;
    va_start(args, num_coef);
    auto* r = nml::detail::Entry_Frame("nml_f_spline_create", static_cast<nml_spline_rec_f*>(nullptr), [&] {
        return nml::fit::l_spline_create<float>(domain_dim, target_dim, order, num_coef, &args);
    });
    va_end(args);
    return r;
}
