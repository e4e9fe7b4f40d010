// 1-based element access to a column-major matrix with a leading dimension.
#pragma once

#include "numlib/core/kernels.h"

namespace nml::detail {

template <class T>
struct ColumnMatrix {
    T* p;
    Index ld;
    T& operator()(int i, int j) const { return p[(j - 1) * ld + (i - 1)]; }
};

}  // namespace nml::detail
