// Creation of spline records in one block, shared by the public creation
// functions and the least-squares functions.
#pragma once

#include "numlib/fitting/nml_spline.h"

namespace nml::fit {

template <class T>
struct Record;
template <>
struct Record<double> {
    using type = nml_spline_rec_d;
};
template <>
struct Record<float> {
    using type = nml_spline_rec_f;
};
template <class T>
using Record_t = typename Record<T>::type;

// False after posting TERMINAL 3030 when a record of this shape would have
// no dimension or no component.
bool record_shape_ok(int domain_dim, int target_dim);

// The block for the given shape, knots and coefficients copied when given
// (null: left unset); null after posting TERMINAL 3030 (a dimension or
// component count below 1) or FATAL 202.
template <class T>
Record_t<T>* create_record(int domain_dim, int target_dim, const int* order, const int* num_coef,
                           T* const* knots, T* const* coef);

}  // namespace nml::fit
