/* The numerical library: one header for programs that call it (C or C++). */
#ifndef NML_H
#define NML_H

#include "numlib/core/nml_error.h"
#include "numlib/core/nml_storage.h"
#include "numlib/core/nml_machine.h"
#include "numlib/core/nml_kernels.h"
#include "numlib/core/nml_complex.h"
#include "numlib/core/nml_matrix.h"
#include "numlib/fitting/nml_spline.h"
#include "numlib/fitting/nml_fit_kernels.h"

#endif
